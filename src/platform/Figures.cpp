#include "platform/Figures.h"

#include <algorithm>

namespace lf {
namespace {
// A handful of sources at most (one unit batch per world): a plain vector, kept in creation order.
std::vector<FigureSource*>& Registry() {
    static std::vector<FigureSource*> all;
    return all;
}
}  // namespace

FigureSource::FigureSource() {
    Registry().push_back(this);
}

FigureSource::~FigureSource() {
    auto& all = Registry();
    auto it = std::find(all.begin(), all.end(), this);
    if (it != all.end()) all.erase(it);
}

const std::vector<FigureSource*>& FigureSource::All() {
    return Registry();
}

}  // namespace lf
