/*
 * Keeps one process-wide list of live figure sources, which constructors append to and destructors
 * erase from, so All returns them in creation order.
 */
#include "platform/Figures.h"

#include <algorithm>

namespace lf {

namespace {
std::vector<FigureSource*>& Registry() {
    static std::vector<FigureSource*> sources;
    return sources;
}
}  // namespace

FigureSource::FigureSource() {
    Registry().push_back(this);
}

FigureSource::~FigureSource() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<FigureSource*>& FigureSource::All() {
    return Registry();
}

}  // namespace lf
