#include "plugin/Processor.h"

namespace marrowby {

const IModeProcessor* Processor::findMode(std::string_view code) const {
  auto it = modeTable_.find(code);
  return it == modeTable_.end() ? nullptr : it->second;
}

}  // namespace marrowby
