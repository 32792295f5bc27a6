// The one table of user-visible texts: every code of the lower layers and
// every outcome of a file or a batch, byte for byte.
#include "job/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace pixolo::job {
namespace {

TEST(Messages, EveryLoaderAndFileCodeHasItsText) {
  const struct {
    ConversionResult result;
    const char* text;
  } cases[] = {
      {LoadError::kNone, ""},
      {LoadError::kNotBmp, "ＢＭＰファイルを指定して下さい"},
      {FileError::kNotFound, "ファイルが見つかりません"},
      {FileError::kCannotOpen, "ファイルをオープンできません"},
      {FileError::kNoMemory, "メモリを確保できませんでした"},
      {FileError::kReadError, "読込エラー"},
      {LoadError::kWidthNotMultipleOf4, "横幅が４の倍数ではありません"},
      {LoadError::kWidthOver512, "横幅が５１２を超えています"},
      {LoadError::kHeightOver212, "縦幅が２１２を超えています"},
      {LoadError::kHeightOver424, "縦幅が４２４を超えています"},
      {LoadError::kTooSmall, "画像が小さすぎます"},
      {LoadError::kUnsupportedFormat, "変換できないフォーマットです"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Message(c.result), c.text);
    if (c.result.error == LoadError::kUnreadable) {
      EXPECT_EQ(Message(c.result.fileError), c.text);
    }
  }
  EXPECT_EQ(Message(FileError::kNone), "");
  EXPECT_EQ(Message(FileError::kCannotCreate), "ファイルを作成できませんでした");
  EXPECT_EQ(Message(ImportError::kNone), "");
  EXPECT_EQ(Message(ImportError::kUnreadable), "画像を読み込めません");
  EXPECT_EQ(Message(ImportError::kTooLarge), "画像が大きすぎます");
  EXPECT_EQ(Message(ImportError::kNoDecoder, "WebP"), "WebP 形式の画像を読むデコーダがインストールされていません");
  EXPECT_EQ(Message(ImportError::kNotInstalled), "画像の読み込み機能がインストールされていません");
}

TEST(Messages, BatchOutcomes) {
  EXPECT_EQ(Message(BatchMessage::kFinished), "終了しました");
  EXPECT_EQ(Message(BatchMessage::kStopped), "停止しました");
  EXPECT_EQ(Message(BatchMessage::kNoFiles), "ファイルを指定して下さい");
  EXPECT_EQ(Message(BatchMessage::kTooManyFiles), "ファイルが多過ぎます");
}

// A file's text is its refusal, else its output's failure, else nothing; a
// batch's is the text of the file that ended it, else "finished".
TEST(Messages, FileAndBatchReports) {
  FileReport report;
  EXPECT_EQ(Message(report), "");
  BatchResult batch;
  EXPECT_EQ(Message(batch), "終了しました");

  report.output = {FileError::kCannotCreate, 21, "x.S61"};
  EXPECT_EQ(Message(report), "ファイルを作成できませんでした");
  report.conversion = LoadError::kTooSmall;
  EXPECT_EQ(Message(report), "画像が小さすぎます");

  batch.failedIndex = 3;
  batch.failure = report;
  batch.fileCount = 12;
  batch.failedCount = 2;
  EXPECT_EQ(Message(batch), "画像が小さすぎます");
  // A batch that kept going counts its failures.
  batch.keptGoing = true;
  EXPECT_EQ(Message(batch), "12 個のファイルのうち 2 個が失敗しました");
}

// A write failure's detail is the output's path and the system's reason,
// and a missing import's the module's; there is none for a refused source
// or a file that was written.
TEST(Messages, WriteFailureDetail) {
  FileReport report;
  EXPECT_EQ(WriteFailureDetail(report), "");
  report.output = {FileError::kCannotCreate, EISDIR, "out/x.S61"};
  EXPECT_EQ(WriteFailureDetail(report), "out/x.S61: Is a directory");
  report.output.systemError = ENOSPC;
  EXPECT_EQ(WriteFailureDetail(report), "out/x.S61: No space left on device");
  report.conversion = LoadError::kTooSmall;
  EXPECT_EQ(WriteFailureDetail(report), "");

  // The decoding module that could not be loaded, and why.
  FileReport notInstalled;
  notInstalled.import = ImportError::kNotInstalled;
  notInstalled.importDetail = "/opt/lib/pixolo/libpixolo-import.so: invalid ELF header";
  EXPECT_EQ(WriteFailureDetail(notInstalled), notInstalled.importDetail);
  notInstalled.import = ImportError::kNoDecoder;
  notInstalled.importDetail = "WebP";
  EXPECT_EQ(WriteFailureDetail(notInstalled), "");
}

}  // namespace
}  // namespace pixolo::job
