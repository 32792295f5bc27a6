// Reading a whole file into a pool block, and writing one buffer as a file.
// Both report their outcome as the message the user finally sees, "" on
// success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pixolo {

class ScratchPool;

namespace messages {
inline constexpr char kFileNotFound[] = "ファイルが見つかりません";
inline constexpr char kCannotOpen[] = "ファイルをオープンできません";
inline constexpr char kNoMemory[] = "メモリを確保できませんでした";
inline constexpr char kReadError[] = "読込エラー";
inline constexpr char kCannotCreate[] = "ファイルを作成できませんでした";
}  // namespace messages

struct ReadResult {
  std::string message;
  uint8_t* block = nullptr;  // in the pool; meaningless when message is not empty
  int32_t length = 0;        // the file's size in bytes
};

// Reads the file at `path` into one block of `pool` holding the file's bytes
// followed by `slack` zero bytes. Only regular files are read; a file of
// 2 GiB or more is refused with "メモリを確保できませんでした" before
// anything is allocated. The block stays in the pool whatever the outcome.
ReadResult ReadWholeFile(ScratchPool& pool, const std::string& path, int32_t slack);

// Files written in two steps. Stage writes a file's bytes in full to a
// temporary file beside its target; Commit later flushes every staged file
// to disk and renames it over its target, one after another in the order
// they were staged. The writing can so run ahead on one thread while another
// waits for the disk and keeps the files' order. A failure at either step
// leaves the target as it was; temporaries that are not committed are
// removed, at the latest when the object goes.
class StagedFiles {
 public:
  StagedFiles() = default;
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  ~StagedFiles() { Discard(); }

  // Writes `length` bytes of `buffer` for the file at `path`. A symbolic
  // link is followed to the file it names. An existing target that is not a
  // regular file or may not be written is refused; a replaced one keeps its
  // permissions. Returns "" or "ファイルを作成できませんでした".
  std::string Stage(const std::string& path, const void* buffer, int32_t length);

  // Flushes and puts the staged files in place, in order. At the first that
  // fails the remaining temporaries are removed and
  // "ファイルを作成できませんでした" is returned. Either way nothing is staged
  // afterwards.
  std::string Commit();

  // Removes every staged temporary; no target is touched.
  void Discard();

  // The files put in place by the last Commit.
  int32_t committed() const { return committed_; }

 private:
  struct File {
    int descriptor;  // open for writing until the file is flushed
    std::string temporary;
    std::string target;
  };
  std::vector<File> files_;
  int32_t committed_ = 0;
};

// Writes `length` bytes of `buffer` as the file at `path`, replacing an
// existing file: staged and committed at once, so a failure leaves any
// earlier file of that name as it was.
std::string WriteWholeFile(const std::string& path, const void* buffer, int32_t length);

}  // namespace pixolo
