#include "host/grouping/GroupingEngine.h"

#include <exception>
#include <stdexcept>

#include "host/base/StopSignals.h"

namespace marrowby::host {

GroupingEngine::GroupingEngine(unsigned jobs, unsigned inFlightPerWorker) {
  if (jobs == 0) jobs = 1;
  limit_ = static_cast<std::size_t>(jobs) * (inFlightPerWorker == 0 ? 1 : inFlightPerWorker);
  SignalsBlocked blocked;
  for (unsigned i = 0; i < jobs; ++i) workers_.emplace_back([this] { work(); });
}

GroupingEngine::~GroupingEngine() {
  stop();
  for (std::thread& worker : workers_) worker.join();
}

void GroupingEngine::submit(std::unique_ptr<GroupingBatch> batch) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return inFlight_ < limit_ || stopping_; });
    if (stopping_) return;
    batch->sequence_ = submitted_++;
    ++inFlight_;
    queue_.push_back(std::move(batch));
  }
  queued_.notify_one();
}

std::unique_ptr<GroupingBatch> GroupingEngine::spare() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.empty()) return nullptr;
  std::unique_ptr<GroupingBatch> batch = std::move(spare_.back());
  spare_.pop_back();
  return batch;
}

void GroupingEngine::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  queued_.notify_all();
  grouped_.notify_all();
}

void GroupingEngine::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    stopping_ = true;
  }
  queued_.notify_all();
  grouped_.notify_all();
  room_.notify_all();
}

std::unique_ptr<GroupingBatch> GroupingEngine::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  grouped_.wait(lock, [this] {
    return !failure_.empty() || stopping_ || done_.count(taken_) != 0 || (closed_ && taken_ == submitted_);
  });
  if (!failure_.empty()) throw std::runtime_error(failure_);
  auto found = done_.find(taken_);
  if (found == done_.end()) return nullptr;
  std::unique_ptr<GroupingBatch> batch = std::move(found->second);
  done_.erase(found);
  ++taken_;
  return batch;
}

void GroupingEngine::recycle(std::unique_ptr<GroupingBatch> batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --inFlight_;
    spare_.push_back(std::move(batch));
  }
  room_.notify_one();
}

void GroupingEngine::work() {
  for (;;) {
    std::unique_ptr<GroupingBatch> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [this] { return !queue_.empty() || closed_ || stopping_; });
      if (stopping_ || queue_.empty()) return;
      batch = std::move(queue_.front());
      queue_.pop_front();
    }
    std::string failure;
    try {
      batch->group();
    } catch (const std::exception& error) {
      failure = error.what();
      if (failure.empty()) failure = "grouping failed";
    } catch (...) {
      failure = "grouping failed";
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure.empty()) {
        if (failure_.empty()) failure_ = failure;
        stopping_ = true;
      } else {
        done_.emplace(batch->sequence_, std::move(batch));
      }
    }
    grouped_.notify_all();
    if (!failure.empty()) {
      room_.notify_all();
      queued_.notify_all();
      return;
    }
  }
}

SinkThread::SinkThread(GroupingEngine& engine, BatchSink& sink) {
  SignalsBlocked blocked;
  thread_ = std::thread([this, &engine, &sink] {
    try {
      while (std::unique_ptr<GroupingBatch> batch = engine.next()) {
        sink.take(*batch);
        engine.recycle(std::move(batch));
      }
    } catch (const std::exception& error) {
      failure_ = error.what();
      engine.stop();
    }
  });
}

SinkThread::~SinkThread() { join(); }

std::string SinkThread::join() {
  if (thread_.joinable()) thread_.join();
  return failure_;
}

}  // namespace marrowby::host
