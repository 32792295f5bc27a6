#include "job/messages.h"

#include <cstring>
#include <initializer_list>

namespace pixolo::job {

namespace {

// Every text leaves through here: the one place where the Japanese text as
// written in this file would be swapped for a translation.
std::string Text(const char* source) { return source; }

// Puts the values into a text's numbered places "%1$s", "%2$s" ... (a
// translation may take them in another order); "%%" is a per cent sign.
std::string Fill(const std::string& text, std::initializer_list<std::string> values) {
  std::string filled;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 1 < text.size() && text[at + 1] == '%') {
      filled += '%';
      ++at;
      continue;
    }
    const std::size_t end = text[at] == '%' ? text.find("$s", at) : std::string::npos;
    if (end != std::string::npos && end > at + 1) {
      const std::string number = text.substr(at + 1, end - at - 1);
      if (number.find_first_not_of("0123456789") == std::string::npos) {
        const std::size_t n = std::stoul(number);
        if (n >= 1 && n <= values.size()) {
          filled += *(values.begin() + (n - 1));
          at = end + 1;
          continue;
        }
      }
    }
    filled += text[at];
  }
  return filled;
}

}  // namespace

std::string Message(BatchMessage message) {
  switch (message) {
    case BatchMessage::kFinished: return Text("終了しました");
    case BatchMessage::kStopped: return Text("停止しました");
    case BatchMessage::kNoFiles: return Text("ファイルを指定して下さい");
    case BatchMessage::kTooManyFiles: return Text("ファイルが多過ぎます");
  }
  return {};
}

std::string Message(FileError error) {
  switch (error) {
    case FileError::kNone: return {};
    case FileError::kNotFound: return Text("ファイルが見つかりません");
    case FileError::kCannotOpen: return Text("ファイルをオープンできません");
    case FileError::kNoMemory: return Text("メモリを確保できませんでした");
    case FileError::kReadError: return Text("読込エラー");
    case FileError::kCannotCreate: return Text("ファイルを作成できませんでした");
  }
  return {};
}

std::string Message(const LoadResult& result) {
  switch (result.error) {
    case LoadError::kNone: return {};
    case LoadError::kNotBmp: return Text("ＢＭＰファイルを指定して下さい");
    case LoadError::kUnreadable: return Message(result.fileError);
    case LoadError::kWidthNotMultipleOf4: return Text("横幅が４の倍数ではありません");
    case LoadError::kWidthOver512: return Text("横幅が５１２を超えています");
    case LoadError::kHeightOver212: return Text("縦幅が２１２を超えています");
    case LoadError::kHeightOver424: return Text("縦幅が４２４を超えています");
    case LoadError::kTooSmall: return Text("画像が小さすぎます");
    case LoadError::kUnsupportedFormat: return Text("変換できないフォーマットです");
  }
  return {};
}

std::string Message(ImportError error) {
  switch (error) {
    case ImportError::kNone: return {};
    case ImportError::kUnreadable: return Text("画像を読み込めません");
    case ImportError::kTooLarge: return Text("画像が大きすぎます");
  }
  return {};
}

std::string Message(const FileReport& report) {
  if (report.import != ImportError::kNone) return Message(report.import);
  if (!report.conversion.ok()) return Message(report.conversion);
  return Message(report.output.error);
}

std::string WriteFailureDetail(const FileReport& report) {
  if (!report.conversion.ok() || report.output.ok() || report.output.path.empty()) return {};
  return report.output.path + ": " + std::strerror(report.output.systemError);
}

std::string Message(const BatchResult& result) {
  if (result.ok()) return Message(BatchMessage::kFinished);
  if (!result.keptGoing) return Message(result.failure);
  // The file count first, then how many of them failed.
  return Fill(Text("%1$s 個のファイルのうち %2$s 個が失敗しました"),
              {std::to_string(result.fileCount), std::to_string(result.failedCount)});
}

}  // namespace pixolo::job
