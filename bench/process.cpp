// One CS_Process per request, per mode, over the demo tables and the demo requests of that mode,
// next to its JSON floor: rapidjson parsing the same request into a document and writing the same
// response (held as a document) as compact JSON. "requests/s" is per core (one thread); "records"
// counts episodes (days for the neonatal and paediatric modes).

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/Processor.h"
#include "support/DemoData.h"
#include "support/ProcessorHarness.h"

namespace marrowby {
namespace {

struct Workload {
  std::vector<std::string> requests;
  std::vector<std::unique_ptr<rapidjson::Document>> responses;
  size_t episodes = 0;
};

struct Demo {
  Demo() : prepared(testing::demoTableRows()) {
    if (!prepared.prepared()) std::fprintf(stderr, "warning: the demo tables did not prepare every mode\n");
  }

  // The demo requests of a mode; "apc5" the admitted spells made five episodes long.
  const Workload& workload(const std::string& name) {
    auto it = workloads.find(name);
    if (it != workloads.end()) return it->second;
    Workload& w = workloads[name];
    const bool fiveEpisodes = name == "apc5";
    for (std::string request : testing::demoRequests(fiveEpisodes ? "apc" : name)) {
      rapidjson::Document parsed;
      parsed.Parse(request.c_str());
      auto& episodes = parsed["Spell"]["Episodes"];
      if (fiveEpisodes) {
        // The demo spells have up to three episodes: the longer ones are extended to five by
        // repeating their episodes, numbered on.
        if (episodes.Size() < 2) continue;
        const rapidjson::SizeType given = episodes.Size();
        for (rapidjson::SizeType k = given; k < 5; ++k) {
          rapidjson::Value copy(episodes[k % given], parsed.GetAllocator());
          episodes.PushBack(copy, parsed.GetAllocator());
        }
        for (rapidjson::SizeType k = 0; k < 5; ++k) {
          episodes[k]["Id"].SetString(std::to_string(k + 1).c_str(), parsed.GetAllocator());
        }
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        parsed.Accept(writer);
        request = text.GetString();
      }
      w.episodes += episodes.Size();
      auto response = std::make_unique<rapidjson::Document>();
      response->Parse(testing::processRequest(prepared.processor(), request).c_str());
      w.requests.push_back(std::move(request));
      w.responses.push_back(std::move(response));
    }
    if (w.requests.empty()) {
      std::fprintf(stderr, "no demo requests for %s\n", name.c_str());
      std::abort();
    }
    return w;
  }

  testing::PreparedProcessor prepared;
  std::map<std::string, Workload> workloads;
};

Demo& demo() {
  static Demo instance;
  return instance;
}

void setCounters(benchmark::State& state, const Workload& w) {
  const double perPass = static_cast<double>(w.requests.size());
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * w.episodes / perPass,
                                                   benchmark::Counter::kIsRate);
}

void BM_Process(benchmark::State& state, const std::string& mode) {
  const Workload& w = demo().workload(mode);
  Processor& processor = demo().prepared.processor();
  std::vector<char> buffer(1 << 20);
  size_t i = 0;
  for (auto _ : state) {
    size_t n = processor.Process(nullptr, w.requests[i].c_str(), buffer.data(), buffer.size());
    benchmark::DoNotOptimize(n);
    if (++i == w.requests.size()) i = 0;
  }
  setCounters(state, w);
}

// The same requests under a code no mode has: reading the request and writing the answer alone.
void BM_Unknown(benchmark::State& state, const std::string& mode) {
  const Workload& w = demo().workload(mode);
  std::vector<std::string> requests;
  for (std::string request : w.requests) {
    request.replace(request.find("\"Group\":\"") + 9, 1, "#");
    requests.push_back(std::move(request));
  }
  Processor& processor = demo().prepared.processor();
  std::vector<char> buffer(1 << 20);
  size_t i = 0;
  for (auto _ : state) {
    size_t n = processor.Process(nullptr, requests[i].c_str(), buffer.data(), buffer.size());
    benchmark::DoNotOptimize(n);
    if (++i == requests.size()) i = 0;
  }
  setCounters(state, w);
}

void BM_JsonFloor(benchmark::State& state, const std::string& mode) {
  const Workload& w = demo().workload(mode);
  rapidjson::StringBuffer out;
  size_t i = 0;
  for (auto _ : state) {
    rapidjson::Document request;
    request.Parse(w.requests[i].c_str());
    benchmark::DoNotOptimize(request.IsObject());
    out.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    w.responses[i]->Accept(writer);
    benchmark::DoNotOptimize(out.GetSize());
    if (++i == w.requests.size()) i = 0;
  }
  setCounters(state, w);
}

#define MARROWBY_MODE_BENCH(mode)                      \
  BENCHMARK_CAPTURE(BM_JsonFloor, mode, std::string(#mode)); \
  BENCHMARK_CAPTURE(BM_Process, mode, std::string(#mode))

MARROWBY_MODE_BENCH(acc);
MARROWBY_MODE_BENCH(ncc);
MARROWBY_MODE_BENCH(pcc);
MARROWBY_MODE_BENCH(nac);
MARROWBY_MODE_BENCH(em);
MARROWBY_MODE_BENCH(nrd);
MARROWBY_MODE_BENCH(apc);
MARROWBY_MODE_BENCH(apc5);
BENCHMARK_CAPTURE(BM_Unknown, acc, std::string("acc"));
BENCHMARK_CAPTURE(BM_Unknown, apc5, std::string("apc5"));

}  // namespace
}  // namespace marrowby

BENCHMARK_MAIN();
