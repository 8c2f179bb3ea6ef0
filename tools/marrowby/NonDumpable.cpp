#include "NonDumpable.h"

#include <sys/prctl.h>

#include <cstdlib>

namespace marrowby::cli {

NonDumpable::NonDumpable() : previous_(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

NonDumpable::~NonDumpable() {
  if (previous_ > 0) prctl(PR_SET_DUMPABLE, previous_, 0, 0, 0);
}

void guardTheKeySetting() {
  const char* setting = std::getenv("MARROWBY_TABLE_KEY");
  if (setting != nullptr && *setting != '\0') prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace marrowby::cli
