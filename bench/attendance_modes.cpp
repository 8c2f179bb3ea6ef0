// Requests per second of the outpatient ("NAC"), emergency ("EM") and renal ("NRD") modes through
// IProcessor::Process, over reference data of realistic size: 5000 ranked procedures with
// procedure-driven HRGs, 500 codes in each of the nine unbundled sections, every investigation and
// treatment pairing, and the renal modalities. Each request is measured beside the same text sent
// with an unknown mode, which parses the request and writes a response but groups nothing: the
// difference is the grouping itself.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plugin/Processor.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

std::string code(const char* prefix, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%04d", prefix, n);
  return text;
}

testing::TableRows referenceRows() {
  testing::TableRows rows;
  for (int age = 0; age <= 120; ++age) rows.validationLists.push_back("Age," + std::to_string(age));
  for (const char* row : {"SEX,1", "SEX,2", "FIRSTATT,1", "FIRSTATT,2", "FIRSTATT,3", "FIRSTATT,4",
                          "RenalMod,HD", "RenalMod,PD", "RenalSite,S1", "RenalAccess,AV",
                          "RenalBBV,POS", "RenalBBV,NEG", "RenalBBV,UNK", "OPCS,Y1"}) {
    rows.validationLists.push_back(row);
  }
  for (int s = 100; s < 1000; s += 10) {
    rows.validationLists.push_back("MAINSPEF," + std::to_string(s));
    rows.validationLists.push_back("TRETSPEF," + std::to_string(s));
    rows.triggers.push_back("Core6,MAINSPEF," + std::to_string(s) + ",Always,WF01Z,,Always,");
  }
  rows.triggers.push_back("USPC2,TRETSPEF,310,Always,SD01A,,Always,");
  for (int i = 1; i <= 99; ++i) {
    const std::string two = (i < 10 ? "0" : "") + std::to_string(i);
    rows.validationLists.push_back("Treat," + two);
    if (i <= 24) rows.validationLists.push_back("Invest," + two);
    if (i % 10 == 0) rows.validationLists.push_back("AEPatGroup," + two);
  }
  for (int inv = 1; inv <= 24; ++inv) {
    for (int t = 1; t <= 99; ++t) {
      char pairing[32];
      std::snprintf(pairing, sizeof pairing, "I %02d+T %02d", inv, t);
      rows.triggers.push_back(std::string("EM,Combination,") + pairing + ",Always,VB" +
                              std::to_string(10 + (inv * t) % 89) + "Z,,Always,");
    }
  }
  rows.triggers.push_back("EM,AEPatGroup,20,Always,VB99Z,,Always,");
  rows.triggers.push_back("Renal,RenalMod,HD,FirstPositive,LE01B,,Always,");
  rows.triggers.push_back("Renal,RenalMod,HD,Always,LE01A,,Always,");
  rows.triggers.push_back("Renal,RenalMod,PD,Always,LE02A,,Always,");

  rows.lists = {"Approach,Y1,", "Site,Z1,", "Positive,POS,"};
  rows.rules = {"Always,True,,1,1,0,", "FirstPositive,DataItemInList,RenalBBV,1,1,0,Positive",
                "Others,DataItemInList,Procedure,1,24,0,Others"};
  for (int i = 0; i < 5000; ++i) {
    const std::string p = code("P", i);
    rows.validationLists.push_back("OPCS," + p);
    rows.lists.push_back("ProcHier," + p + "," + std::to_string(i % 97));
    if (i % 7 == 0) rows.lists.push_back("Others," + p + ",");
    rows.triggers.push_back("Core1,OPCS," + p + ",Others,FE01A,,Always,");
    rows.triggers.push_back("Core1,OPCS," + p + ",Always,FE01B,,Always,");
  }
  const char* sections[] = {"Uassess", "UChem1", "UChem2", "UDrugs", "URad",
                            "URadiot1", "URadiot2", "Urehab", "URenal"};
  for (int s = 0; s < 9; ++s) {
    for (int i = 0; i < 500; ++i) {
      rows.triggers.push_back(std::string(sections[s]) + ",OPCS," + code("P", 4000 + s * 100 + i) +
                              ",Always,SB0" + std::to_string(s) + "Z,,Always,");
    }
  }
  rows.triggers.push_back("Core5,Default,0,Others,WF00G,,Always,");
  rows.combinations = {"P0001,Others,P0001+P0002"};
  return rows;
}

struct Prepared {
  Prepared() : folder(referenceRows()), processor(std::make_unique<Processor>()) {
    processor->Prepare(folder.path().c_str());
  }
  testing::TableFolder folder;
  std::unique_ptr<Processor> processor;
};

Prepared& prepared() {
  static Prepared instance;
  return instance;
}

std::string request(const char* group, const char* episode) {
  return std::string(R"({"Group":")") + group + R"(","Spell":{"Episodes":[)" + episode + "]}}";
}

const char* const kNac =
    R"({"Id":"1","Age":"40","SEX":"1","MAINSPEF":"300","TRETSPEF":"310","FIRSTATT":"1",)"
    R"("SPCDAYS":"2","Procedure":["P4105","Y1","P0123","P0700","P4801"]})";
const char* const kEm =
    R"({"Id":"1","Age":"40","AEPatGroup":"20","Invest":["01","05","12"],"Treat":["03","07","99"]})";
const char* const kNrd =
    R"({"Id":"1","Age":"40","RenalMod":"HD","RenalSite":"S1","RenalAccess":"AV","HCV":"neg",)"
    R"("HBV":"pos","HIV":"unk"})";

// The grouped requests must group successfully, or the figures would measure an error path.
void run(benchmark::State& state, const std::string& text, bool grouped = true) {
  Processor& processor = *prepared().processor;
  std::vector<char> buffer(4096);
  processor.Process(nullptr, text.c_str(), buffer.data(), buffer.size());
  const std::string first(buffer.data());
  if (grouped && first.find(R"("Success":true,"Episodes")") == std::string::npos) {
    state.SkipWithError(("not grouped: " + first).c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(processor.Process(nullptr, text.c_str(), buffer.data(), buffer.size()));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Outpatient(benchmark::State& state) { run(state, request("NAC", kNac)); }
void BM_OutpatientUngrouped(benchmark::State& state) { run(state, request("XXX", kNac), false); }
void BM_Emergency(benchmark::State& state) { run(state, request("EM", kEm)); }
void BM_EmergencyUngrouped(benchmark::State& state) { run(state, request("XXX", kEm), false); }
void BM_Renal(benchmark::State& state) { run(state, request("NRD", kNrd)); }
void BM_RenalUngrouped(benchmark::State& state) { run(state, request("XXX", kNrd), false); }

BENCHMARK(BM_Outpatient);
BENCHMARK(BM_OutpatientUngrouped);
BENCHMARK(BM_Emergency);
BENCHMARK(BM_EmergencyUngrouped);
BENCHMARK(BM_Renal);
BENCHMARK(BM_RenalUngrouped);

}  // namespace
}  // namespace marrowby

BENCHMARK_MAIN();
