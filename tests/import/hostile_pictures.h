// Picture files that once made the import run away in time or memory, or
// that it refused wrongly: each made by a small generator, the large ones
// as sparse files, never kept in the repository. Shared by the tests of the
// outcomes and the step that measures what each run costs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pixolo::test {

// The outcome line of a run that converted every file, in the C locale.
inline constexpr char kConvertedOutcome[] = "終了しました";

struct HostilePicture {
  std::string name;  // the file's name; its extension is what the file claims to be
  std::function<void(const std::string& path)> write;
  // The outcome line of `pixolo-convert --resize fit` on the file alone in
  // the C locale: the message that refuses it, or "終了しました" when it is
  // converted.
  std::string outcome;

  bool converted() const { return outcome == kConvertedOutcome; }
};

std::vector<HostilePicture> HostilePictures();

// A legal decompression bomb: a one-colour 7,000 x 7,000 PNG with alpha
// (about 190 KB) that decodes to nearly the whole of the import's memory.
// Several of them converted at once must share that memory.
HostilePicture PngBomb();

}  // namespace pixolo::test
