// Bible loading at start and word search.
#include <benchmark/benchmark.h>

#include "bible/bible.h"
#include "bible/search.h"

namespace vesperine {
namespace {

// Both built-ins, decompressed and indexed, as the program does before its first frame.
void BM_LoadBibles(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Bible> bibles = load_bibles(std::nullopt);
    benchmark::DoNotOptimize(bibles.data());
  }
}
BENCHMARK(BM_LoadBibles)->Unit(benchmark::kMillisecond);

// A two-word query over one translation, with the library's limit.
void BM_WordSearch(benchmark::State& state) {
  const std::vector<Bible> bibles = load_bibles(std::nullopt);
  const Bible& web = bibles[0];
  size_t hits = 0;
  for (auto _ : state) {
    const auto found = search_verses(web, "love patient", 150);
    hits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_WordSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesperine
