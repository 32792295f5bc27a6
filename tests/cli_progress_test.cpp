// The texts of the terminal converter's progress line.
#include <gtest/gtest.h>

#include <string>

#include "cli/progress.h"

namespace pixolo::cli {
namespace {

TEST(ProgressLineTest, NamesFitTheColumnsAndShowNoControlCharacters) {
  struct Case {
    std::string text;
    int columns;
    std::string shown;
  };
  // The ends of names are kept, and "..." takes three of the columns, so a double-width character
  // that would cross the limit is dropped whole: "ab写真c" in 6 columns keeps "真c" (3 columns), but
  // in 5 only "c". When the width is below three, just that many dots are shown.
  const Case cases[] = {
      {"cat.bmp", 7, "cat.bmp"},
      {"cat.bmp", 6, "...bmp"},
      {"pics/cat.bmp", 10, "...cat.bmp"},
      {"a\x1b[2J\tb\x7f", 20, "a?[2J?b?"},
      {"\xC2\x9B" "1m", 20, "?1m"},  // C1 control, escape's eight-bit form
      {"\xFF\xC0\xAF\xE3\x81", 20, "?????"},  // not UTF-8, overlong, cut short
      {"\xED\xA0\x80", 20, "???"},            // a surrogate
      {"写真.bmp", 8, "写真.bmp"},
      {"写真.bmp", 7, "....bmp"},
      {"写真x.bmp", 8, "...x.bmp"},
      {"ab写真c", 6, "...真c"},
      {"ab写真c", 5, "...c"},
      {"ab写真c", 2, ".."},
      {"ab写真c", 0, ""},
  };
  for (const Case& c : cases) {
    // The streamed name and width identify the failing case, since the cases share one loop.
    EXPECT_EQ(FitToColumns(c.text, c.columns), c.shown) << c.text << " in " << c.columns;
  }
}

TEST(ProgressLineTest, TimeLeftInMinutesAndHours) {
  using std::chrono::seconds;
  EXPECT_EQ(FormatTimeLeft(seconds(0)), "0:00");
  EXPECT_EQ(FormatTimeLeft(seconds(59)), "0:59");
  EXPECT_EQ(FormatTimeLeft(seconds(61)), "1:01");
  EXPECT_EQ(FormatTimeLeft(seconds(3599)), "59:59");
  // 3725 seconds is 1 hour, 2 minutes and 5 seconds; hours appear only from 3600 on, and minutes
  // are then padded to two digits.
  EXPECT_EQ(FormatTimeLeft(seconds(3725)), "1:02:05");
  // A negative time left shows as zero rather than with a sign.
  EXPECT_EQ(FormatTimeLeft(seconds(-5)), "0:00");
}

}  // namespace
}  // namespace pixolo::cli
