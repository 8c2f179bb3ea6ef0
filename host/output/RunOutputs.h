#pragma once
// The output files of one grouping run: the answers (always; standard output unless named) and
// the spells, summary, report, unbundled and errors files when named. All are created before
// anything is read, so that one that cannot be written stops the run while the earlier files of
// all of them are intact; all are stored before any is renamed over its target.

#include <string>
#include <vector>

#include "host/base/Status.h"
#include "host/output/OutputFile.h"

namespace marrowby::host {

struct OutputNames {
  std::string answers;  // empty or "-": standard output
  std::string spells;
  std::string summary;
  std::string report;
  std::string unbundled;
  std::string errors;
};

// An error when an output names the input file itself (writing it would destroy the input).
Status outputIsInput(const std::string& input, const OutputNames& names);
// An error when two outputs name one file, which they would overwrite; it names them by their
// options ("-o and --spells name the same file out.csv; give each its own").
Status outputsClash(const OutputNames& names);

class RunOutputs {
 public:
  // Creates the answers and every file named, in that order; the error is the first one's problem.
  Status open(const OutputNames& names);
  // Stores every file, then renames each over its target; the error is the first problem.
  Status commit();
  // Removes what was written; every target is left as it was.
  void discard();
  // The first of the grouping outputs whose write failed (answers, spells, unbundled, errors),
  // or null.
  const OutputFile* failed() const;
  // Every output opened, in the order opened.
  std::vector<const OutputFile*> all() const { return {opened_.begin(), opened_.end()}; }

  OutputFile answers;
  OutputFile spells;
  OutputFile summary;
  OutputFile report;
  OutputFile unbundled;
  OutputFile errors;

 private:
  std::vector<OutputFile*> opened_;
};

}  // namespace marrowby::host
