// Preparation on a large generated reference set, next to its floor: deciphering and splitting the
// same six files into fields without building any index. Also reports the heap and resident
// memory that a prepared processor adds, against the plaintext size of the tables, and the heap
// each table's index adds. HRG, error-code and data-item texts are kept once per process, so only
// the first load in a process pays for them (BM_PreparedMemory runs first and includes them).
//
// The tables come from bench/generate_reference.py (run automatically into a temporary folder), or
// from the plain CSV folder named by MARROWBY_BENCH_REFERENCE.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "plugin/Processor.h"
#include "support/TableFixture.h"
#include "tables/EncryptedTableReader.h"
#include "tables/ReferenceData.h"
#include "tables/TableKey.h"
#include "tables/TableLoaders.h"

namespace {

using marrowby::testing::TempFolder;

struct TableFile {
  const char* name;
  bool skipHeader;
};
constexpr TableFile kFiles[] = {
    {"ValidationLists.csv", false}, {"Lists.csv", false},   {"RuleDefs.csv", false},
    {"TriggerAndRulesToHrg.csv", true}, {"Combination.csv", true}, {"Code.csv", false},
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The enciphered tables, written once per process.
struct Tables {
  TempFolder plain;
  TempFolder enciphered;
  std::size_t plaintextBytes = 0;

  Tables() {
    std::string source;
    if (const char* folder = std::getenv("MARROWBY_BENCH_REFERENCE")) {
      source = folder;
      if (!source.empty() && source.back() != '/') source += '/';
    } else {
      const std::string command = std::string("python3 '") + MARROWBY_SOURCE_DIR +
                                  "/bench/generate_reference.py' '" + plain.path() + "'";
      if (std::system(command.c_str()) != 0) std::abort();
      source = plain.path();
    }
    for (const TableFile& file : kFiles) {
      const std::string text = readFile(source + file.name);
      plaintextBytes += text.size();
      marrowby::testing::writeEncipheredFile(enciphered.path() + file.name + ".enc", text,
                                             marrowby::tableKey());
    }
  }
};

Tables& tables() {
  static Tables instance;
  return instance;
}

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Memory of one prepared processor, measured once before the timings (not a timing itself): the
// heap bytes in use and the resident set it adds.
void BM_PreparedMemory(benchmark::State& state) {
  const Tables& t = tables();
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t heapBefore = mallinfo2().uordblks;
    const long residentBefore = residentKilobytes();
    auto processor = std::make_unique<marrowby::Processor>();
    processor->Prepare(t.enciphered.path().c_str());
    const double heap = static_cast<double>(mallinfo2().uordblks - heapBefore);
    const double resident = static_cast<double>(residentKilobytes() - residentBefore) * 1024.0;
    const double plain = static_cast<double>(t.plaintextBytes);
    state.counters["plaintext_MB"] = plain / 1e6;
    state.counters["heap_MB"] = heap / 1e6;
    state.counters["heap_ratio"] = heap / plain;
    state.counters["resident_MB"] = resident / 1e6;
    state.counters["resident_ratio"] = resident / plain;
  }
}

BENCHMARK(BM_PreparedMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Heap bytes each table's index adds, loaded in the preparation's order (not a timing).
void BM_LoaderMemory(benchmark::State& state) {
  const Tables& t = tables();
  const std::string key = marrowby::tableKey();
  for (auto _ : state) {
    marrowby::ReferenceData data;
    for (const marrowby::TableFile& file : marrowby::kTableFiles) {
      malloc_trim(0);
      const std::size_t before = mallinfo2().uordblks;
      if (!file.load(data, t.enciphered.path() + file.fileName, key, nullptr).ok()) {
        state.SkipWithError("load failed");
        return;
      }
      std::string name = file.fileName;
      name = name.substr(0, name.find('.')) + "_MB";
      state.counters[name] = static_cast<double>(mallinfo2().uordblks - before) / 1e6;
    }
  }
}
BENCHMARK(BM_LoaderMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DecipherAndSplit(benchmark::State& state) {
  const Tables& t = tables();
  std::size_t fields = 0;
  for (auto _ : state) {
    for (const TableFile& file : kFiles) {
      marrowby::EncryptedTableReader reader;
      marrowby::TableReaderOptions options;
      options.skipHeaderLine = file.skipHeader;
      if (!reader.open(t.enciphered.path() + file.name + ".enc", marrowby::tableKey(), options).ok()) {
        state.SkipWithError("cannot open table");
        return;
      }
      while (std::size_t n = reader.readRecord()) fields += n;
    }
  }
  benchmark::DoNotOptimize(fields);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.plaintextBytes));
}
BENCHMARK(BM_DecipherAndSplit)->Unit(benchmark::kMillisecond);

bool loadAll(marrowby::ReferenceData& data, const std::string& folder, const std::string& key) {
  for (const marrowby::TableFile& file : marrowby::kTableFiles) {
    if (!file.load(data, folder + file.fileName, key, nullptr).ok()) return false;
  }
  return true;
}

// The six loaders into a fresh ReferenceData. Preparation happens once per plug-in and its tables
// are freed only when the plug-in goes, so the destruction is timed apart (BM_DestroyTables).
void BM_LoadTables(benchmark::State& state) {
  const Tables& t = tables();
  const std::string key = marrowby::tableKey();
  for (auto _ : state) {
    auto data = std::make_unique<marrowby::ReferenceData>();
    if (!loadAll(*data, t.enciphered.path(), key)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(data.get());
    state.PauseTiming();
    data.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.plaintextBytes));
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);

// One loader at a time (the argument indexes the preparation's order), with the tables before it
// loaded untimed: which table's index costs what.
void BM_LoadOneTable(benchmark::State& state) {
  const Tables& t = tables();
  const std::string key = marrowby::tableKey();
  const auto table = static_cast<std::size_t>(state.range(0));
  state.SetLabel(marrowby::kTableFiles[table].fileName);
  for (auto _ : state) {
    state.PauseTiming();
    auto data = std::make_unique<marrowby::ReferenceData>();
    for (std::size_t i = 0; i < table; ++i) {
      const marrowby::TableFile& file = marrowby::kTableFiles[i];
      if (!file.load(*data, t.enciphered.path() + file.fileName, key, nullptr).ok()) {
        state.SkipWithError("load failed");
      }
    }
    state.ResumeTiming();
    const marrowby::TableFile& file = marrowby::kTableFiles[table];
    if (!file.load(*data, t.enciphered.path() + file.fileName, key, nullptr).ok()) {
      state.SkipWithError("load failed");
    }
    state.PauseTiming();
    data.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadOneTable)->DenseRange(0, marrowby::kTableFileCount - 1)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_DestroyTables(benchmark::State& state) {
  const Tables& t = tables();
  const std::string key = marrowby::tableKey();
  for (auto _ : state) {
    state.PauseTiming();
    auto data = std::make_unique<marrowby::ReferenceData>();
    if (!loadAll(*data, t.enciphered.path(), key)) state.SkipWithError("load failed");
    state.ResumeTiming();
    data.reset();
  }
}
BENCHMARK(BM_DestroyTables)->Unit(benchmark::kMillisecond);

void BM_Prepare(benchmark::State& state) {
  const Tables& t = tables();
  for (auto _ : state) {
    auto processor = std::make_unique<marrowby::Processor>();
    benchmark::DoNotOptimize(processor->Prepare(t.enciphered.path().c_str()));
    state.PauseTiming();
    processor.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.plaintextBytes));
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
