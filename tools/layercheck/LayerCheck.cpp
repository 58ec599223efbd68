// Folder layer rules (see LayerCheck.h).
#include "LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace lf::layercheck {

namespace fs = std::filesystem;

// Checks that source folders include each other only as a layer table allows. ParseLayers reads
// that table from a markdown block, ScanIncludes collects quoted includes from the sources, and
// ParseCMakeDeps collects the libraries each subsystem declares. Check brings the three together
// and returns one text per problem, so an empty result means that none was found. A malformed
// table yields no value and, when error is not null, a message with the line counted from the
// start of the block.
std::optional<Layers> ParseLayers(const std::string& markdown, std::string* error) {
    const size_t start = markdown.find("```layers");
    if (start == std::string::npos) {
        if (error) *error = "no ```layers block";
        return std::nullopt;
    }
    const size_t bodyStart = markdown.find('\n', start);
    // If no newline was found, bodyStart is npos and this search gives npos too, so both failures
    // can be tested together afterwards.
    const size_t end = markdown.find("```", bodyStart);
    if (bodyStart == std::string::npos || end == std::string::npos) {
        if (error) *error = "the ```layers block is not closed";
        return std::nullopt;
    }
    Layers layers;
    std::istringstream in(markdown.substr(bodyStart + 1, end - bodyStart - 1));
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cuts a comment before the words are read. A line that holds nothing else then counts as
        // blank, but has already been numbered.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string rankText, folder, word;
        if (!(words >> rankText)) continue;
        Layer layer;
        // std::stoi throws both for text that is no number and for one too large for an int;
        // either becomes the same message.
        try {
            layer.rank = std::stoi(rankText);
        } catch (...) {
            if (error) *error = "layers line " + std::to_string(lineNo) + ": a rank number comes first";
            return std::nullopt;
        }
        if (!(words >> folder)) {
            if (error) *error = "layers line " + std::to_string(lineNo) + ": no folder";
            return std::nullopt;
        }
        // The rest of a line is optional. "2 net only-for app ui" puts app and ui in onlyFor; a
        // plain "2 net" leaves it empty, which Check takes as no restriction.
        if (words >> word) {
            if (word != "only-for") {
                if (error) *error = "layers line " + std::to_string(lineNo) + ": unknown word '" + word + "'";
                return std::nullopt;
            }
            while (words >> word) layer.onlyFor.insert(word);
        }
        // emplace doesn't replace an existing entry, so a false result means a repeated folder,
        // which is an error rather than a silent choice between two ranks.
        if (!layers.folders.emplace(folder, layer).second) {
            if (error) *error = "layers line " + std::to_string(lineNo) + ": " + folder + " is listed twice";
            return std::nullopt;
        }
    }
    if (layers.folders.empty()) {
        if (error) *error = "the ```layers block lists no folder";
        return std::nullopt;
    }
    return layers;
}

std::vector<Include> ScanIncludes(const fs::path& src) {
    std::vector<Include> out;
    // Matches quoted paths with a folder in front, so "util/TypeName.h" is taken while
    // "LayerCheck.h" and angle-bracket includes are passed over. The raw string needs its own
    // delimiter because the pattern contains a parenthesis followed by a quote.
    static const std::regex include(R"re(^\s*#\s*include\s*"([A-Za-z_0-9]+/[^"]+)")re");
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        const auto ext = e.path().extension();
        if (ext == ".h" || ext == ".cpp") files.push_back(e.path());
    }
    // Directory iteration has no fixed order; sorting makes the problems come out in the same
    // order on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::ifstream in(p);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            std::smatch m;
            // generic_string gives forward slashes on every platform, which FolderOf relies on.
            // The match points into line, so its text is copied out before the next getline
            // overwrites it.
            if (std::regex_search(line, m, include))
                out.push_back({fs::relative(p, src).generic_string(), n, m[1].str()});
        }
    }
    return out;
}

std::map<std::string, std::set<std::string>> ParseCMakeDeps(const std::string& cmake) {
    std::map<std::string, std::set<std::string>> out;
    static const std::regex call(R"re(lf_subsystem\(\s*([a-z_]+)([^)]*)\))re");
    for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), call); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1].str();
        std::istringstream words((*it)[2].str());
        std::string w;
        bool inDeps = false;
        // Creates the entry even when no dependencies follow, so a subsystem that declares none is
        // still compared with its includes.
        auto& deps = out[name];
        while (words >> w) {
            // The keywords switch collecting on and off: "DEPS lf_a PRIVATE_DEPS lf_b" yields just
            // a, the lf_ prefix being cut so that names match folder names.
            if (w == "DEPS") inDeps = true;
            else if (w == "PRIVATE_DEPS") inDeps = false;
            else if (inDeps && w.rfind("lf_", 0) == 0) deps.insert(w.substr(3));
        }
    }
    return out;
}

namespace {
// "util/TypeName.h" gives "util"; a path without a slash gives an empty string, which Check skips.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}  // namespace

// Runs in three steps: it judges each include by itself, then looks for loops among the accepted
// ones, then compares them with the CMake lists, which a null cmakeDeps leaves out. The later
// steps rely on the first, since only accepted includes enter uses and each of those has an entry
// in firstUse.
std::vector<std::string> Check(const Layers& layers, const std::vector<Include>& includes,
                               const std::map<std::string, std::set<std::string>>* cmakeDeps) {
    std::vector<std::string> problems;
    std::map<std::string, std::set<std::string>> uses;  // folder -> other project folders it includes
    // Points into includes, which must stay unchanged while this runs. emplace keeps the first
    // include found for a pair of folders, and that one is quoted in the messages.
    std::map<std::pair<std::string, std::string>, const Include*> firstUse;
    std::set<std::string> usedAtAll;  // folders with at least one source file that includes something
    for (const Include& inc : includes) {
        const std::string from = FolderOf(inc.file), to = FolderOf(inc.target);
        // Recorded before the filters, so a folder that includes only its own headers still counts
        // as having code.
        usedAtAll.insert(from);
        if (from.empty() || to.empty() || from == to) continue;
        const auto f = layers.folders.find(from), t = layers.folders.find(to);
        if (t == layers.folders.end()) continue;  // not a folder of src/ (a system path)
        const std::string where = "src/" + inc.file + ":" + std::to_string(inc.line) + ": includes \"" + inc.target + "\"";
        if (f == layers.folders.end()) {
            problems.push_back(where + ": the folder " + from + " has no layer in docs/architecture.md");
            continue;
        }
        // Tested before the ranks, and each rejection moves on to the next include, so an include
        // gives at most one problem.
        if (!t->second.onlyFor.empty() && !t->second.onlyFor.count(from)) {
            problems.push_back(where + ": " + to + " may be included only by " +
                               [&] {
                                   std::string s;
                                   for (const auto& o : t->second.onlyFor) s += (s.empty() ? "" : ", ") + o;
                                   return s;
                               }());
            continue;
        }
        // A folder of rank 2 may include ranks 1 and 2 but not 3. Equal ranks pass here, which is
        // why loops need a search of their own.
        if (t->second.rank > f->second.rank) {
            problems.push_back(where + ": " + from + " (layer " + std::to_string(f->second.rank) +
                               ") may not include " + to + " (layer " + std::to_string(t->second.rank) +
                               "), which stands above it");
            continue;
        }
        uses[from].insert(to);
        firstUse.emplace(std::make_pair(from, to), &inc);
    }

    // Loops among folders of the same rank.
    std::set<std::string> reported;
    for (const auto& [start, _] : uses) {
        std::vector<std::string> path;
        std::set<std::string> onPath;
        // Depth-first search for a way back to start. It is a std::function so that it can call
        // itself; path and onPath hold the current route, and a dead end takes its folder off both
        // again.
        std::function<bool(const std::string&)> visit = [&](const std::string& node) -> bool {
            path.push_back(node);
            onPath.insert(node);
            // The lookup may add an empty set for a folder without accepted includes. That is
            // allowed during the outer loop because inserting into a std::map keeps iterators and
            // references valid.
            for (const std::string& next : uses[node]) {
                // Staying within one rank is enough: includes of a higher rank never got into
                // uses, so a route that goes down can't come back up.
                if (layers.folders.at(next).rank != layers.folders.at(node).rank) continue;
                if (next == start) {
                    path.push_back(next);
                    return true;
                }
                if (!onPath.count(next) && visit(next)) return true;
            }
            path.pop_back();
            onPath.erase(node);
            return false;
        };
        if (!visit(start)) continue;
        std::set<std::string> members(path.begin(), path.end());
        // The sorted names identify the loop whatever folder the search began at: a -> b -> a and
        // b -> a -> b both give "a b ", so the second is dropped.
        std::string key;
        for (const auto& m : members) key += m + " ";
        if (!reported.insert(key).second) continue;
        std::string loop;
        for (const auto& p : path) loop += (loop.empty() ? "" : " -> ") + p;
        // The route has at least two steps, since a folder never counts as using itself, and each
        // step has an entry in firstUse, so neither the indexes nor at() can fail.
        const Include* inc = firstUse.at({path[0], path[1]});
        problems.push_back("src/" + inc->file + ":" + std::to_string(inc->line) + ": includes \"" + inc->target +
                           "\": closes a loop between folders: " + loop);
    }

    // Each library lists exactly the folders its code includes.
    if (cmakeDeps) {
        for (const auto& [folder, deps] : *cmakeDeps) {
            if (!uses.count(folder) && !usedAtAll.count(folder)) continue;  // a folder with no code yet
            const auto used = uses.count(folder) ? uses.at(folder) : std::set<std::string>{};
            // Compares in both directions. With b and c included but a and b listed, c is reported
            // as not listed and a as listed without use.
            for (const std::string& u : used)
                if (!deps.count(u))
                    problems.push_back("src/CMakeLists.txt: lf_" + folder + " does not list lf_" + u + ", which " +
                                       firstUse.at({folder, u})->file + " includes");
            // Listed names that have no layer are passed over, because includes of such folders
            // were never recorded and they would always look unused.
            for (const std::string& d : deps)
                if (!used.count(d) && layers.folders.count(d))
                    problems.push_back("src/CMakeLists.txt: lf_" + folder + " lists lf_" + d +
                                       ", which nothing in src/" + folder + " includes");
        }
    }
    return problems;
}

}  // namespace lf::layercheck
