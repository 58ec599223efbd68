// The save tool's import of a large export, parts and whole: reading and checking the document against
// the key index, and replacing the store in its one transaction. 40,000 keys should take well under a
// second in all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/prefs/PrefsExport.h"
#include "platform/PreferenceStore.h"

namespace {
namespace fs = std::filesystem;

std::string ExportText(int keys) {
    std::string text = R"({"format": "lumenfall-prefs", "version": 1, "keys": {)";
    for (int i = 0; i < keys; ++i) {
        if (i) text += ',';
        text += "\"SomeKey." + std::to_string(i) + "\": {\"type\": \"string\", \"value\": \"v";
        text += std::to_string(i) + "\"}";
    }
    return text + "}}";
}

void BM_ParseAndCheckExport(benchmark::State& state) {
    const std::string text = ExportText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string problem;
        auto entries = lf::ParsePrefsExport(text, "bench", false, problem);
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseAndCheckExport)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_ReplaceStore(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("lf_bench_prefs_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string problem;
    const auto entries =
        *lf::ParsePrefsExport(ExportText(static_cast<int>(state.range(0))), "bench", false, problem);
    auto db = lf::PrefsDatabase::OpenFile(dir / lf::PreferenceStore::kFileName);
    for (auto _ : state) benchmark::DoNotOptimize(db->ReplaceAll(entries, &problem));
    db.reset();
    fs::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceStore)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
