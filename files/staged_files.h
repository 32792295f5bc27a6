// Writing buffers as files: staged in full beside their targets, then flushed
// to disk and put in place as one set. The outcome is a FileError code with
// the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_error.h"

namespace pixolo {

// The outcome of writing a file: kNone, or kCannotCreate with the file that
// failed and the system's reason (an errno value).
struct [[nodiscard]] WriteResult {
  FileError error = FileError::kNone;
  int systemError = 0;
  std::string path;  // the file as it was asked for, not the temporary

  bool ok() const { return error == FileError::kNone; }
};

// Files written in two steps, as one set. Stage writes a file's bytes in full
// to a temporary file in its target's folder; Commit later flushes every
// staged file to disk and puts it in place of its target, one after another
// in the order they were staged. The writing can so run ahead on one thread
// while another waits for the disk and keeps the files' order. The set is
// all or nothing: a failure at either step leaves every target as it was (an
// earlier file byte for byte, a new name absent), and temporaries that are
// not committed are removed, at the latest when the object goes.
//
// Where the file system allows, a temporary has no name until its commit
// (O_TMPFILE), so that a process ended by any signal leaves none behind;
// elsewhere it is a hidden ".pixolo-*.tmp" file beside the target.
class StagedFiles {
 public:
  StagedFiles() = default;
  StagedFiles(StagedFiles&& other) noexcept;
  StagedFiles& operator=(StagedFiles&& other) noexcept;
  ~StagedFiles() { Discard(); }

  // Writes `length` bytes of `buffer` for the file at `path`. A symbolic
  // link at `path` is replaced by the file, not followed: what it leads to
  // stays as it is. An existing target that is not a regular file or a link,
  // or that may not be written, is refused; a replaced file keeps its
  // permissions.
  WriteResult Stage(const std::string& path, const void* buffer, int32_t length);

  // Flushes the files staged so far to disk, all at once, so that a later
  // Commit (on this thread or another) has only to put them in place; no
  // target changes. Returns the first failure, which Commit returns again.
  WriteResult Flush();

  // Flushes the staged files and puts them in place, in order. Each earlier
  // file is kept aside under a hidden name (a second link, or renamed where
  // the file system has no links) until every target is replaced. At the
  // first failure the targets already replaced get their earlier files back
  // (or are removed when they were new), every temporary is removed, and
  // that file's failure is returned. Either way nothing is staged afterwards.
  WriteResult Commit();

  // Removes every staged temporary; no target is touched.
  void Discard();

 private:
  struct File {
    int descriptor;         // open until the file is flushed and has a name
    std::string temporary;  // its hidden name; empty while it has none
    std::string path;       // the target: the name the file was staged under
    bool placed = false;    // linked straight to its target by Commit
  };

  // Gives a file without a name one in its target's folder: the target's
  // own when `targetFree`, otherwise a hidden name. Closes its descriptor.
  // Returns 0 or the system's reason.
  static int Name(File& file, bool targetFree);
  // Closes the file and removes its temporary name, if any.
  static void Drop(File& file);

  std::vector<File> files_;
  std::size_t flushed_ = 0;   // the files_ flushed already, the first ones
  WriteResult flushFailure_;  // the first file that could not be flushed
};

// Writes `length` bytes of `buffer` as the file at `path`, replacing an
// existing file: staged and committed at once, so a failure leaves any
// earlier file of that name as it was.
WriteResult WriteWholeFile(const std::string& path, const void* buffer, int32_t length);

}  // namespace pixolo
