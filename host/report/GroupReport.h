#pragma once
// The grouping report of "marrowby group --report": one self-contained HTML page with, per mode,
// the records read, grouped and failed (and the spells, with those holding a failed episode), the
// most frequent HRGs of grouped records (the spells' own first where the answers have them) and
// their chapters, errors by field and message, grouping method flags, and for admitted care
// episodes per spell and unbundled HRGs; every chart with the table of its numbers. With a
// --report-by column, a table of the records per value of it.

#include <string>

#include "host/plugin/TableSetIdentity.h"

#include "host/answers/GroupSummary.h"
#include "host/answers/ReportTally.h"

namespace marrowby::host {

struct ReportFacts {
  std::string input;
  std::string dataFolder;
  TableSetIdentity tables;  // shown when its folder is known
  std::string plugin;     // "Marrowby 1.0 (Tallivant 2020-21), version 11"
  std::string started;    // local time the run started, "2026-12-25 08:10:12 UTC"
  double seconds = 0;
  unsigned threads = 1;
  std::string reportBy;   // the input column of the tally's byValue, empty when none
};

std::string groupReportHtml(const GroupSummary& summary, const ReportTally& tally,
                            const ReportFacts& facts);

}  // namespace marrowby::host
