// Cost of the three critical-care modes per request: one adult period, a 30-day neonatal request
// and an 87-day paediatric request, over hand-built reference data. Building the request's records,
// which every run needs, is measured beside them as the unit of comparison.

#include <benchmark/benchmark.h>

#include <string>

#include "model/ItemNames.h"
#include "modes/criticalcare/ACCProcessor.h"
#include "modes/criticalcare/NCCProcessor.h"
#include "modes/criticalcare/PCCProcessor.h"

namespace marrowby {
namespace {

struct Modes {
  Modes() {
    data.lists["Approach"];
    data.lists["Site"];
    const RuleDefinition* always = &data.rules["ALWAYS"];
    for (const char* code : {"01", "02", "03"}) {
      data.validationLists["ACC_CCUF"].add(code);
      data.validationLists["NCC_CCUF"].add(code);
      data.validationLists["PCC_CCUF"].add(code);
      data.triggerTable.sectionFor("ACC1").typeFor("ACC_CCUF").listFor(code) = {
          Trigger{always, {{"XC01Z", "", always}}}};
    }
    for (int n = 0; n < 100; ++n) {
      const std::string text = std::to_string(n);
      data.validationLists["ACCDays"].add(text);
      data.validationLists["Age_days"].add(text);
      data.validationLists["GestLen"].add(text);
    }
    for (const char* code : {"1", "4", "9"}) data.validationLists["DISMETH"].add(code);
    data.validationLists["PerWtBand"].add("0001_2000");
    data.validationLists["PerWtBand"].add("2001_9999");
    for (int n = 1; n < 100; ++n) {
      const std::string code = (n < 10 ? "0" : "") + std::to_string(n);
      data.validationLists["CCAC"].add(code);
      data.lists["NCCHier"].set(code, n % 17);
      data.lists["PCCHier"].set(code, n % 19);
      data.triggerTable.sectionFor("NCC1").typeFor("CCAC").listFor(code) = {
          Trigger{always, {{"XA0" + std::to_string(n % 5) + "Z", "", always}}}};
      data.triggerTable.sectionFor("PCC1").typeFor("CCAC").listFor(code) = {
          Trigger{always, {{"XB0" + std::to_string(n % 7) + "Z", "", always}}}};
    }
    for (int n = 0; n < 7; ++n) {
      data.triggerTable.sectionFor("PCC2").typeFor("HRG6").listFor("XB0" + std::to_string(n)) = {
          Trigger{always, {{"XB0" + std::to_string(n) + "Y", "", always}}}};
    }
    data.validationLists["ICD"].add("A01");
    data.validationLists["OPCS"].add("X11");
    if (!acc.Prepare(data) || !ncc.Prepare(data) || !pcc.Prepare(data)) std::abort();
  }

  ReferenceData data;
  ACCProcessor acc;
  NCCProcessor ncc;
  PCCProcessor pcc;
};

const Modes& modes() {
  static const Modes instance;
  return instance;
}

void fillAcc(Spell& spell) {
  Episode& e = spell.episodes.emplace_back();
  e.setValue(item::ACC_CCUF, "01");
  for (std::string_view name : {item::BCSD, item::ACSD, item::BRSD, item::ARSD, item::RSD, item::NSD,
                                item::DSD, item::LSD, item::CCL2D, item::CCL3D}) {
    e.setValue(name, "2");
  }
  e.setValue(item::CC_Start_Date, "20200401");
  e.setValue(item::CC_Discharge_Date, "20200410");
}

void fillNcc(Spell& spell) {
  for (int day = 0; day < 30; ++day) {
    Episode& e = spell.episodes.emplace_back();
    e.setValue(item::CCDate, "202004" + std::string(day < 9 ? "0" : "") + std::to_string(day + 1));
    e.setValue(item::DISDATE, "20200430");
    e.setValue(item::NCC_CCUF, "01");
    e.setValue(item::Age_days, std::to_string(day));
    e.setValue(item::DISMETH, "1");
    e.setValue(item::GestLen, "33");
    e.setValue(item::PerWt, "1.850");
    e.setArray(item::CCAC, {"02", "05"});
  }
}

void fillPcc(Spell& spell) {
  for (int day = 0; day < 87; ++day) {
    Episode& e = spell.episodes.emplace_back();
    e.setValue(item::CCDate, "20200401");
    e.setValue(item::DISDATE, "20200630");
    e.setValue(item::PCC_CCUF, "01");
    e.setValue(item::DISMETH, "1");
    e.setArray(item::CCAC, {"13", "52", "07"});
    e.setArray(item::Diagnosis, {"a01"});
    e.setArray(item::Procedure, {"X11"});
  }
}

template <void (*Fill)(Spell&)>
void BM_BuildRequest(benchmark::State& state) {
  for (auto _ : state) {
    Spell spell;
    Fill(spell);
    benchmark::DoNotOptimize(spell.episodes.data());
  }
}

template <void (*Fill)(Spell&), const IModeProcessor& (*Mode)()>
void BM_BuildAndGroup(benchmark::State& state) {
  const IModeProcessor& mode = Mode();
  for (auto _ : state) {
    Spell spell;
    Fill(spell);
    mode.Process(spell);
    benchmark::DoNotOptimize(spell.success);
  }
}

const IModeProcessor& accMode() { return modes().acc; }
const IModeProcessor& nccMode() { return modes().ncc; }
const IModeProcessor& pccMode() { return modes().pcc; }

BENCHMARK(BM_BuildRequest<fillAcc>)->Name("Acc/BuildOnePeriod");
BENCHMARK(BM_BuildAndGroup<fillAcc, accMode>)->Name("Acc/BuildAndGroupOnePeriod");
BENCHMARK(BM_BuildRequest<fillNcc>)->Name("Ncc/Build30Days");
BENCHMARK(BM_BuildAndGroup<fillNcc, nccMode>)->Name("Ncc/BuildAndGroup30Days");
BENCHMARK(BM_BuildRequest<fillPcc>)->Name("Pcc/Build87Days");
BENCHMARK(BM_BuildAndGroup<fillPcc, pccMode>)->Name("Pcc/BuildAndGroup87Days");

}  // namespace
}  // namespace marrowby

BENCHMARK_MAIN();
