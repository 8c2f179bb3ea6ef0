// Many threads grouping at once on one prepared processor must get exactly the answers that one
// thread gets: nothing in the processor, the modes or their steps may be written while requests are
// served. Run under ThreadSanitizer by scripts/test.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/DemoData.h"
#include "support/ProcessorHarness.h"

namespace marrowby {
namespace {

// One request of every mode, plus malformed ones. Owners of a mode: add requests that reach the
// steps of your mode.
const char* const kRequests[] = {
    R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"E1","Age":"54","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"3","MAINSPEF":"100","NEOCARE":"8","TRETSPEF":"100","Diagnosis":["K297","I10X"],"Procedure":["H221"]},{"Id":"E2","Age":"54","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"2","MAINSPEF":"100","NEOCARE":"8","TRETSPEF":"100","Diagnosis":["K297"]}]}})",
    R"({"Group":"ACC","Spell":{"Id":"S2","Episodes":[{"Id":"E1","ACC_CCUF":"01","BCSD":"0","ACSD":"2","BRSD":"0","ARSD":"2","RSD":"0","NSD":"1","DSD":"0","LSD":"0","CCL2D":"0","CCL3D":"3","CC_Start_Date":"20200401","CC_Discharge_Date":"20200404"}]}})",
    R"({"Group":"NCC","Spell":{"Id":"S3","Episodes":[{"Id":"E1","CCDate":"20200401","DISDATE":"20200403","NCC_CCUF":"13","Age_days":"0","DISMETH":"1","GestLen":"40","PerWt":"3.000","CCAC":["01"]},{"Id":"E2","CCDate":"20200402","DISDATE":"20200403","NCC_CCUF":"13","Age_days":"1","DISMETH":"1","GestLen":"40","PerWt":"3.000","CCAC":[]}]}})",
    R"({"Group":"PCC","Spell":{"Id":"S4","Episodes":[{"Id":"E1","CCDate":"20200401","DISDATE":"20200402","DISMETH":"1","PCC_CCUF":"04","CCAC":["52"],"Procedure":[],"Diagnosis":["J189"]},{"Id":"E2","CCDate":"20200402","DISDATE":"20200402","DISMETH":"1","PCC_CCUF":"04","CCAC":["53"]}]}})",
    R"({"Group":"NAC","Spell":{"Id":"S5","Episodes":[{"Id":"E1","Age":"40","SEX":"2","MAINSPEF":"300","TRETSPEF":"300","FIRSTATT":"1","Procedure":["X101","Y1","H221"]}]}})",
    R"({"Group":"EM","Spell":{"Id":"S6","Episodes":[{"Id":"E1","Age":"34","AEPatGroup":"10","Invest":["01","05"],"Treat":["02"]}]}})",
    R"({"Group":"NRD","Spell":{"Id":"S7","Episodes":[{"Id":"E1","RenalMod":"HD","RenalSite":"1","RenalAccess":"AVF","HBV":"NEG","HCV":"NEG","HIV":"NEG","Age":"60"}]}})",
    R"({"Group":"RENAL","Spell":{"Id":"S8","Episodes":[{"Id":"E1"}]}})",
    R"({"Group":"APC","Spell":{"Episodes":{}}})",
    R"(not json)",
};

// Tables that let the modes bind their steps, so that the requests above reach them. Owners of a
// mode: add the rows your requests need.
testing::TableRows threadRows() {
  testing::TableRows rows;
  rows.validationLists = {"Age,34",      "Age,40",        "Age,60",         "SEX,2",
                          "MAINSPEF,300", "TRETSPEF,300", "FIRSTATT,1",     "OPCS,H221",
                          "OPCS,X101",   "OPCS,Y1",       "Invest,01",      "Invest,05",
                          "Treat,02",    "AEPatGroup,10", "RenalMod,HD",    "RenalSite,1",
                          "RenalAccess,AVF", "RenalBBV,NEG"};
  rows.lists = {"Approach,Y1,", "Site,Z1,", "ProcHier,H221,5"};
  rows.rules = {"Always,True,,1,1,0,"};
  for (const char* section : {"Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1",
                              "URadiot2", "URenal"}) {
    rows.triggers.push_back(std::string(section) + ",OPCS,none,Always,AA01A,,Always,");
  }
  for (const char* row : {"Urehab,OPCS,X101,Always,VC01Z,,Always,", "Core1,OPCS,H221,Always,FE01A,,Always,",
                          "Core5,Default,1,Always,WF00G,,Always,", "Core6,MAINSPEF,300,Always,WF01Z,,Always,",
                          "USPC2,TRETSPEF,300,Always,SD01A,,Always,", "EM,Combination,I 01+T 02,Always,VB02Z,,Always,",
                          "EM,Combination,I 05+T 02,Always,VB01Z,,Always,", "EM,AEPatGroup,20,Always,VB99Z,,Always,",
                          "Renal,RenalMod,HD,Always,LE01A,,Always,"}) {
    rows.triggers.push_back(row);
  }
  return rows;
}

TEST(ThreadsTest, ConcurrentRequestsGetTheAnswersOfOneThread) {
  testing::PreparedProcessor prepared(threadRows());
  Processor& processor = prepared.processor();
  std::vector<std::string> expected;
  for (const char* request : kRequests) expected.push_back(testing::processRequest(processor, request));
  // The modes whose rows threadRows gives must group, or only their error paths would be compared.
  for (const char* group : {R"("Group":"NAC")", R"("Group":"EM")", R"("Group":"NRD")"}) {
    for (size_t k = 0; k < std::size(kRequests); ++k) {
      if (std::string(kRequests[k]).find(group) != std::string::npos) {
        EXPECT_EQ(expected[k].rfind(R"({"Success":true,"Id")", 0), 0u) << expected[k];
      }
    }
  }
  std::vector<char> schemaBuffer(1 << 16);
  const size_t schemaLength = processor.GetSchema(schemaBuffer.data(), schemaBuffer.size());
  const std::string schema(schemaBuffer.data(), schemaLength);

  const unsigned threads = 8;
  const int rounds = 50;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<char> buffer(1 << 16);
      const size_t count = std::size(kRequests);
      for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < count; ++i) {
          size_t k = (i + t) % count;  // threads start at different modes
          if (testing::processRequest(processor, kRequests[k]) != expected[k]) ++mismatches;
        }
        size_t n = processor.GetSchema(buffer.data(), buffer.size());
        if (std::string(buffer.data(), n) != schema) ++mismatches;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Every demo request of every mode over the demo tables, several threads at once.
TEST(ThreadsTest, DemoRequestsOfEveryModeGetTheAnswersOfOneThread) {
  testing::PreparedProcessor prepared(testing::demoTableRows());
  ASSERT_TRUE(prepared.prepared());
  Processor& processor = prepared.processor();
  const std::vector<std::string> requests = testing::allDemoRequests();
  ASSERT_GT(requests.size(), 300u);
  std::vector<std::string> expected;
  for (const std::string& request : requests) expected.push_back(testing::processRequest(processor, request));

  const unsigned threads = 4;
  const int rounds = 2;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < requests.size(); ++i) {
          const size_t k = (i + t * requests.size() / threads) % requests.size();
          if (testing::processRequest(processor, requests[k]) != expected[k]) ++mismatches;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace marrowby
