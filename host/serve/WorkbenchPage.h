#pragma once
// The workbench page the server gives at "/": one self-contained page (its style and its script
// inline) on which a user picks a mode and a table set, fills a form built from the schema or
// pastes a request, groups it and reads the answer and the account of its grouping. It holds no
// data of its own but one example record per mode; everything else it fetches from the /v1 calls
// of the server that gave it. Its Content-Security-Policy allows the page's own style and script
// (by their digests) and calls to its own origin, nothing else.

#include <string>

namespace marrowby::host {

class WorkbenchPage {
 public:
  WorkbenchPage();
  // The whole page; valid for the object's life.
  const std::string& html() const { return html_; }
  // The value of its Content-Security-Policy header.
  const std::string& policy() const { return policy_; }

 private:
  std::string html_;
  std::string policy_;
};

}  // namespace marrowby::host
