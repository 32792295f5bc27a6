// pixolo-convert --resize fit on each hostile picture, alone: the outcome
// the table gives, the same message beside the file's name, nothing else
// on standard error, and outputs only for a picture that is converted.
// (What each run costs is measured by the import_cost step.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/import/hostile_pictures.h"
#include "tests/support/convert_program.h"
#include "tests/test_support.h"

namespace pixolo::test {
namespace {

TEST(HostilePictureTest, EachEndsInItsOutcome) {
  for (const HostilePicture& picture : HostilePictures()) {
    SCOPED_TRACE(picture.name);
    TempDir dir;
    picture.write(dir.File(picture.name));
    const RunResult run = RunConvert(dir, {"--resize", "fit", picture.name});
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), picture.outcome);
    if (picture.converted()) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(NamesIn(dir.path()).size(), 3u);  // the picture and its two pages
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, picture.name + ": " + picture.outcome + "\n");
      EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{picture.name});
    }
  }
}

}  // namespace
}  // namespace pixolo::test
