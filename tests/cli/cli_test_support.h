// What the end-to-end runs of pixolo-convert share: the fixture with its
// scratch folder, a run with standard error on a pseudo-terminal or a pipe,
// pictures that differ from each other, the columns a text takes, and the
// dots that GRAPHIC 6 pages and check bitmaps show.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/convert_program.h"
#include "tests/test_support.h"

namespace pixolo::test {

// What a test does while the program runs, each time more comes on its
// standard error: given the program's process id and all that came so far.
using WhileRunning = std::function<void(pid_t pid, const std::string& errSoFar)>;

// Runs the program in `folder` with `args` under `locale`, its standard
// error a pseudo-terminal `columns` wide, or a pipe when `terminal` is
// false, and its standard output a file. Returns the exit status and what
// came on standard error.
RunResult RunWithErrorsOn(const TempDir& folder, const std::vector<std::string>& args,
                          bool terminal, unsigned short columns = 80,
                          const Locale& locale = kCLocale, const WhileRunning& whileRunning = {});

class CliTest : public ::testing::Test {
 protected:
  void Picture(const std::string& name, int width = 16, int height = 8);
  void ExpectPageImage(const std::string& name);

  TempDir dir;
};

// Pictures that differ from each other, in size as well, so that the
// threads finish in another order than they started.
std::string PictureName(int n, const char* extension);
void VariedPictures(const TempDir& dir, int count);

// The columns a text takes on a terminal: the characters of three bytes in
// these tests are Japanese, two columns each.
int Columns(const std::string& text);

// The colour of each dot that GRAPHIC 6 page images show, the top display
// row first: interlaced the rows take turns between page 0 (even rows) and
// page 1, otherwise each line of page 0 shows twice. Each palette entry's
// 3-bit levels become level * 255 / 7, as in the check bitmap.
std::vector<Rgb> ShownByGraphic6Pages(const std::vector<std::vector<uint8_t>>& pages, int width,
                                      int rows);

// The check bitmap's dots, the top row first.
std::vector<Rgb> CheckBitmapDots(const std::vector<uint8_t>& bmp);

}  // namespace pixolo::test
