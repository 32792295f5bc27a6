// Imports on a batch's worker threads. Qt takes the first thread that uses
// it for its main thread and moves its image readers there; they stay until
// the process exits and are removed then. A worker must so never be the
// first: its thread data is gone by the exit, and removing the readers
// would use freed memory.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QThread>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "job/batch.h"
#include "tests/import/picture_fixtures.h"
#include "tests/test_support.h"

namespace pixolo::job {
namespace {

TEST(ImportThreads, ImageReadersBelongToTheThreadThatRunsTheBatch) {
  const QString jpegPlugin =
      QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/imageformats/libqjpeg.so";
  if (!QFileInfo::exists(jpegPlugin)) GTEST_SKIP() << "no JPEG reader plugin at " << jpegPlugin.toStdString();

  // The batch runs in a fresh run of this program, where nothing used Qt
  // before it; the pictures are written by a child, whose Qt writers are
  // not this process's.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempDir dir;
  const std::vector<std::pair<std::string, const char*>> pictures = {
      {"a.jpg", "jpeg"}, {"b.png", "png"}, {"c.jpg", "jpeg"}, {"d.tif", "tiff"}, {"e.webp", "webp"}};
  const test::ChildOutcome written = test::RunInChild([&](std::string&) {
    const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 60, 210), qRgb(240, 240, 240)};
    const QImage picture = test::QuadrantPicture(64, 48, colours, QImage::Format_RGB32);
    for (const auto& [name, format] : pictures) {
      test::WriteBytes(dir.File(name), test::EncodeWithQt(picture, format));
    }
    return 0;
  });
  ASSERT_TRUE(written.exitedNormally && written.exitCode == 0);
  std::vector<std::string> names;
  for (const auto& picture : pictures) names.push_back(dir.File(picture.first));

  EXPECT_EXIT(
      {
        FileList files;
        files.Assign(names);
        BatchOptions options;
        options.conversion.resize = ResizeMode::kFit;
        options.jobs = 2;
        if (!RunBatch(files, options, [](int32_t, const FileReport&) {}).ok()) std::exit(2);
        QPluginLoader reader(jpegPlugin);
        if (!reader.isLoaded()) std::exit(3);
        std::exit(reader.instance()->thread() == QThread::currentThread() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pixolo::job
