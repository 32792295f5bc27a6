#include "files/program_folder.h"

#include <unistd.h>

#include "files/file_names.h"

namespace pixolo {

std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return FolderOf(path);
}

}  // namespace pixolo
