// Requests and episodes per second of the admitted patient care mode ("APC") through
// IProcessor::Process, over reference data of realistic size: 20000 valid diagnoses and procedures,
// 5000 diagnoses and 5000 ranked procedures with rule-guarded HRG rows, 500 codes in each unbundled
// section, BP rows for every procedure HRG. Each request is measured beside the same text sent with
// an unknown mode, which parses the request and writes a response but groups nothing: the
// difference is the grouping itself. The spell of five episodes also runs on four threads sharing
// one processor, as a host grouping a year of activity would.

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
  for (int i = 0; i <= 120; ++i) rows.validationLists.push_back("Age," + std::to_string(i));
  for (int i = 0; i <= 400; ++i) rows.validationLists.push_back("EpiDur," + std::to_string(i));
  for (const char* row : {"SEX,1", "SEX,2", "CLASSPAT,1", "CLASSPAT,2", "ADMIMETH,11",
                          "ADMIMETH,21", "ADMISORC,19", "DISDEST,19", "DISMETH,1", "NEOCARE,8",
                          "MAINSPEF,300", "TRETSPEF,300", "OPCS,Y1"}) {
    rows.validationLists.push_back(row);
  }
  for (int i = 1; i <= 87; ++i) rows.validationLists.push_back("EPIORDER," + std::to_string(i));
  for (int i = 0; i < 20000; ++i) {
    rows.validationLists.push_back("ICD," + code("D", i));
    rows.validationLists.push_back("OPCS," + code("P", i));
  }
  rows.lists = {"Approach,Y1,", "Site,Z1,"};
  for (int i = 0; i < 400; ++i) {
    rows.lists.push_back("Complications," + code("D", i * 7) + ",1");
    rows.lists.push_back("OtherProcedures," + code("P", i * 11) + ",");
  }
  rows.rules = {"Always,True,,1,1,0,", "Complicated,SumListValues,Diagnosis,2,99,2,Complications",
                "WithOther,DataItemInList,Procedure,1,99,0,OtherProcedures"};
  for (int i = 0; i < 5000; ++i) {
    const std::string d = code("D", i);
    const std::string p = code("P", i);
    rows.lists.push_back("DiagHier," + d + "," + std::to_string(i % 50));
    rows.lists.push_back("ProcHier," + p + "," + std::to_string(i % 97));
    if (i % 5 == 0) rows.lists.push_back("MTPH," + p + "," + std::to_string(i % 13));
    if (i % 50 == 0) rows.lists.push_back("PNCO," + d + ",");
    rows.triggers.push_back("Core1,ICD," + d + ",Complicated,DA" + std::to_string(i % 90 + 10) +
                            "A,,Always,");
    rows.triggers.push_back("Core1,ICD," + d + ",Always,DA" + std::to_string(i % 90 + 10) +
                            "B,,Always,");
    rows.triggers.push_back("Core1,OPCS," + p + ",WithOther,PA" + std::to_string(i % 90 + 10) +
                            "A,,Always,");
    rows.triggers.push_back("Core1,OPCS," + p + ",Always,PA" + std::to_string(i % 90 + 10) +
                            "B,,Always,");
    rows.triggers.push_back("PBC1,ICD," + d + ",Always,0" + std::to_string(i % 9 + 1) + "A,,Always,");
    if (i % 5 == 0) rows.triggers.push_back("Core4,OPCS," + p + ",Always,VA01A,,Always,");
  }
  for (int h = 10; h < 100; ++h) {
    rows.triggers.push_back("ABP1,HRG7,PA" + std::to_string(h) + "B,Always,BP" + std::to_string(h) +
                            ",,Always,");
  }
  const char* sections[] = {"Uassess", "UChem1", "UChem2", "UDrugs", "URad",
                            "URadiot1", "URadiot2", "Urehab", "URenal"};
  for (int s = 0; s < 9; ++s) {
    for (int i = 0; i < 500; ++i) {
      rows.validationLists.push_back("OPCS," + code("U", s * 1000 + i));
      rows.triggers.push_back(std::string(sections[s]) + ",OPCS," + code("U", s * 1000 + i) +
                              ",Always,UB" + std::to_string(10 + s) + "Z,,Always,");
    }
  }
  for (const char* row : {"Core4,ICD,S7200,Always,VA02A,,Always,", "Core7,Default,none,Always,JB,,Always,",
                          "Core3,HRG6,none,Always,JB,,Always,", "Core5,Default,none,Always,GX,,Always,",
                          "UNPCC,TRETSPEF,192,Always,XC01Z,,Always,",
                          "USPC1,TRETSPEF,315,Always,SD01A,,Always,",
                          "USPC3,SPC,SPC3,Always,UZ99,,Always,"}) {
    rows.triggers.push_back(row);
  }
  rows.combinations = {code("P", 3) + ",WithOther," + code("P", 4)};
  return rows;
}

std::string episode(int id, int seed) {
  return "{\"Id\":\"" + std::to_string(id) +
         R"(","PROCODET":"RX1","Age":"54","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11",)"
         R"("DISDEST":"19","DISMETH":"1","EpiDur":"3","MAINSPEF":"300","NEOCARE":"8","TRETSPEF":"300",)"
         R"("CRITICALCAREDAYS":"0","REHABILITATIONDAYS":"0","SPCDAYS":"0","Diagnosis":[")" +
         code("D", seed * 37 % 5000) + "\",\"" + code("D", seed * 7 % 2800) + "\",\"" +
         code("d", seed * 14 % 2800) + R"("],"Procedure":[")" + code("P", seed * 53 % 5000) +
         "\",\"Y1\",\"" + code("P", seed * 11 % 4400) + "\",\"" + code("U", seed % 9 * 1000 + seed % 500) +
         "\"]}";
}

std::string request(const char* group, int episodes) {
  std::string text = std::string(R"({"Group":")") + group + R"(","Spell":{"Id":"S","Episodes":[)";
  for (int e = 1; e <= episodes; ++e) text += (e > 1 ? "," : "") + episode(e, e * 131);
  return text + "]}}";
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

void run(benchmark::State& state, const char* group, int episodes) {
  Processor& processor = *prepared().processor;
  const std::string text = request(group, episodes);
  std::vector<char> buffer(1 << 20);
  const size_t first = processor.Process(nullptr, text.c_str(), buffer.data(), buffer.size());
  const bool grouped = std::string(buffer.data(), first).find(R"("HRG":"UZ01Z")") == std::string::npos;
  if (first == 0 || first >= buffer.size() || (group[0] == 'A' && !grouped)) {
    state.SkipWithError("the request does not group");
    return;
  }
  for (auto _ : state) {
    size_t n = processor.Process(nullptr, text.c_str(), buffer.data(), buffer.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * episodes);
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ApcOneEpisode(benchmark::State& state) { run(state, "APC", 1); }
void BM_UnknownModeOneEpisode(benchmark::State& state) { run(state, "XXX", 1); }
void BM_ApcFiveEpisodes(benchmark::State& state) { run(state, "APC", 5); }
void BM_UnknownModeFiveEpisodes(benchmark::State& state) { run(state, "XXX", 5); }
void BM_ApcEightySevenEpisodes(benchmark::State& state) { run(state, "APC", 87); }

BENCHMARK(BM_ApcOneEpisode);
BENCHMARK(BM_UnknownModeOneEpisode);
BENCHMARK(BM_ApcFiveEpisodes)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_UnknownModeFiveEpisodes);
BENCHMARK(BM_ApcEightySevenEpisodes);

}  // namespace
}  // namespace marrowby

BENCHMARK_MAIN();
