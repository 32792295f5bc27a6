#include "job/output_check.h"

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/source_loader.h"

namespace pixolo::job {

namespace fs = std::filesystem;

namespace {

// One spelling for every way of naming the same output: its folder resolved
// once, whatever number of outputs lie in it.
class OutputKeys {
 public:
  std::string For(const std::string& output) {
    const fs::path path(output);
    const std::string folder = path.parent_path().string();
    auto known = folders_.find(folder);
    if (known == folders_.end()) {
      const fs::path named = folder.empty() ? fs::path(".") : fs::path(folder);
      std::error_code error;
      fs::path resolved = fs::weakly_canonical(named, error);
      if (error) resolved = fs::absolute(named, error).lexically_normal();
      known = folders_.emplace(folder, resolved).first;
    }
    return (known->second / path.filename()).string();
  }

 private:
  std::unordered_map<std::string, fs::path> folders_;
};

// An existing file, whatever names lead to it.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.inode) * 31u +
                                           static_cast<unsigned long long>(id.device));
  }
};

// The file `path` names, links followed; false when there is none.
bool IdentityOf(const std::string& path, FileIdentity& id) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  id = {info.st_dev, info.st_ino};
  return true;
}

// The conflicts of `files` in list order: the first only, or every file
// whose outputs meet those of the files before it that are kept (a file with
// a conflict writes nothing, so a later file meets only the kept ones).
std::vector<RefusedFile> FindConflicts(const FileList& files, const ConversionOptions& conversion,
                                       const OutputOptions& options, bool all) {
  std::unordered_map<FileIdentity, int32_t, FileIdentityHash> inputs;  // -> index of the file
  for (int32_t i = 0; i < files.count(); ++i) {
    FileIdentity id{};
    if (IdentityOf(std::string(SourcePath(files.Entry(i))), id)) inputs.emplace(id, i);
  }

  OutputKeys keys;
  std::unordered_map<std::string, int32_t> writer;  // output key -> index of the file
  std::vector<RefusedFile> refused;
  for (int32_t i = 0; i < files.count(); ++i) {
    OutputConflict conflict;
    std::vector<std::string> outputKeys;
    for (const std::string& output : OutputPaths(files.Entry(i), conversion, options)) {
      FileIdentity id{};
      if (!inputs.empty() && IdentityOf(output, id)) {
        const auto input = inputs.find(id);
        if (input != inputs.end()) {
          conflict = {OutputConflict::Kind::kInputIsOutput, files.Entry(i), files.Entry(input->second), output};
          break;
        }
      }
      std::string key = keys.For(output);
      const auto seen = writer.find(key);
      if (seen != writer.end()) {
        const std::string& first = files.Entry(seen->second);
        conflict = first == files.Entry(i) ? OutputConflict{OutputConflict::Kind::kGivenTwice, first, {}, {}}
                                           : OutputConflict{OutputConflict::Kind::kSameOutput, first, files.Entry(i), output};
        break;
      }
      outputKeys.push_back(std::move(key));
    }
    if (!conflict.ok()) {
      refused.push_back({i, std::move(conflict)});
      if (!all) break;
      continue;
    }
    for (std::string& key : outputKeys) writer.emplace(std::move(key), i);
  }
  return refused;
}

}  // namespace

OutputConflict FindOutputConflict(const FileList& files, const ConversionOptions& conversion,
                                  const OutputOptions& options) {
  std::vector<RefusedFile> refused = FindConflicts(files, conversion, options, false);
  if (refused.empty()) return {};
  return std::move(refused.front().conflict);
}

std::vector<RefusedFile> FindOutputConflicts(const FileList& files, const ConversionOptions& conversion,
                                             const OutputOptions& options) {
  return FindConflicts(files, conversion, options, true);
}

}  // namespace pixolo::job
