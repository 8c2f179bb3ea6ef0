#include "host/output/RunOutputs.h"

#include <iterator>
#include <utility>

#include "host/base/FileNames.h"

namespace marrowby::host {

Status outputIsInput(const std::string& input, const OutputNames& names) {
  for (const std::string* other : {&names.answers, &names.spells, &names.summary, &names.report,
                                   &names.unbundled, &names.errors}) {
    if (!other->empty() && *other != "-" && input != "-" && isSameFile(input, *other)) {
      return Status::Error(*other + " is the input file itself; choose another output");
    }
  }
  return Status::Ok();
}

Status outputsClash(const OutputNames& names) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"-o", &names.answers},        {"--spells", &names.spells},       {"--summary", &names.summary},
      {"--report", &names.report},   {"--unbundled", &names.unbundled}, {"--errors", &names.errors}};
  for (std::size_t a = 0; a < std::size(outputs); ++a) {
    for (std::size_t b = a + 1; b < std::size(outputs); ++b) {
      const std::string& first = *outputs[a].second;
      const std::string& second = *outputs[b].second;
      if (!first.empty() && !second.empty() && first != "-" && second != "-" && namesSameFile(first, second)) {
        return Status::Error(std::string(outputs[a].first) + " and " + outputs[b].first +
                             " name the same file " + second + "; give each its own");
      }
    }
  }
  return Status::Ok();
}

Status RunOutputs::open(const OutputNames& names) {
  const struct {
    OutputFile* file;
    const std::string* path;
    const char* what;
  } outputs[] = {{&answers, &names.answers, "the output file"},
                 {&spells, &names.spells, "the spells file"},
                 {&summary, &names.summary, "the summary file"},
                 {&report, &names.report, "the report"},
                 {&unbundled, &names.unbundled, "the unbundled HRGs file"},
                 {&errors, &names.errors, "the errors file"}};
  for (const auto& output : outputs) {
    if (output.path->empty() && output.file != &answers) continue;
    opened_.push_back(output.file);
    if (!output.file->open(*output.path, output.what)) return Status::Error(output.file->problem());
  }
  return Status::Ok();
}

Status RunOutputs::commit() {
  for (OutputFile* file : opened_) {
    if (!file->finish()) return Status::Error(file->problem());
  }
  for (OutputFile* file : opened_) {
    if (!file->commit()) return Status::Error(file->problem());
  }
  return Status::Ok();
}

void RunOutputs::discard() {
  for (OutputFile* file : opened_) file->discard();
}

const OutputFile* RunOutputs::failed() const {
  for (const OutputFile* file : {&answers, &spells, &unbundled, &errors}) {
    if (file->failed()) return file;
  }
  return nullptr;
}

}  // namespace marrowby::host
