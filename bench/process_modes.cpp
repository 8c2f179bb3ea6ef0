// One request through IProcessor::Process per iteration, for each of the seven modes, over the demo
// reference tables (data/demo/*.csv, enciphered into a temporary folder at start) and the demo
// requests (data/demo/requests/*.jsonl) that group successfully, taken in turn. Beside each mode
// runs its JSON floor on the same texts: rapidjson parsing the request into a Document and writing
// the response (parsed once beforehand) through a rapidjson Writer. The admitted-care case is a
// five-episode spell built from demo episodes.
//
// items_per_second is requests per second on one core, or days per second for "NCC" and "PCC".
// After the run a table gives each mode's mean time per request beside its floor, their ratio, and
// requests (or days) per second.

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

#include <unistd.h>

#include "plugin/Processor.h"
#include "support/DemoData.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

// Five admitted episodes of one spell: a diagnosis HRG, a hip replacement with its bilateral site
// code after a femur fracture, a trauma pair, a chemotherapy delivery and an unbundled imaging code.
std::string fiveEpisodeSpell() {
  const std::string common =
      R"("PROCODET":"RX1","Age":"54","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11",)"
      R"("DISDEST":"19","DISMETH":"1","EpiDur":"3","NEOCARE":"8","CRITICALCAREDAYS":"0",)"
      R"("REHABILITATIONDAYS":"0","SPCDAYS":"0",)";
  const char* const rest[] = {
      R"("MAINSPEF":"300","TRETSPEF":"300","Diagnosis":["J181","E119"])",
      R"("MAINSPEF":"110","TRETSPEF":"110","Diagnosis":["S729"],"Procedure":["W371","Z942"])",
      R"("MAINSPEF":"110","TRETSPEF":"110","Diagnosis":["S720","S066"],"Procedure":["W381"])",
      R"("MAINSPEF":"300","TRETSPEF":"300","Diagnosis":["K297"],"Procedure":["X701","X721"])",
      R"("MAINSPEF":"300","TRETSPEF":"300","Diagnosis":["N179","E119"],"Procedure":["U051"])",
  };
  std::string text = R"({"Group":"APC","Spell":{"Id":"A9001","Episodes":[)";
  for (int i = 0; i < 5; ++i) {
    if (i) text += ',';
    text += R"({"Id":")" + std::to_string(i + 1) + R"(",)" + common + rest[i] + '}';
  }
  return text + "]}}";
}

std::string process(Processor& processor, const std::string& request) {
  std::vector<char> buffer(64 * 1024);
  const std::size_t n = processor.Process(nullptr, request.c_str(), buffer.data(), buffer.size());
  return n == 0 || n > buffer.size() ? std::string() : std::string(buffer.data(), n - 1);
}

std::size_t episodeCount(const std::string& request) {
  rapidjson::Document document;
  document.Parse(request.c_str());
  return document["Spell"]["Episodes"].Size();
}

// The requests of one mode with their responses; a request is kept only when it groups.
struct Case {
  std::vector<std::string> requests;
  std::vector<std::string> responses;
  std::size_t days = 0;  // episodes over all kept requests
};

struct Demo {
  Demo() : folder(testing::demoTableRows()), processor(std::make_unique<Processor>()) {
    if (!processor->Prepare(folder.path().c_str())) {
      std::fprintf(stderr, "the demo tables did not prepare\n");
      std::exit(1);
    }
  }

  const Case& mode(const std::string& name) {
    auto found = cases.find(name);
    if (found != cases.end()) return found->second;
    Case& c = cases[name];
    std::vector<std::string> requests;
    if (name == "apc5") {
      requests.push_back(fiveEpisodeSpell());
    } else {
      requests = testing::demoRequests(name);
    }
    for (std::string& request : requests) {
      std::string response = process(*processor, request);
      if (response.compare(0, 15, R"({"Success":true)") != 0) continue;
      c.days += episodeCount(request);
      c.requests.push_back(std::move(request));
      c.responses.push_back(std::move(response));
    }
    return c;
  }

  testing::TableFolder folder;
  std::unique_ptr<Processor> processor;
  std::map<std::string, Case> cases;
};

Demo& demo() {
  static Demo instance;
  return instance;
}

void count(benchmark::State& state, const Case& c, bool perDay) {
  const double perRequest = perDay ? static_cast<double>(c.days) / c.requests.size() : 1.0;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * perRequest));
  state.counters["requests"] = static_cast<double>(c.requests.size());
}

void BM_Process(benchmark::State& state, const char* name, bool perDay) {
  const Case& c = demo().mode(name);
  if (c.requests.empty()) {
    state.SkipWithError("no request of this mode groups");
    return;
  }
  Processor& processor = *demo().processor;
  std::vector<char> buffer(64 * 1024);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        processor.Process(nullptr, c.requests[i].c_str(), buffer.data(), buffer.size()));
    if (++i == c.requests.size()) i = 0;
  }
  count(state, c, perDay);
}

void BM_JsonFloor(benchmark::State& state, const char* name, bool perDay) {
  const Case& c = demo().mode(name);
  if (c.requests.empty()) {
    state.SkipWithError("no request of this mode groups");
    return;
  }
  std::vector<rapidjson::Document> responses(c.responses.size());
  for (std::size_t k = 0; k < responses.size(); ++k) responses[k].Parse(c.responses[k].c_str());
  rapidjson::StringBuffer out;
  std::size_t i = 0;
  for (auto _ : state) {
    rapidjson::Document request;
    request.Parse(c.requests[i].c_str());
    benchmark::DoNotOptimize(request.IsObject());
    out.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    responses[i].Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
    if (++i == c.requests.size()) i = 0;
  }
  count(state, c, perDay);
}

struct Mode {
  const char* label;
  const char* file;
  bool perDay;
};

constexpr Mode kModes[] = {
    {"ACC", "acc", false}, {"NCC", "ncc", true}, {"PCC", "pcc", true}, {"NAC", "nac", false},
    {"EM", "em", false},   {"NRD", "nrd", false}, {"APC5", "apc5", false},
};

// The console output, then per mode: time per request of Process and of the floor, their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal.
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the median stands for the run.
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) {
        continue;
      }
      const std::string name = run.run_name.str();
      nanoseconds_[name] = run.GetAdjustedRealTime();
      auto items = run.counters.find("items_per_second");
      if (items != run.counters.end()) itemsPerSecond_[name] = items->second;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-6s %12s %12s %7s %14s %14s\n", "mode", "Process ns", "floor ns", "ratio",
                "requests/s", "items/s");
    for (const Mode& mode : kModes) {
      const std::string label = mode.label;
      auto grouped = nanoseconds_.find(label + "/Process");
      auto floor = nanoseconds_.find(label + "/JsonFloor");
      if (grouped == nanoseconds_.end() || floor == nanoseconds_.end()) continue;
      std::printf("%-6s %12.0f %12.0f %7.2f %14.0f %14.0f\n", mode.label, grouped->second,
                  floor->second, grouped->second / floor->second, 1e9 / grouped->second,
                  itemsPerSecond_[label + "/Process"]);
    }
  }

 private:
  std::map<std::string, double> nanoseconds_;
  std::map<std::string, double> itemsPerSecond_;  // requests, or days for the per-day modes
};

}  // namespace
}  // namespace marrowby

int main(int argc, char** argv) {
  using namespace marrowby;
  for (const Mode& mode : kModes) {
    const std::string label = mode.label;
    benchmark::RegisterBenchmark((label + "/Process").c_str(), BM_Process, mode.file, mode.perDay)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark((label + "/JsonFloor").c_str(), BM_JsonFloor, mode.file, mode.perDay)
        ->Unit(benchmark::kNanosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
