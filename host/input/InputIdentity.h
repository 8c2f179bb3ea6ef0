#pragma once
// What an input file was when its reading began, to tell afterwards whether it changed under the
// reader: a file that shrinks (truncated, rewritten shorter) ends the reading early, part way
// through a line, and a file renamed over or removed is no longer the one named. Either way the
// answers are not those of the file the user named.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "host/base/Status.h"

namespace marrowby::host {

class InputIdentity {
 public:
  // Notes the input open on descriptor under path ("" for standard input, whose name tells no
  // file). Checks nothing later when the descriptor is no regular file (a pipe, a terminal), and
  // only its length without a path.
  InputIdentity(int descriptor, std::string path);

  // Ok when the file is as long as it was (or longer) and path still names it; else an error to
  // follow its name ("shrank from 1204 to 96 bytes while it was read").
  Status check() const;

 private:
  int descriptor_;
  std::string path_;
  bool watched_ = false;
  std::uint64_t size_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace marrowby::host
