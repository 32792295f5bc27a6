// The files a batch converts: the paths of the last accepted drop (or of the
// command line), in the order they were delivered.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pixolo::job {

class FileList {
 public:
  // A list of this many files or more is refused.
  static constexpr int32_t kLimit = 100000;

  int32_t count() const { return static_cast<int32_t>(paths_.size()); }
  // The path at `index`; an index at or past the count reads as an empty name.
  const std::string& Entry(int32_t index) const;
  void Assign(std::vector<std::string> paths) { paths_ = std::move(paths); }
  void Clear() { paths_.clear(); }

 private:
  std::vector<std::string> paths_;
};

}  // namespace pixolo::job
