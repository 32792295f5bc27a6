#include "job/file_list.h"

namespace pixolo::job {

const std::string& FileList::Entry(int32_t index) const {
  static const std::string kNoName;
  if (index < 0 || index >= count()) return kNoName;
  return paths_[static_cast<std::size_t>(index)];
}

}  // namespace pixolo::job
