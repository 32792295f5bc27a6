#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "i18n/translate.h"
#include "text/utf8.h"

namespace pixolo::cli {

namespace {

constexpr int kDefaultColumns = 80;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr char kEraseToEnd[] = "\033[K";

// A character as it is shown: the bytes and the columns they take.
struct Shown {
  std::string bytes;
  int columns;
};

// East Asian wide and fullwidth characters, two columns each. The ranges are
// generous: a narrow character taken as wide only shortens the line.
bool IsWide(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kWide[] = {
      {0x1100, 0x115F},   {0x2329, 0x232A},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
      {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
      {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
      {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F000, 0x1FAFF}, {0x20000, 0x2FFFD},
      {0x30000, 0x3FFFD},
  };
  for (const Range& range : kWide) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

// Splits `text` into characters as they are shown. Control characters (C0,
// DEL, C1) and every byte that does not start a well-formed UTF-8 sequence
// show as '?'.
std::vector<Shown> Characters(const std::string& text) {
  std::vector<Shown> shown;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character c = Utf8CharacterAt(text, i);
    if (c.shown()) {
      shown.push_back({text.substr(i, c.length), IsWide(c.code) ? 2 : 1});
    } else {
      shown.push_back({"?", 1});
    }
    i += c.length;
  }
  return shown;
}

int Width(const std::vector<Shown>& shown) {
  int width = 0;
  for (const Shown& c : shown) width += c.columns;
  return width;
}

// The beginning of `text` that fits in `columns`, made safe as FitToColumns
// makes it; `width` is set to the columns it takes.
std::string Beginning(const std::string& text, int columns, int& width) {
  std::string kept;
  width = 0;
  for (const Shown& c : Characters(text)) {
    if (width + c.columns > columns) break;
    kept += c.bytes;
    width += c.columns;
  }
  return kept;
}

int TerminalColumns(int descriptor) {
  winsize size{};
  if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

}  // namespace

bool ProgressWanted(ProgressMode mode, int descriptor, std::size_t fileCount) {
  if (mode == ProgressMode::kNo || ::isatty(descriptor) != 1) return false;
  return mode == ProgressMode::kYes || fileCount > 1;
}

std::string FitToColumns(const std::string& text, int columns) {
  const std::vector<Shown> shown = Characters(text);
  std::string fitted;
  if (Width(shown) <= columns) {
    for (const Shown& c : shown) fitted += c.bytes;
    return fitted;
  }
  // Keep the end, the name of the file, behind "...".
  constexpr int kEllipsis = 3;
  if (columns < kEllipsis) return std::string(static_cast<std::size_t>(std::max(columns, 0)), '.');
  std::size_t first = shown.size();
  for (int room = columns - kEllipsis; first > 0 && shown[first - 1].columns <= room;) {
    room -= shown[--first].columns;
  }
  fitted = "...";
  for (std::size_t i = first; i < shown.size(); ++i) fitted += shown[i].bytes;
  return fitted;
}

std::string FormatTimeLeft(std::chrono::seconds left) {
  const long long total = left.count() < 0 ? 0 : left.count();
  const long long hours = total / 3600;
  const long long minutes = total / 60 % 60;
  const long long seconds = total % 60;
  const auto twoDigits = [](long long n) {
    return std::string(n < 10 ? "0" : "") + std::to_string(n);
  };
  if (hours > 0) return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
  return std::to_string(minutes) + ":" + twoDigits(seconds);
}

ProgressLine::ProgressLine(int descriptor, int32_t total)
    : descriptor_(descriptor), total_(total), start_(Clock::now()) {}

void ProgressLine::Show(int32_t done, const std::string& current) {
  done_ = done;
  current_ = current;
  if (!drawn_ || Clock::now() - lastDraw_ >= kRedrawInterval) Draw();
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  Write(std::string("\r") + kEraseToEnd);
  drawn_ = false;
}

void ProgressLine::Draw() {
  lastDraw_ = Clock::now();
  std::string head = std::to_string(done_) + "/" + std::to_string(total_) + "  ";
  if (done_ > 0) {
    // The mean time of the files so far, for each file still to come.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(lastDraw_ - start_);
    const auto left = elapsed * (total_ - done_) / done_;
    // TRANSLATORS: the progress line's time left, "1:05 left"; the line is
    // short, keep it so.
    head += i18n::Format(i18n::Translate("%s left"),
                         {FormatTimeLeft(std::chrono::duration_cast<std::chrono::seconds>(left))}) +
            "  ";
  }
  // The last column stays free: a terminal may wrap a line that fills it.
  const int columns = TerminalColumns(descriptor_) - 1;
  int width = 0;
  head = Beginning(head, columns, width);
  Write("\r" + head + FitToColumns(current_, columns - width) + kEraseToEnd);
  drawn_ = true;
}

void ProgressLine::Write(const std::string& bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // a terminal that takes nothing more: the line is only lost
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace pixolo::cli
