#include "cli/output_check.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "text/quoted_file_name.h"
#include "i18n/translate.h"
#include "job/messages.h"
#include "job/output_check.h"

namespace pixolo::cli {

namespace fs = std::filesystem;

using i18n::Format;
using i18n::Translate;

namespace {

std::string CheckOutputDir(const std::string& path) {
  const std::string folder = QuotedFileName(path);
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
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

// The conflict's message with its file names quoted.
std::string QuotedMessage(job::OutputConflict conflict) {
  for (std::string* name : {&conflict.first, &conflict.second, &conflict.output}) {
    *name = QuotedFileName(*name);
  }
  return job::Message(conflict);
}

}  // namespace

std::string CheckOutputs(const job::FileList& files, const BatchOptions& options) {
  if (!options.output.outputDir.empty()) {
    const std::string problem = CheckOutputDir(options.output.outputDir);
    if (!problem.empty()) return problem;
  }
  if (options.keepGoing) return {};
  return QuotedMessage(job::FindOutputConflict(files, options.conversion, options.output));
}

KeptFiles LeaveOutConflicts(const job::FileList& files, const BatchOptions& options) {
  KeptFiles kept;
  // Without -k a conflict has already refused the whole run.
  std::vector<job::RefusedFile> refused;
  if (options.keepGoing) refused = job::FindOutputConflicts(files, options.conversion, options.output);
  std::vector<std::string> paths;
  std::size_t next = 0;
  for (int32_t i = 0; i < files.count(); ++i) {
    if (next < refused.size() && refused[next].index == i) {
      kept.refused.push_back({i, QuotedMessage(std::move(refused[next].conflict))});
      ++next;
      continue;
    }
    paths.push_back(files.Entry(i));
    kept.listIndex.push_back(i);
  }
  kept.files.Assign(std::move(paths));
  return kept;
}

}  // namespace pixolo::cli
