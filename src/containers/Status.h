#pragma once
// The outcome of an operation that can fail for reasons a person reads: ok, or an error with its
// message, one reason per line. Errors are values: an operation returns a Status in place of a
// flag with a text beside it.

#include <string>
#include <string_view>
#include <utility>

namespace marrowby {

class Status {
 public:
  // Ok; holds no text and allocates nothing.
  Status() = default;
  static Status Ok() { return Status(); }
  // An error whose message is reason (which may be empty).
  static Status Error(std::string reason) {
    Status status;
    status.message_ = std::move(reason);
    status.ok_ = false;
    return status;
  }

  bool ok() const { return ok_; }
  // The reasons, one per line in the order added; empty when ok.
  const std::string& message() const { return message_; }

  // Adds a reason on a line of its own; an ok status becomes an error.
  Status& addReason(std::string_view reason) {
    if (!ok_) message_ += '\n';
    message_ += reason;
    ok_ = false;
    return *this;
  }
  // Adds the reasons of other, each on a line of its own; an ok other adds nothing.
  Status& addReasons(const Status& other) {
    if (!other.ok()) addReason(other.message());
    return *this;
  }

 private:
  std::string message_;
  bool ok_ = true;
};

}  // namespace marrowby
