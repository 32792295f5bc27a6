#include "cli/output_check.h"

#include <cstddef>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "i18n/translate.h"
#include "job/output_paths.h"

namespace pixolo::cli {

namespace fs = std::filesystem;

using i18n::Format;
using i18n::Translate;

namespace {

std::string CheckOutputDir(const std::string& folder) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found) {
    return Format(Translate("option '--output-dir': '%s' does not exist"), {folder});
  }
  if (error) {
    // TRANSLATORS: %2$s is the system's reason.
    return Format(Translate("option '--output-dir': '%1$s' cannot be looked at: %2$s"),
                  {folder, error.message()});
  }
  if (!fs::is_directory(status)) {
    return Format(Translate("option '--output-dir': '%s' is not a folder"), {folder});
  }
  return {};
}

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

}  // namespace

std::string CheckOutputs(const std::vector<std::string>& files, const BatchOptions& options) {
  if (!options.outputDir.empty()) {
    const std::string problem = CheckOutputDir(options.outputDir);
    if (!problem.empty()) return problem;
  }
  OutputKeys keys;
  std::unordered_map<std::string, std::size_t> writer;  // output key -> index of the file
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const std::string& output : job::OutputPaths(files[i], options.settings, options)) {
      const auto [seen, added] = writer.emplace(keys.For(output), i);
      if (added) continue;
      const std::string& first = files[seen->second];
      if (first == files[i]) return Format(Translate("'%s' is given twice"), {first});
      // TRANSLATORS: two FILEs and the output both would write.
      return Format(Translate("'%1$s' and '%2$s' would both write '%3$s'"), {first, files[i], output});
    }
  }
  return {};
}

}  // namespace pixolo::cli
