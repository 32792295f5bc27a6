// Small fixtures shared by the tests: a converter ready to use, bitmaps built
// from a few numbers, a scratch folder that cleans up after itself, an
// allocator that records, and a child process to run a risky step in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/image_converter.h"
#include "files/file_error.h"
#include "files/scratch_pool.h"
#include "files/whole_file.h"

namespace pixolo {

// Failed expectations on these show the message the user would see.
void PrintTo(FileError error, std::ostream* out);
void PrintTo(const LoadResult& result, std::ostream* out);
void PrintTo(const WriteResult& result, std::ostream* out);

}  // namespace pixolo

namespace pixolo::test {

// A converter with the file list, settings and pool it reads, for test
// fixtures to inherit. The converter reads the settings at every stage, so a
// test may change them at any time.
struct ConverterFixture {
  FileList files;
  ConversionSettings settings;
  ScratchPool pool;
  std::unique_ptr<ImageConverter> converter =
      std::make_unique<ImageConverter>(files, settings, pool);
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The header fields of a 24-bit bitmap file, with the usual values.
struct BmpHeader {
  int32_t width = 8;
  int32_t height = 8;  // positive: rows stored bottom-up
  uint16_t bitsPerPixel = 24;
  uint32_t compression = 0;
  uint32_t infoHeaderSize = 40;
  // 0 means "right after the headers": 14 + infoHeaderSize.
  uint32_t dataOffset = 0;
};

// Builds a bitmap file. `pixel(x, y)` gives the colour of picture row y
// (0 = top) and column x; rows are stored bottom-up without padding beyond
// what a width that is a multiple of 4 needs (none). The pixel data is
// written for |height| rows of |width| pixels whatever the header says,
// clamped to at most 512 x 424.
std::vector<uint8_t> MakeBmp(const BmpHeader& header,
                             const std::function<Rgb(int x, int y)>& pixel);
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height,
                             const std::function<Rgb(int x, int y)>& pixel);

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// The names in `folder`, hidden ones (temporary files) included, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

// A block allocator for a ScratchPool that records what it is asked and
// given back, and can refuse sizes or act at each request (the reader asks
// for its block between taking the file's size and reading it).
class RecordingAllocator final : public BlockAllocator {
 public:
  std::vector<uint32_t> requests;  // every size asked for, in order
  std::vector<uint32_t> refuse;    // sizes to refuse
  std::function<void()> onAllocate;
  std::vector<void*> taken;  // the blocks handed out, in order
  std::vector<void*> freed;  // the blocks given back, in order

  void* Allocate(uint32_t byteCount) override;
  void Free(void* block) override;
};

// What a child process reported back: how it ended and the text it sent.
struct ChildOutcome {
  bool exitedNormally = false;
  int exitCode = -1;
  std::string text;
};

// Runs `body` in a forked child, so that limits, identities and alarms it
// takes on stay there and a step that would hang or crash ends only the
// child. The child's return value becomes its exit code; `reply`, filled by
// the child, is handed back to the parent.
ChildOutcome RunInChild(const std::function<int(std::string& reply)>& body);

uint32_t GetUint32(const std::vector<uint8_t>& bytes, std::size_t offset);
void PutUint32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value);

}  // namespace pixolo::test
