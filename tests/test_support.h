// Small fixtures shared by the tests: a converter ready to use, bitmaps built
// from a few numbers (tests/support/bitmap_file.h), planes for running stages
// on their own (tests/support/stage_planes.h), a scratch folder that cleans
// up after itself (tests/support/scratch_files.h), an allocator that
// records, and a child process to run a risky step in.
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
#include "files/staged_files.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/scratch_files.h"
#include "tests/support/stage_planes.h"
#include "tests/support/write_output.h"

namespace pixolo {

// Failed expectations on these show the message the user would see.
void PrintTo(FileError error, std::ostream* out);
void PrintTo(const ConversionResult& result, std::ostream* out);
void PrintTo(const WriteResult& result, std::ostream* out);

}  // namespace pixolo

namespace pixolo::test {

// A converter with the entry, settings and pool of its next conversion, for
// test fixtures to inherit.
struct ConverterFixture {
  std::string entry;
  ConversionSettings settings;
  ScratchPool pool;
  std::unique_ptr<ImageConverter> converter = std::make_unique<ImageConverter>();

  // Converts `entry` with `settings`, reading it into `pool`.
  ConversionResult Convert() { return converter->Convert(entry, settings, pool); }
  // Converts the bitmap file in `bytes` with `settings`.
  ConversionResult Convert(const std::vector<uint8_t>& bytes, int32_t length = -1) {
    return converter->Convert(
        SourceFile{{}, bytes.data(), length < 0 ? static_cast<int32_t>(bytes.size()) : length},
        settings);
  }
};

// Write access to a converter's results, for the tests of the writers and
// the dialog, which set a conversion's result by hand.
struct ConverterPlanes {
  static IndexPlane& indexPlane(ImageConverter& c) { return c.indexPlane_; }
  static Palette& palette(ImageConverter& c) { return c.palette_; }
  static BitmapBuffer& previewBitmap(ImageConverter& c) { return c.previewBitmap_; }
  static BitmapBuffer& checkBitmap(ImageConverter& c) { return c.checkBitmap_; }
  static ConversionSettings& settings(ImageConverter& c) { return c.settings_; }
};

// A converter for the tests of the writers, which set its results by hand
// (ConverterPlanes), and a scratch folder for the files written for `base`.
struct WriterFixture : ConverterFixture {
  TempDir dir;
  std::string base = dir.File("cat");

  // Writes with `writer` at `at` what the converter holds, as a conversion
  // with the fixture's settings leaves it.
  WriteResult Write(const OutputWriter& writer, const std::string& at) {
    ConverterPlanes::settings(*converter) = settings;
    return WriteOutput(writer, *converter, at);
  }
};


// The vector levels this processor can run, the plain one first.
std::vector<VectorLevel> RunnableLevels();
// The names of the levels it cannot run ("AVX2"), "" when it runs them all.
// Tests that compare every level end with
//   if (const std::string missing = test::MissingLevels(); !missing.empty())
//     GTEST_SKIP() << ...;
// so that a level left out shows.
std::string MissingLevels();

// The names in `folder`, hidden ones (temporary files) included, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);
// Whether files without names (O_TMPFILE), which a killed process cannot
// leave behind, can be made in `folder`.
bool UnnamedFilesIn(const std::filesystem::path& folder);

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
