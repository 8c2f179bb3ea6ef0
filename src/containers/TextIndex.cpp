#include "containers/TextIndex.h"

namespace marrowby {

template class TextIndex<int32_t>;

}  // namespace marrowby
