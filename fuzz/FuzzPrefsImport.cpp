// Fuzz target: `lumenfall-prefs import`, run as the program runs it (its own main, on a store in a
// scratch folder), so the target follows the tool whatever its parser is called inside. Properties:
// a refused import leaves the store exactly as it was; an accepted one stores exactly the keys, types
// and values of the file, and exports strict JSON (checked by a second, independent parser) that
// imports again to the same export.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "platform/Json.h"

// The tool's main, compiled into this target under another name (fuzz/CMakeLists.txt).
int LfPrefsToolMain(int argc, char** argv);

namespace {

namespace fs = std::filesystem;

fs::path g_dir;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

int Tool(std::vector<std::string> args) {
    args.insert(args.begin(), "lumenfall-prefs");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return LfPrefsToolMain(static_cast<int>(args.size()), argv.data());
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Export(const fs::path& store, const std::string& name) {
    const fs::path out = g_dir / name;
    fs::remove(out);
    lf::fuzz::Check(Tool({"--data-dir", store.string(), "export", out.string()}) == 0, "export failed");
    return Read(out);
}

// The export holds what the import file said: the same key names, types and values (a float as the
// float the file's number rounds to).
void SameKeys(const lf::Json& imported, const lf::Json& exported) {
    const lf::Json& in = imported["keys"];
    const lf::Json& out = exported["keys"];
    lf::fuzz::Check(in.size() == out.size(), "the export has another number of keys than the import");
    for (const lf::JsonMember& m : in.Members()) {
        const lf::Json* e = out.Find(m.key);
        lf::fuzz::Check(e != nullptr, "an imported key is missing from the export (or was renamed)");
        const std::string type = m.value["type"].AsString();
        lf::fuzz::Check((*e)["type"].AsString() == type, "an imported key changed its type");
        const lf::Json& a = m.value["value"];
        const lf::Json& b = (*e)["value"];
        if (type == "float")
            lf::fuzz::Check(static_cast<float>(a.AsFloat()) == static_cast<float>(b.AsFloat()),
                            "an imported float changed its value");
        else
            lf::fuzz::Check(a == b, "an imported value changed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lf::fuzz::QuietLogs();
    static NullBuffer null;
    std::cout.rdbuf(&null);
    std::cerr.rdbuf(&null);
    // A memory-backed folder when there is one: every input writes a SQLite file.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_dir = base / ("lf_fuzz_prefs_" + std::to_string(::getpid()));
    fs::remove_all(g_dir);
    fs::create_directories(g_dir);
    // A store with a few keys of each type, so a refused import has something to leave alone.
    const fs::path seed = g_dir / "seed.json";
    std::ofstream(seed) << R"({"format": "lumenfall-prefs", "version": 1, "keys": {
        "CurrentLevel": {"type": "int", "value": 7}, "Coins": {"type": "int", "value": 250},
        "Language": {"type": "string", "value": "fr"}, "MusicVolume": {"type": "float", "value": 0.5}}})";
    lf::fuzz::Check(Tool({"--data-dir", (g_dir / "store").string(), "import", seed.string()}) == 0, "seed import");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path store = g_dir / "store";
    const fs::path input = g_dir / "input.json";
    std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    const std::string before = Export(store, "before.json");
    const int rc = Tool({"--data-dir", store.string(), "import", input.string()});
    const std::string after = Export(store, "after.json");
    if (rc != 0) {
        lf::fuzz::Check(after == before, "a refused import changed the store");
        return 0;
    }
    lf::fuzz::Check(nlohmann::json::accept(after), "an accepted import exports invalid JSON");
    auto exported = lf::Json::Parse(after, "export");
    lf::fuzz::Check(exported.has_value(), "an accepted import exports a document the game cannot read");
    SameKeys(*lf::Json::Parse(std::string_view(reinterpret_cast<const char*>(data), size)), *exported);
    const fs::path copy = g_dir / "copy";
    fs::remove_all(copy);
    lf::fuzz::Check(Tool({"--data-dir", copy.string(), "import", (g_dir / "after.json").string()}) == 0,
                    "an export does not import again");
    lf::fuzz::Check(Export(copy, "again.json") == after, "an export imports to a different store");
    // Back to the seed store for the next input.
    fs::remove_all(store);
    lf::fuzz::Check(Tool({"--data-dir", store.string(), "import", (g_dir / "seed.json").string()}) == 0, "reseed");
    return 0;
}
