// Data folder resolution and file loading for Resources.
#include "platform/Resources.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/Log.h"

namespace lf {
namespace {

struct ResourceState {
    std::mutex mutex;
    std::filesystem::path overrideDir;
};

ResourceState& State() {
    static ResourceState s;
    return s;
}

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

// Why relPath may not be used, or empty when it is a plain relative path inside the data folder.
// Both separators count, so that a path written on another system cannot slip a ".." through.
std::string_view Refusal(std::string_view relPath) {
    if (relPath.empty()) return "the path is empty";
    if (relPath.find('\0') != std::string_view::npos) return "the path contains a NUL character";
    if (relPath.front() == '/' || relPath.front() == '\\') return "absolute paths are not allowed";
    if (relPath.size() >= 2 && relPath[1] == ':') return "absolute paths are not allowed";
    if (std::filesystem::path(relPath).is_absolute()) return "absolute paths are not allowed";
    size_t start = 0;
    while (start <= relPath.size()) {
        size_t end = relPath.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relPath.size();
        if (relPath.substr(start, end - start) == "..") return "\"..\" may not leave the data folder";
        start = end + 1;
    }
    return {};
}

// The path as it can be shown in a log line: control characters (a NUL above all) become '?'.
std::string Printable(std::string_view path) {
    std::string s(path);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return s;
}

}  // namespace

std::filesystem::path Resources::DataDir() {
    if (const char* env = std::getenv("LUMENFALL_DATA"); env && *env) return env;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        if (!s.overrideDir.empty()) return s.overrideDir;
    }
    std::error_code ec;
    std::filesystem::path source(LF_SOURCE_DATA_DIR);
    if (std::filesystem::is_directory(source, ec)) return source;
    return (ExecutableDir() / ".." / "share" / "lumenfall" / "data").lexically_normal();
}

void Resources::SetDataDir(const std::filesystem::path& dir) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.overrideDir = dir;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view relPath) {
    if (std::string_view why = Refusal(relPath); !why.empty()) {
        Log::Errorf("Resources: refused \"{}\": {}", Printable(relPath), why);
        return std::nullopt;
    }
    return DataDir() / std::filesystem::path(relPath);
}

bool Resources::Exists(std::string_view relPath) {
    if (!Refusal(relPath).empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(DataDir() / std::filesystem::path(relPath), ec);
}

std::optional<std::string> Resources::LoadText(std::string_view relPath) {
    std::optional<std::filesystem::path> path = Resolve(relPath);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) {
        Log::Errorf("Resources: no file \"{}\" in the data folder {}", relPath, DataDir().string());
        return std::nullopt;
    }
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        Log::Errorf("Resources: could not read \"{}\"", path->string());
        return std::nullopt;
    }
    return std::move(text).str();
}

std::optional<Json> Resources::LoadJson(std::string_view relPath, JsonError* err) {
    // LoadText logs its own failures; the error record is filled too so callers can act on it.
    std::optional<std::string> text = LoadText(relPath);
    if (!text) {
        if (err) *err = JsonError{std::string(relPath), 0, 0, "the file could not be loaded"};
        return std::nullopt;
    }
    return Json::Parse(*text, relPath, err);
}

}  // namespace lf
