#include "host/grouping/GroupingEngine.h"

#include <exception>
#include <stdexcept>

#include "host/base/StopSignals.h"

namespace marrowby::host {

void GroupingBatch::reserve(std::size_t bytes) {
  if (engine_ != nullptr && bytes != 0) engine_->reserve(*this, bytes);
}

GroupingEngine::GroupingEngine(unsigned jobs, unsigned inFlightPerWorker, std::size_t budgetBytes)
    : budget_(budgetBytes) {
  if (jobs == 0) jobs = 1;
  limit_ = static_cast<std::size_t>(jobs) * (inFlightPerWorker == 0 ? 1 : inFlightPerWorker);
  SignalsBlocked blocked;
  for (unsigned i = 0; i < jobs; ++i) workers_.emplace_back([this] { work(); });
}

GroupingEngine::~GroupingEngine() {
  stop();
  for (std::thread& worker : workers_) worker.join();
}

void GroupingEngine::submit(std::unique_ptr<GroupingBatch> batch, std::size_t bytes) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this, bytes] {
      const bool bytesFit = inFlight_ == 0 || (bytes <= budget_ && bytes_ <= budget_ - bytes);
      return (inFlight_ < limit_ && bytesFit) || stopping_;
    });
    if (stopping_) return;
    batch->engine_ = this;
    batch->sequence_ = submitted_++;
    batch->charged_ = bytes;
    bytes_ += bytes;
    flying_.insert(batch->sequence_);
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
    bytes_ -= batch->charged_;
    batch->charged_ = 0;
    flying_.erase(batch->sequence_);
    batch->engine_ = nullptr;
    spare_.push_back(std::move(batch));
  }
  // The producer and any worker waiting to charge bytes.
  room_.notify_all();
}

void GroupingEngine::reserve(GroupingBatch& batch, std::size_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this, &batch, bytes] {
    return stopping_ || batch.sequence_ == *flying_.begin() || (bytes <= budget_ && bytes_ <= budget_ - bytes);
  });
  bytes_ += bytes;
  batch.charged_ += bytes;
}

std::size_t GroupingEngine::bytesInFlight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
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
