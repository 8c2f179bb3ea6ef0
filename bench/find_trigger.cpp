// Trigger selection over a list of 20 triggers whose gate and entry rules mix the condition types,
// against an episode of 24 diagnoses and 24 procedures. Most rules fail, so a call walks nearly the
// whole list before the last trigger matches: close to the worst case a grouping step meets.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/ItemNames.h"
#include "model/Record.h"
#include "rules/Gate.h"
#include "rules/RuleEngine.h"
#include "tables/ReferenceData.h"

namespace marrowby {
namespace {

RuleCondition makeCondition(RuleType type, const std::string& item, const CodeList* list,
                            int32_t first, int32_t last, int16_t threshold = 0) {
  RuleCondition c;
  c.type = type;
  c.dataItem = item;
  c.list = list;
  c.firstPosition = first;
  c.lastPosition = last;
  c.threshold = threshold;
  c.kind = DataItemRegistry::kindOf(item);
  return c;
}

struct Setup {
  ReferenceData data;
  TriggerList triggers;
  Episode episode;
  RuleEngine engine;

  Setup() {
    CodeList& approach = data.lists["Approach"];
    CodeList& site = data.lists["Site"];
    for (int i = 0; i < 40; ++i) approach.set("Y" + std::to_string(i), -1);
    for (int i = 0; i < 40; ++i) site.set("Z" + std::to_string(i), -1);

    // Lists of realistic size: a few hundred codes each, none of them in the episode unless said.
    auto bigList = [&](const std::string& name, const std::string& prefix, int32_t value) {
      CodeList& list = data.lists[name];
      for (int i = 0; i < 300; ++i) list.set(prefix + std::to_string(i), value);
      return &list;
    };
    const CodeList* diagMiss = bigList("DiagMiss", "Q", -1);
    const CodeList* procMiss = bigList("ProcMiss", "X", -1);
    CodeList* values = &data.lists["Values"];
    for (int i = 0; i < 24; ++i) values->set("D" + std::to_string(i), i % 3);
    CodeList* nest = &data.lists["Nest"];
    nest->set("P2", 1);
    nest->set("Y3", 2);
    CodeList* hit = &data.lists["Hit"];
    hit->set("D5", -1);
    hit->set("P20", -1);
    hit->set("40", -1);

    auto addRule = [&](const std::string& name, std::vector<RuleCondition> conditions) {
      data.rules[name].conditions = std::move(conditions);
      return data.findRule(name);
    };
    const RuleDefinition* always = addRule("Always", {});
    const RuleDefinition* ageHit =
        addRule("AgeHit", {makeCondition(RuleType::DataItemInList, "Age", hit, 1, 1)});
    // Failing rules of each kind, each scanning a full window.
    const std::vector<const RuleDefinition*> failing = {
        addRule("F1", {makeCondition(RuleType::DataItemInList, "Diagnosis", diagMiss, 2, 24)}),
        addRule("F2", {makeCondition(RuleType::DataItemInList, "Procedure", procMiss, 1, 24)}),
        addRule("F3", {makeCondition(RuleType::SumListValues, "Diagnosis", values, 1, 24, 100)}),
        addRule("F4", {makeCondition(RuleType::SumDistinctValues, "Diagnosis", values, 1, 24, 100)}),
        addRule("F5", {makeCondition(RuleType::NestedDataItemInList, "Procedure", nest, 1, 24, 3)}),
        addRule("F6", {makeCondition(RuleType::RelDataItemInList, "Procedure", procMiss, 1, 1)}),
        addRule("F7", {makeCondition(RuleType::NextDataItemInList, "Procedure", procMiss, 1, 1)}),
        addRule("F8", {makeCondition(RuleType::AllDataItemInList, "Procedure", procMiss, 1, 24)}),
        addRule("F9", {makeCondition(RuleType::True, "Age", nullptr, 1, 1),
                       makeCondition(RuleType::DataItemInList, "Age", diagMiss, 1, 1)}),
    };
    const RuleDefinition* finalEntry = addRule(
        "Final", {makeCondition(RuleType::DataItemInList, "Diagnosis", hit, 1, 24),
                  makeCondition(RuleType::DataItemInList, "Procedure", hit, 1, 24),
                  makeCondition(RuleType::SumListValues, "Diagnosis", values, 1, 24, 10)});

    // 19 triggers that do not match: failing gates, and holding gates with failing entries.
    for (int t = 0; t < 19; ++t) {
      Trigger trigger;
      const bool gateHolds = t % 2 == 1;
      trigger.gateRule = gateHolds ? (t % 4 == 1 ? always : ageHit) : failing[t % failing.size()];
      for (int e = 0; e < 2; ++e) {
        trigger.entries.push_back(
            {"AA" + std::to_string(t) + "Z", "", failing[(t + e + 3) % failing.size()]});
      }
      triggers.push_back(std::move(trigger));
    }
    Trigger last;
    last.gateRule = ageHit;
    last.entries.push_back({"AB01Z", "", failing[0]});
    last.entries.push_back({"AB02Z", "", finalEntry});
    triggers.push_back(std::move(last));

    TextList& diagnoses = episode.ensureArray(item::Diagnosis);
    for (int i = 0; i < 24; ++i) diagnoses.push_back("D" + std::to_string(i));
    TextList& procedures = episode.ensureArray(item::Procedure);
    for (int i = 0; i < 24; ++i) procedures.push_back(i % 4 == 3 ? "Y" + std::to_string(i) : "P" + std::to_string(i));
    episode.setArray(item::ProcedureOld, procedures);
    episode.setValue(item::Age, "40");
    episode.setValue(item::DGVP, "P0");
    writeGate(episode, item::Procedure, 0);
    engine = RuleEngine(data);
  }
};

void BM_FindTrigger(benchmark::State& state) {
  Setup setup;
  const bool excludeDGVP = state.range(0) != 0;
  TriggerMatch match;
  for (auto _ : state) {
    bool found = setup.engine.findTrigger(setup.episode, &setup.triggers, match, excludeDGVP);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(match.entry);
  }
  if (!match.matched() || match.entry->hrg != "AB02Z") state.SkipWithError("unexpected match");
}
BENCHMARK(BM_FindTrigger)->Arg(0)->Arg(1)->ArgName("excludeDGVP");

// One in-list condition over a 24-element window: the unit cost of a membership scan.
void BM_WindowScan(benchmark::State& state) {
  Setup setup;
  const RuleDefinition* rule = setup.data.findRule("F1");
  for (auto _ : state) {
    benchmark::DoNotOptimize(setup.engine.evaluateRule(setup.episode, rule, false));
  }
}
BENCHMARK(BM_WindowScan);

}  // namespace
}  // namespace marrowby

BENCHMARK_MAIN();
