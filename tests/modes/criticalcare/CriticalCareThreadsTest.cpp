// Many threads grouping critical-care requests at once on one prepared processor get exactly the
// answers of one thread: the paediatric counters live on each call's stack, and nothing in the
// modes or their steps is written while requests are served. Uses the demo tables and requests,
// whose paediatric stay is long enough to switch to long-stay codes. Run under ThreadSanitizer by
// scripts/test.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/DemoData.h"
#include "support/ProcessorHarness.h"

namespace marrowby {
namespace {

TEST(CriticalCareThreads, ConcurrentRequestsGetTheAnswersOfOneThread) {
  testing::PreparedProcessor prepared(testing::demoTableRows());
  Processor& processor = prepared.processor();
  std::vector<std::string> requests;
  for (const char* mode : {"acc", "ncc", "pcc"}) {
    for (std::string& request : testing::demoRequests(mode)) {
      requests.push_back(std::move(request));
    }
  }
  ASSERT_FALSE(requests.empty());
  std::vector<std::string> expected;
  for (const std::string& request : requests) {
    expected.push_back(testing::processRequest(processor, request));
    // Every request reaches its mode's steps.
    ASSERT_EQ(expected.back().find("PLUGIN"), std::string::npos) << expected.back();
  }

  const unsigned threads = 6;
  const int rounds = 5;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
          const std::size_t k = (i + t * 7) % requests.size();  // threads start at different records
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
