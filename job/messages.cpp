#include "job/messages.h"

#include <cstring>

#include "text/quoted_file_name.h"
#include "i18n/translate.h"

namespace pixolo::job {

// Every text is written here in the program's own Japanese and leaves
// through Translate, which gives it in the user's language (i18n/translate.h).
using i18n::Translate;

std::string Message(BatchMessage message) {
  switch (message) {
    case BatchMessage::kFinished: return Translate("終了しました");
    case BatchMessage::kStopped: return Translate("停止しました");
    case BatchMessage::kNoFiles: return Translate("ファイルを指定して下さい");
    case BatchMessage::kTooManyFiles: return Translate("ファイルが多過ぎます");
  }
  return {};
}

std::string Message(FileError error) {
  switch (error) {
    case FileError::kNone: return {};
    case FileError::kNotFound: return Translate("ファイルが見つかりません");
    case FileError::kCannotOpen: return Translate("ファイルをオープンできません");
    case FileError::kNoMemory: return Translate("メモリを確保できませんでした");
    case FileError::kReadError: return Translate("読込エラー");
    case FileError::kCannotCreate: return Translate("ファイルを作成できませんでした");
  }
  return {};
}

std::string Message(const ConversionResult& result) {
  switch (result.error) {
    case LoadError::kNone: return {};
    case LoadError::kNotBmp: return Translate("ＢＭＰファイルを指定して下さい");
    case LoadError::kUnreadable: return Message(result.fileError);
    case LoadError::kWidthNotMultipleOf4: return Translate("横幅が４の倍数ではありません");
    case LoadError::kWidthOver512: return Translate("横幅が５１２を超えています");
    case LoadError::kHeightOver212: return Translate("縦幅が２１２を超えています");
    case LoadError::kHeightOver424: return Translate("縦幅が４２４を超えています");
    case LoadError::kTooSmall: return Translate("画像が小さすぎます");
    case LoadError::kUnsupportedFormat: return Translate("変換できないフォーマットです");
  }
  return {};
}

std::string Message(ImportError error, const std::string& detail) {
  switch (error) {
    case ImportError::kNone: return {};
    case ImportError::kUnreadable: return Translate("画像を読み込めません");
    case ImportError::kTooLarge: return Translate("画像が大きすぎます");
    case ImportError::kNoDecoder:
      // TRANSLATORS: %s is the name of a picture format: PNG, JPEG, GIF,
      // WebP, TIFF or BMP.
      return i18n::Format(Translate("%s 形式の画像を読むデコーダがインストールされていません"), {detail});
    case ImportError::kNotInstalled: return Translate("画像の読み込み機能がインストールされていません");
  }
  return {};
}

std::string Message(const FileReport& report) {
  if (report.import != ImportError::kNone) return Message(report.import, report.importDetail);
  if (!report.conversion.ok()) return Message(report.conversion);
  return Message(report.output.error);
}

std::string WriteFailureDetail(const FileReport& report) {
  if (report.import == ImportError::kNotInstalled) return report.importDetail;
  if (!report.conversion.ok() || report.output.ok() || report.output.path.empty()) return {};
  return QuotedFileName(report.output.path) + ": " + std::strerror(report.output.systemError);
}

namespace {

bool RefusedForItsName(const FileReport& report) {
  return report.import == ImportError::kNone && report.conversion.error == LoadError::kNotBmp;
}

}  // namespace

std::string ResizeHint(const FileReport& report) {
  if (!RefusedForItsName(report)) return {};
  return Translate("ほかの形式の画像は --resize fit か fill で読み込めます");
}

std::string ResizeHint(const FileReport& report, const std::string& option, const std::string& fit,
                       const std::string& fill) {
  if (!RefusedForItsName(report)) return {};
  // TRANSLATORS: %1$s is the dialog's resize option, %2$s and %3$s its
  // choices that scale the picture, as the dialog shows them (サイズ調整,
  // 収める and 埋める in your language).
  return i18n::Format(Translate("ほかの形式の画像は、%1$sを「%2$s」か「%3$s」にすると読み込めます"),
                      {option, fit, fill});
}

std::string Message(const OutputConflict& conflict) {
  using i18n::Format;
  switch (conflict.kind) {
    case OutputConflict::Kind::kNone: return {};
    case OutputConflict::Kind::kGivenTwice:
      return Format(Translate("'%s' is given twice"), {conflict.first});
    case OutputConflict::Kind::kSameOutput:
      // TRANSLATORS: two FILEs and the output both would write.
      return Format(Translate("'%1$s' and '%2$s' would both write '%3$s'"),
                    {conflict.first, conflict.second, conflict.output});
    case OutputConflict::Kind::kInputIsOutput:
      if (conflict.first == conflict.second) {
        // TRANSLATORS: a FILE one of whose outputs is the file itself.
        return Format(Translate("'%s' would write over itself"), {conflict.first});
      }
      // TRANSLATORS: %1$s is a FILE, %3$s the output it would write, which
      // is another FILE of the list, %2$s, under this or another name.
      return Format(Translate("'%1$s' would write '%3$s', which is the input '%2$s'"),
                    {conflict.first, conflict.second, conflict.output});
  }
  return {};
}

std::string Message(const BatchResult& result) {
  if (result.ok()) return Message(BatchMessage::kFinished);
  if (!result.keptGoing) return Message(result.failure);
  // The file count first, then how many of them failed, which chooses the
  // form.
  const char* text = i18n::TranslatePlural(
      // TRANSLATORS: %1$s is the number of files, %2$s how many of them
      // failed; the form follows the number that failed.
      "%1$s 個のファイルのうち %2$s 個が失敗しました", "%1$s 個のファイルのうち %2$s 個が失敗しました",
      static_cast<unsigned long>(result.failedCount));
  return i18n::Format(text, {std::to_string(result.fileCount), std::to_string(result.failedCount)});
}

}  // namespace pixolo::job
