#include "host/grouping/OutputSink.h"

namespace marrowby::host {

void OutputSink::put(OutputFile& file, const std::string& text) {
  if (!failed_ && file.isOpen() && !file.write(text)) failed_ = true;
}

void OutputSink::takeRecords(RecordBatch& batch) {
  put(files_.answers, batch.output);
  put(files_.spells, batch.spellsOutput);
  put(files_.unbundled, batch.unbundledOutput);
  put(files_.errors, batch.errorsOutput);
}

}  // namespace marrowby::host
