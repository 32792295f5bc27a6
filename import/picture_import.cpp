// The parts of picture import that need no decoder: the output names and
// the budget.
#include "import/picture_import.h"

#include "files/file_names.h"

namespace pixolo {

bool ImportBudget::Take(int64_t bytes) {
  if (bytes > bytes_) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  given_.wait(lock, [&] { return taken_ + bytes <= bytes_; });
  taken_ += bytes;
  return true;
}

void ImportBudget::Give(int64_t bytes) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    taken_ -= bytes;
  }
  given_.notify_all();
}

std::string ImportedOutputBase(const std::string& path) {
  if (HasBmpExtension(path)) return path.substr(0, path.size() - 4);
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) return path;
  return path.substr(0, dot);
}

}  // namespace pixolo
