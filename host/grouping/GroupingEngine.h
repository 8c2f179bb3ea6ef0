#pragma once
// The one ordered parallel grouping engine of the host: batches go in from one producing thread,
// each is grouped whole on one of N worker threads, and they come out in the order they went in.
// The engine knows nothing of what a batch holds or what its answers become: a batch groups
// itself (GroupingBatch::group), and whoever takes the batches in order (next(), or a BatchSink
// driven by SinkThread) writes, counts or converts them. At most a fixed number of batches is in
// flight (queued, grouping, or grouped and not yet recycled), so memory stays bounded however
// long the input is, and a slow consumer holds the producer back.
//
// Work is also admitted by the bytes it holds, not only by count: a batch is charged the bytes
// it was submitted with, and a worker charges it more when its grouping turns out to need more
// (a long answer, GroupingBatch::reserve). Charges wait while the bytes in flight would pass the
// engine's budget, except those of the oldest batch in flight, which never waits: every batch
// before it was recycled, and those after it are taken, and so recycled, only after it. The bytes
// held stay below the budget plus the charge of one batch, whatever the number of threads.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace marrowby::host {

// Work of one batch. group() runs on a worker thread, on one batch at a time, and may throw: the
// engine then stops and next() raises the error.
class GroupingBatch {
 public:
  virtual ~GroupingBatch() = default;
  virtual void group() = 0;

 protected:
  // From group(): charges the batch bytes more, waiting until the engine's budget has room for
  // them (the oldest batch in flight never waits). The charge is freed when the batch is recycled.
  // Returns at once when the batch is not being grouped by an engine.
  void reserve(std::size_t bytes);

 private:
  friend class GroupingEngine;
  class GroupingEngine* engine_ = nullptr;
  std::uint64_t sequence_ = 0;
  std::size_t charged_ = 0;  // bytes, freed by recycle()
};

class GroupingEngine {
 public:
  // No budget of bytes: batches are admitted by count alone.
  static constexpr std::size_t kNoByteBudget = static_cast<std::size_t>(-1);

  // Starts jobs worker threads (at least one); inFlightPerWorker batches each may be in flight,
  // holding at most budgetBytes between them (past it, one batch at a time). The workers start
  // with SIGINT and SIGTERM blocked, so that a stop request reaches the thread that reads the
  // input.
  explicit GroupingEngine(unsigned jobs, unsigned inFlightPerWorker = 2,
                          std::size_t budgetBytes = kNoByteBudget);
  // Closes the input and waits for the workers; batches not taken are dropped.
  ~GroupingEngine();
  GroupingEngine(const GroupingEngine&) = delete;
  GroupingEngine& operator=(const GroupingEngine&) = delete;

  unsigned jobs() const { return static_cast<unsigned>(workers_.size()); }

  // Queues a batch after those queued before, charged bytes; blocks while the in-flight limit is
  // reached, or while the bytes in flight would pass the budget and another batch is in flight.
  // REQUIRES: one thread submits, and close() has not been called.
  void submit(std::unique_ptr<GroupingBatch> batch, std::size_t bytes = 0);
  // A batch handed back with recycle(), for the producer to fill again (its storage kept); null
  // when there is none. What a batch allocated is so freed or reused on the producing thread.
  std::unique_ptr<GroupingBatch> spare();
  // No more batches will be submitted.
  void close();

  // The next batch in submission order, waiting until it is grouped; null once close() was called
  // and every batch was taken. Throws std::runtime_error with the failed batch's message.
  // REQUIRES: one thread takes.
  std::unique_ptr<GroupingBatch> next();
  // Hands a taken batch back: it no longer counts as in flight.
  void recycle(std::unique_ptr<GroupingBatch> batch);
  // Stops the workers after their current batch; next() then returns null.
  void stop();

  // The bytes charged to the batches in flight.
  std::size_t bytesInFlight() const;

 private:
  friend class GroupingBatch;
  void work();
  void reserve(GroupingBatch& batch, std::size_t bytes);

  mutable std::mutex mutex_;
  std::condition_variable queued_;   // a batch was queued, or the input closed
  std::condition_variable grouped_;  // a batch was grouped, or a worker failed
  std::condition_variable room_;     // a batch was recycled
  std::deque<std::unique_ptr<GroupingBatch>> queue_;
  std::map<std::uint64_t, std::unique_ptr<GroupingBatch>> done_;
  std::vector<std::unique_ptr<GroupingBatch>> spare_;
  std::size_t inFlight_ = 0;
  std::size_t limit_ = 2;
  std::size_t budget_ = kNoByteBudget;
  std::size_t bytes_ = 0;  // charged to the batches in flight
  std::set<std::uint64_t> flying_;  // the sequence numbers of the batches in flight
  std::uint64_t submitted_ = 0;
  std::uint64_t taken_ = 0;
  bool closed_ = false;
  bool stopping_ = false;
  std::string failure_;
  std::vector<std::thread> workers_;
};

// Takes grouped batches in input order, on the engine's consumer thread.
class BatchSink {
 public:
  virtual ~BatchSink() = default;
  virtual void take(GroupingBatch& batch) = 0;
};

// Drives a sink from a thread of its own: every batch of the engine, in order, goes to sink and
// then back to the engine. REQUIRES: engine and sink outlive the SinkThread.
class SinkThread {
 public:
  SinkThread(GroupingEngine& engine, BatchSink& sink);
  // Joins (see join()).
  ~SinkThread();
  SinkThread(const SinkThread&) = delete;
  SinkThread& operator=(const SinkThread&) = delete;
  // Waits until the engine's last batch was taken (after engine.close()). Returns the failure of
  // a batch, or "" when every one was grouped.
  std::string join();

 private:
  std::thread thread_;
  std::string failure_;
};

}  // namespace marrowby::host
