// Cost of the admitted-care candidate steps and the HRG assembly on one episode, over reference data
// of realistic size: 20000 ranked procedures and 12000 diagnoses with trigger rows guarded by rules.
// The copy of the episode, which every run needs, is measured beside them as the unit of comparison.

#include <benchmark/benchmark.h>

#include <string>

#include "model/Record.h"
#include "modes/apc/BurnStep.h"
#include "modes/apc/DiagnosisHrgStep.h"
#include "modes/apc/ExceptionStep.h"
#include "modes/apc/HrgAssemblyStep.h"
#include "modes/apc/PbcStep.h"
#include "modes/apc/TraumaStep.h"
#include "modes/common/ProcedureHrgStep.h"
#include "rules/RuleEngine.h"

namespace marrowby {
namespace {

std::string code(char letter, int n) { return letter + std::to_string(1000 + n); }

const RuleDefinition* inListRule(ReferenceData& data, const std::string& name,
                                 const std::string& item, char letter, int count, int step) {
  CodeList& list = data.lists["L_" + name];
  for (int i = 0; i < count; ++i) list.set(code(letter, i * step), 1);
  RuleCondition condition;
  condition.type = RuleType::DataItemInList;
  condition.dataItem = item;
  condition.list = &list;
  condition.firstPosition = 1;
  condition.lastPosition = 99;
  RuleDefinition& rule = data.rules[name];
  rule.conditions = {condition};
  return &rule;
}

struct Steps {
  Steps() {
    data.lists["Approach"];
    data.lists["Site"];
    const RuleDefinition* always = &data.rules["ALWAYS"];
    const RuleDefinition* secondaryD = inListRule(data, "SecD", "Diagnosis", 'D', 400, 7);
    const RuleDefinition* otherP = inListRule(data, "OtherP", "Procedure", 'P', 400, 11);
    CodeList& procHier = data.lists["ProcHier"];
    CodeList& mtph = data.lists["MTPH"];
    for (int i = 0; i < 20000; ++i) {
      procHier.set(code('P', i), i % 97);
      if (i % 5 == 0) mtph.set(code('P', i), i % 13);
      data.triggerTable.sectionFor("Core1").typeFor("OPCS").listFor(code('P', i)) = {
          Trigger{always, {{"PA01A", "", otherP}, {"PA01B", "", always}}}};
      if (i % 5 == 0) {
        data.triggerTable.sectionFor("Core4").typeFor("OPCS").listFor(code('P', i)) = {
            Trigger{always, {{"VA02A", "", always}}}};
      }
    }
    for (int i = 0; i < 12000; ++i) {
      const std::string d = code('D', i);
      data.triggerTable.sectionFor("Core1").typeFor("ICD").listFor(d) = {
          Trigger{secondaryD, {{"DA01A", "", always}}}, Trigger{always, {{"DA01B", "", always}}}};
      data.triggerTable.sectionFor("PBC1").typeFor("ICD").listFor(d) = {
          Trigger{always, {{"07A", "", always}}}};
      if (i % 10 == 0) {
        data.triggerTable.sectionFor("Core4").typeFor("ICD").listFor(d) = {
            Trigger{always, {{"VA01A", "", always}}}};
      }
    }
    const RuleDefinition* burns = inListRule(data, "Burns", "Diagnosis", 'B', 50, 3);
    data.triggerTable.sectionFor("Core7").typeFor("Default").listFor("0") = {
        Trigger{burns, {{"JA01A", "E1", always}}}};
    data.triggerTable.sectionFor("Core3").typeFor("HRG6");
    const RuleDefinition* old = inListRule(data, "Old", "Procedure", 'X', 10, 1);
    data.triggerTable.sectionFor("Core5").typeFor("Default").listFor("0") = {
        Trigger{old, {{"WA14Z", "", always}}}};

    engine = RuleEngine(data);
    trauma = TraumaStep(engine, data);
    burn = BurnStep(engine, data);
    procedure = ProcedureHrgStep(engine, data);
    exception = ExceptionStep(engine, data);
    diagnosis = DiagnosisHrgStep(engine, data);
    pbc = PbcStep(PbcStep::Source::FirstDiagnosis, engine, data);

    for (int i = 0; i < 12; ++i) episode.arrays["Diagnosis"].push_back(code('D', 101 + i * 37));
    for (int i = 0; i < 12; ++i) episode.arrays["Procedure"].push_back(code('P', 500 + i * 331));
    episode.values["Age"] = "54";
    episode.values["SEX"] = "1";
  }

  void runAll(Record& record) const {
    trauma.run(record);
    burn.run(record);
    procedure.run(record);
    exception.run(record);
    diagnosis.run(record);
    assembly.run(record);
    pbc.run(record);
  }

  ReferenceData data;
  RuleEngine engine;
  TraumaStep trauma;
  BurnStep burn;
  ProcedureHrgStep procedure;
  ExceptionStep exception;
  DiagnosisHrgStep diagnosis;
  HrgAssemblyStep assembly;
  PbcStep pbc;
  Episode episode;
};

const Steps& steps() {
  static const Steps instance;
  return instance;
}

void BM_EpisodeCopy(benchmark::State& state) {
  const Steps& s = steps();
  for (auto _ : state) {
    Episode record = s.episode;
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_EpisodeCopy);

void BM_CandidateStepsAndAssembly(benchmark::State& state) {
  const Steps& s = steps();
  for (auto _ : state) {
    Episode record = s.episode;
    s.runAll(record);
    benchmark::DoNotOptimize(record);
  }
  Episode shown = s.episode;
  s.runAll(shown);
  state.SetLabel(shown.values["HRG"] + " " + shown.values["GroupingMethodFlag"] + " " +
                 shown.values["PBC"]);
}
BENCHMARK(BM_CandidateStepsAndAssembly);

void BM_ProcedureHrgStepOnly(benchmark::State& state) {
  const Steps& s = steps();
  for (auto _ : state) {
    Episode record = s.episode;
    s.procedure.run(record);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_ProcedureHrgStepOnly);

}  // namespace
}  // namespace marrowby

BENCHMARK_MAIN();
