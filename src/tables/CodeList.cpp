#include "tables/CodeList.h"

namespace marrowby {

template class TextIndex<int32_t>;

}  // namespace marrowby
