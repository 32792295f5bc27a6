#include "text/quoted_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace pixolo {
namespace {

// Names a terminal shows as they are stay untouched; any other is quoted
// so that it fits on one line and every byte can be told, as GNU ls does.
TEST(QuotedFileName, QuotesOnlyWhatATerminalCannotShow) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"pic.bmp", "pic.bmp"},
      {"it's a pic.bmp", "it's a pic.bmp"},
      {"写真/猫.bmp", "写真/猫.bmp"},
      {"", ""},
      {"a\nb.bmp", "'a'$'\\n''b.bmp'"},
      {"\tpic", "$'\\t''pic'"},
      {"pic\r", "'pic'$'\\r'"},
      {"a\n\x1b[31m", "'a'$'\\n\\033''[31m'"},
      {"it's\n", "'it'\\''s'$'\\n'"},
      {"del\x7f", "'del'$'\\177'"},
      // Not UTF-8: a lone continuation byte, a cut sequence, an overlong
      // slash, a surrogate, and a C1 control (U+0085) written in UTF-8.
      {"caf\xe9.bmp", "'caf'$'\\351''.bmp'"},
      {"\x80", "$'\\200'"},
      {"\xe7\x8c", "$'\\347\\214'"},
      {"\xc0\xaf", "$'\\300\\257'"},
      {"\xed\xa0\x80", "$'\\355\\240\\200'"},
      {"a\xc2\x85z", "'a'$'\\302\\205''z'"},
      {"猫\n", "'猫'$'\\n'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotedFileName(c.name), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace pixolo
