// The grouping engine hands the batches back in the order they went in, whatever order the
// workers finish them in, holds no more than its limit in flight, and turns a batch that throws
// into an error of next().
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/grouping/GroupingEngine.h"

namespace marrowby::testing {
namespace {

using host::GroupingBatch;
using host::GroupingEngine;

std::atomic<int> inFlight{0};
std::atomic<int> mostInFlight{0};

class NumberBatch : public GroupingBatch {
 public:
  explicit NumberBatch(int number) : number(number) {}
  void group() override {
    // Later batches finish first now and then.
    if (number % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (number == failAt) throw std::runtime_error("batch " + std::to_string(number) + " failed");
    squared = number * number;
  }
  int number;
  int squared = -1;
  int failAt = -1;
};

std::unique_ptr<NumberBatch> take(GroupingEngine& engine) {
  return std::unique_ptr<NumberBatch>(static_cast<NumberBatch*>(engine.next().release()));
}

TEST(GroupingEngineThreads, HandsBatchesBackInInputOrderWithinItsLimit) {
  constexpr int kBatches = 500;
  GroupingEngine engine(8, 2);
  std::vector<int> order;
  std::thread consumer([&] {
    while (std::unique_ptr<NumberBatch> batch = take(engine)) {
      EXPECT_EQ(batch->squared, batch->number * batch->number);
      order.push_back(batch->number);
      mostInFlight = std::max(mostInFlight.load(), inFlight.load());
      --inFlight;
      engine.recycle(std::move(batch));
    }
  });
  for (int i = 0; i < kBatches; ++i) {
    ++inFlight;
    engine.submit(std::make_unique<NumberBatch>(i));
  }
  engine.close();
  consumer.join();
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kBatches));
  for (int i = 0; i < kBatches; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  // Submitted but not yet recycled: never more than eight workers times two.
  EXPECT_LE(mostInFlight.load(), 16 + 1);
  EXPECT_NE(engine.spare(), nullptr);
}

TEST(GroupingEngineThreads, ABatchThatThrowsStopsTheEngineWithItsMessage) {
  GroupingEngine engine(4, 2);
  std::string failure;
  std::thread consumer([&] {
    try {
      while (std::unique_ptr<GroupingBatch> batch = engine.next()) engine.recycle(std::move(batch));
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
  });
  for (int i = 0; i < 100; ++i) {
    auto batch = std::make_unique<NumberBatch>(i);
    batch->failAt = 30;
    engine.submit(std::move(batch));
  }
  engine.close();
  consumer.join();
  EXPECT_EQ(failure, "batch 30 failed");
}

// A batch that charges more while it groups, as a long answer does.
class ChargingBatch : public GroupingBatch {
 public:
  ChargingBatch(int number, std::size_t more) : number(number), more(more) {}
  void group() override {
    if (number % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    reserve(more);
  }
  int number;
  std::size_t more;
};

// Batches of all sizes, some far over the budget, charging more as they group: the bytes in
// flight stay within the budget plus the largest charge of one batch, the order holds, and no
// batch waits for ever for bytes held by batches after it.
TEST(GroupingEngineThreads, BytesInFlightStayWithinTheBudgetPlusOneBatch) {
  constexpr std::size_t kBudget = 1000;
  constexpr int kBatches = 400;
  GroupingEngine engine(8, 4, kBudget);
  std::size_t most = 0;
  std::vector<int> order;
  std::thread consumer([&] {
    while (std::unique_ptr<GroupingBatch> batch = engine.next()) {
      most = std::max(most, engine.bytesInFlight());
      order.push_back(static_cast<ChargingBatch&>(*batch).number);
      engine.recycle(std::move(batch));
    }
  });
  std::size_t largest = 0;
  for (int i = 0; i < kBatches; ++i) {
    // Now and then a batch of 3000 bytes, and one that asks for 2500 more while it groups.
    const std::size_t bytes = i % 17 == 0 ? 3000 : 50;
    const std::size_t more = i % 13 == 0 ? 2500 : 10;
    largest = std::max(largest, bytes + more);
    engine.submit(std::make_unique<ChargingBatch>(i, more), bytes);
  }
  engine.close();
  consumer.join();
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kBatches));
  for (int i = 0; i < kBatches; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_LE(most, kBudget + largest);
  EXPECT_EQ(engine.bytesInFlight(), 0u);
}

}  // namespace
}  // namespace marrowby::testing
