#pragma once
// Whether a run that grouped its whole input gave answers worth using. The records judged are the
// episodes (one row of CSV output each; an answer of JSON lines holds its spell's), as the
// summary's "episodes" line counts them: an episode failed when its answer says "Success": false.
// Episodes are judged rather than spells because a spell of some modes succeeds whatever its
// days do. A run fails when
//   - the input held records but no episode was grouped: every one failed, or none could be sent
//     (every line or row malformed); an input without any record does not fail;
//   - a limit is given and the failed episodes are a larger share of the episodes answered than it.
// Records that could not be sent are outside the share: their episodes are not known (a line that
// is no request has none), and they are named and counted on their own.

#include <optional>
#include <string>

#include "host/answers/GroupSummary.h"
#include "host/base/Status.h"

namespace marrowby::host {

// Ok, or why the run failed ("no episode was grouped (165 read, 165 failed)").
// REQUIRES: maxFailedPercent, when given, is from 0 to 100.
Status judgeRun(const GroupSummary& summary, std::optional<double> maxFailedPercent);

// The closing lines of the summary for a failed run: why, then the three most frequent errors by
// field and message (none when no error was counted). REQUIRES: !verdict.ok().
std::string failedRunText(const Status& verdict, const GroupSummary& summary);

}  // namespace marrowby::host
