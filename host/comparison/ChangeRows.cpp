#include "host/comparison/ChangeRows.h"

#include "host/input/CsvReader.h"

namespace marrowby::host {

ChangeRows::ChangeRows(OutputFile& file, CsvCells cells) : file_(file), cells_(cells) {
  file_.write("SpellId,Id,Mode,Change,OldHRG,NewHRG,OldSuccess,NewSuccess,OldErrors,NewErrors\n");
}

void ChangeRows::add(const GroupedRecord* old, const GroupedRecord* now) {
  std::string& out = row_;
  out.clear();
  const GroupedRecord& any = now != nullptr ? *now : *old;
  const CsvCells cells = cells_;
  appendCsvField(out, any.spellId, ',', cells);
  out += ',';
  appendCsvField(out, any.id, ',', cells);
  out += ',';
  appendCsvField(out, now != nullptr && !now->mode.empty() ? now->mode : old != nullptr ? old->mode : "",
                 ',', cells);
  out += old == nullptr ? ",only in NEW," : now == nullptr ? ",only in OLD," : ",changed,";
  auto side = [&out, cells](const GroupedRecord* record, auto field) {
    if (record != nullptr) appendCsvField(out, field(*record), ',', cells);
  };
  side(old, [](const GroupedRecord& r) { return r.hrg; });
  out += ',';
  side(now, [](const GroupedRecord& r) { return r.hrg; });
  out += ',';
  side(old, [](const GroupedRecord& r) { return std::string(r.success ? "true" : "false"); });
  out += ',';
  side(now, [](const GroupedRecord& r) { return std::string(r.success ? "true" : "false"); });
  out += ',';
  side(old, [](const GroupedRecord& r) { return r.errors; });
  out += ',';
  side(now, [](const GroupedRecord& r) { return r.errors; });
  out += '\n';
  file_.write(out);
}

}  // namespace marrowby::host
