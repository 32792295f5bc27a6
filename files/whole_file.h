// Reading a whole file into a pool block, and writing one buffer as a file.
// Both report their outcome as the message the user finally sees, "" on
// success.
#pragma once

#include <cstdint>
#include <string>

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

// Writes `length` bytes of `buffer` as the file at `path`, replacing an
// existing file. The bytes go to a temporary file beside the target that is
// renamed over it only once everything is written and flushed, so a failure
// leaves any earlier file of that name as it was.
std::string WriteWholeFile(const std::string& path, const void* buffer, int32_t length);

}  // namespace pixolo
