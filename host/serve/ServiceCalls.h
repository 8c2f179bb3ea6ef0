#pragma once
// What the server answers, apart from how the bytes travel: which endpoint a request line names,
// whether it may be called (method, token, table set), and the answer of each call. Used by the
// HTTP sessions on their threads; every member is const and safe to call from many threads.
//
// A call is planned from its line and headers before its body is read, so that a refused call
// costs no body; it is then answered whole (answer), or, for a body of JSON lines, one line at a
// time (groupLine) by the session that streams the answers.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/serve/ServeMetrics.h"
#include "host/serve/ServeSettings.h"
#include "host/serve/TableSets.h"
#include "host/serve/WorkbenchPage.h"

namespace marrowby::host {

// The plan of one request, from its method, target and headers.
struct CallPlan {
  Endpoint endpoint = Endpoint::Other;
  const ServedTables* tables = nullptr;  // the /v1 calls: the set picked, never null when status 200
  bool lines = false;                    // POST of a body of JSON lines
  unsigned status = 200;                 // else the call is refused with error
  std::string error;
  std::string allow;                     // 405: the methods the path takes
};

// One answer, whole.
struct CallReply {
  unsigned status = 200;
  std::string contentType = "application/json";
  std::string body;
  ModeLabel mode = ModeLabel::None;
  bool page = false;          // the workbench page: its own security headers
  bool unauthorized = false;  // 401: names the Bearer scheme
  std::string allow;
};

class ServiceCalls {
 public:
  // REQUIRES: tables, settings and draining outlive the object; tables is not empty.
  ServiceCalls(const TableSetList& tables, const ServeSettings& settings, const std::atomic<bool>& draining);

  CallPlan plan(std::string_view method, std::string_view target, std::string_view authorization,
                std::string_view contentType) const;
  // The answer of a planned call (plan.status 200, not lines) with its body. body is the request's
  // own, NUL-terminated by its std::string; it may be changed.
  CallReply answer(const CallPlan& plan, std::string& body, const ServeMetrics& metrics) const;
  // The refusal of a plan whose status is not 200.
  static CallReply refusal(const CallPlan& plan);
  // A reply of status with {"error": message}.
  static CallReply error(unsigned status, std::string_view message);

  // Groups (or explains) one NUL-terminated request into out, followed by a line feed; buffer is
  // the caller's, kept between calls.
  static void groupLine(const ServedTables& tables, bool explain, const char* request,
                        std::vector<char>& buffer, std::string& out);

  const WorkbenchPage& page() const { return page_; }

 private:
  CallReply groupOne(const CallPlan& plan, std::string& body) const;

  const TableSetList& tables_;
  const ServeSettings& settings_;
  const std::atomic<bool>& draining_;
  WorkbenchPage page_;
  std::string info_;  // the plug-in's identity as /v1/info gives it, per table set
};

// The value of one query parameter of target ("tables" of "/v1/group?tables=old"), %XX and '+'
// decoded; empty when absent.
std::string queryParameter(std::string_view target, std::string_view name);

}  // namespace marrowby::host
