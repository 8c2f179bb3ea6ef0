// CS_Explain's answers: exactly the CS_Process answer, with the trace of the grouping as one more
// member at its end.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <thread>
#include <vector>

#include "plugin/RequestProcessing.h"
#include "support/DemoData.h"
#include "support/ProcessorHarness.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby::testing {
namespace {

// The explain answer of one request (grows the buffer until it fits).
std::string explain(Processor& processor, const char* request) {
  std::vector<char> buffer(kMinimumResponseCapacity);
  for (;;) {
    const std::size_t n = processor.Explain(request, buffer.data(), buffer.size());
    if (n > 0 && n < buffer.size()) return std::string(buffer.data(), n - 1);
    buffer.resize(n + 1);
  }
}

std::string explain(Processor& processor, const std::string& request) {
  return explain(processor, request.c_str());
}

// The answer split at its last member: the answer without "Trace", and the trace's JSON text.
// Empty texts when the answer does not end with a "Trace" member.
struct Split {
  std::string answer;
  std::string trace;
};

Split splitTrace(const std::string& explained) {
  const std::size_t at = explained.rfind("\"Trace\":[");
  if (at == std::string::npos || explained.back() != '}') return {};
  std::string answer = explained.substr(0, at);
  if (answer.back() == ',') answer.pop_back();
  answer += '}';
  return {answer, explained.substr(at + 8, explained.size() - at - 9)};
}

PreparedProcessor& demo() {
  static PreparedProcessor processor(demoTableRows());
  return processor;
}

TEST(ExplainTest, WithoutItsTraceTheAnswerIsTheProcessAnswerForEveryDemoRequest) {
  ASSERT_TRUE(demo().prepared());
  std::vector<std::string> requests = allDemoRequests();
  // Requests that are not grouped are answered alike too.
  requests.insert(requests.end(), {"", "not json", "{}", R"({"Group":"XYZ","Spell":{"Episodes":[{"Id":"1"}]}})",
                                   R"({"Group":"APC","Spell":{}})"});
  ASSERT_GT(requests.size(), 300u);
  for (const std::string& request : requests) {
    const Split split = splitTrace(explain(demo().processor(), request));
    EXPECT_EQ(split.answer, demo().process(request)) << request;
    rapidjson::Document trace;
    EXPECT_FALSE(trace.Parse(split.trace.c_str()).HasParseError()) << request;
    EXPECT_TRUE(trace.IsArray()) << request;
  }
  EXPECT_EQ(explain(demo().processor(), nullptr), R"({"Trace":[]})");
}

TEST(ExplainTest, FollowsTheBufferRulesOfProcess) {
  const std::string request = demoRequests("em").at(0);
  const std::string whole = explain(demo().processor(), request);
  std::vector<char> small(300, 'x');
  EXPECT_EQ(demo().processor().Explain(request.c_str(), small.data(), 255), 0u);
  EXPECT_EQ(small[0], 'x');
  // Cut: the first capacity - 1 bytes and a NUL, the result the whole length.
  EXPECT_EQ(demo().processor().Explain(request.c_str(), small.data(), small.size()), whole.size());
  EXPECT_EQ(std::string(small.data()), whole.substr(0, small.size() - 1));
  std::vector<char> exact(whole.size() + 1);
  EXPECT_EQ(demo().processor().Explain(request.c_str(), exact.data(), exact.size()), whole.size() + 1);
  EXPECT_EQ(std::string(exact.data()), whole);
}

// A renal processor of a few rows, whose whole trace can be read against them. "HD" has two rows
// under one gate: "FirstPositive" needs the first blood-borne marker (HCV) in list "Positive",
// "Always" holds.
TableRows renalRows() {
  TableRows rows;
  rows.validationLists = {"Age,45", "RenalMod,HD", "RenalMod,PD", "RenalSite,S1",
                          "RenalAccess,AV", "RenalBBV,POS", "RenalBBV,NEG"};
  rows.lists = {"Approach,Y1,", "Site,Z1,", "Positive,POS,"};
  rows.rules = {"Always,True,,1,1,0,", "FirstPositive,DataItemInList,RenalBBV,1,1,0,Positive",
                "Broken,DGVPInList,RenalBBV,1,1,0,Positive"};
  rows.triggers = {"Renal,RenalMod,HD,FirstPositive,LE01B,,Always,",
                   "Renal,RenalMod,HD,Always,LE01A,,Always,",
                   "Renal,RenalMod,PD,Broken,LE02B,,Always,"};
  return rows;
}

TEST(ExplainTest, TheTraceListsEachCheckLookupRowConditionAndWrite) {
  // The other modes find nothing to bind in these rows; the renal mode is prepared all the same.
  PreparedProcessor renal(renalRows());
  // HCV "NEG" is not in "Positive", so row 1 fails and row 2 ("Always") is chosen: LE01A. "Age"
  // 46 is refused by the field check of "Age" against validation list "Age", which fails the
  // episode: the processor then writes "UZ01Z" over the HRG the renal step wrote.
  const std::string request =
      spellRequest("NRD", R"({"Id":"E1","RenalMod":"HD","RenalSite":"S1","Age":"46","HCV":"NEG"})");
  const Split split = splitTrace(explain(renal.processor(), request));
  EXPECT_EQ(split.answer, renal.process(request));
  const std::string e1 = R"("Record":"episode","Episode":1,"Id":"E1",)";
  EXPECT_EQ(split.trace,
            "[{\"Event\":\"step\"," + e1 + R"("Step":"field checks"},)"
            "{\"Event\":\"error\"," + e1 + R"("Step":"field checks","Field":"Age",)"
            R"("Message":"is invalid","Value":"46","Index":"","Check":"field check","Item":"Age",)"
            R"("List":"Age"},)"
            "{\"Event\":\"step\"," + e1 + R"("Step":"renal HRG"},)"
            "{\"Event\":\"lookup\"," + e1 + R"("Step":"renal HRG","Section":"Renal",)"
            R"("Type":"RenalMod","Code":"HD","Triggers":1,"Rows":2},)"
            "{\"Event\":\"gate\"," + e1 + R"("Step":"renal HRG","FirstRow":1,"LastRow":2,)"
            R"("Rule":"Always","Held":true,"Conditions":[{"Type":"True","Held":true}]},)"
            "{\"Event\":\"row\"," + e1 + R"("Step":"renal HRG","Row":1,"HRG":"LE01B",)"
            R"("ErrorCode":"","Rule":"FirstPositive","Held":false,"Conditions":[{)"
            R"("Type":"DataItemInList","Item":"RenalBBV","List":"Positive","First":1,"Last":1,)"
            R"("Threshold":0,"Read":["NEG"],"FirstIndex":0,"Listed":[],"Held":false}]},)"
            "{\"Event\":\"row\"," + e1 + R"("Step":"renal HRG","Row":2,"HRG":"LE01A",)"
            R"("ErrorCode":"","Rule":"Always","Held":true,"Conditions":[{"Type":"True","Held":true}]},)"
            "{\"Event\":\"chosen\"," + e1 + R"("Step":"renal HRG","Row":2,"HRG":"LE01A",)"
            R"("ErrorCode":""},)"
            "{\"Event\":\"wrote\"," + e1 + R"("Step":"NRD processor","Item":"HRG","Value":"UZ01Z"}])");
}

TEST(ExplainTest, AnEngineErrorEndsTheTraceAndTheRun) {
  PreparedProcessor renal(renalRows());
  // "PD"'s only row has a "DGVPInList" rule, which cannot be evaluated.
  const std::string request =
      spellRequest("NRD", R"({"Id":"E1","RenalMod":"PD","RenalSite":"S1","Age":"45"})");
  const Split split = splitTrace(explain(renal.processor(), request));
  EXPECT_EQ(split.answer, renal.process(request));
  EXPECT_NE(split.trace.find(R"({"Event":"engine error","Record":"episode","Episode":1,"Id":"E1",)"
                             R"("Step":"renal HRG","Rule":"Broken","Message":"rule type DGVPInList )"
                             R"(cannot be evaluated"},{"Event":"failed","Record":"spell","Step":"NRD processor"}])"),
            std::string::npos)
      << split.trace;
}

TEST(ExplainTest, PastItsBoundTheTraceEndsWithOneCutEvent) {
  const std::string request = demoRequests("apc").at(0);
  std::vector<char> buffer(1 << 20);
  TraceRecorder trace(demo().processor().referenceData(), /*eventLimit=*/5);
  std::size_t n = 0;
  {
    const trace::ActiveRecorder active(&trace);
    n = serveTracedRequest(demo().processor().modeTable(), request.c_str(), buffer.data(),
                           buffer.size(), trace);
  }
  ASSERT_GT(n, 0u);
  const Split split = splitTrace(std::string(buffer.data(), n - 1));
  EXPECT_EQ(split.answer, demo().process(request));
  rapidjson::Document events;
  ASSERT_FALSE(events.Parse(split.trace.c_str()).HasParseError());
  ASSERT_EQ(events.Size(), 6u);
  EXPECT_STREQ(events[5]["Event"].GetString(), "trace cut");
  EXPECT_TRUE(trace.cut());
}

TEST(ExplainThreads, ConcurrentExplainAndProcessKeepTheirOwnAnswers) {
  const std::vector<std::string> requests = allDemoRequests();
  std::vector<std::string> explained, processed;
  for (const std::string& request : requests) {
    explained.push_back(explain(demo().processor(), request));
    processed.push_back(demo().process(request));
  }
  std::vector<std::thread> threads;
  std::vector<int> mismatches(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = t; i < requests.size(); i += 3) {
        // Odd threads explain, even ones process: a trace never leaks into a plain answer.
        if (t % 2) {
          mismatches[t] += explain(demo().processor(), requests[i]) != explained[i];
        } else {
          mismatches[t] += processRequest(demo().processor(), requests[i]) != processed[i];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace marrowby::testing
