// The progress line of a batch on a terminal: how many files are done, the
// file being converted and the time left, drawn again in place as files
// finish.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/options.h"

namespace pixolo::cli {

// Whether a batch of `fileCount` files draws its progress on `descriptor`:
// never unless it is a terminal; with kAuto only for more than one file.
bool ProgressWanted(ProgressMode mode, int descriptor, std::size_t fileCount);

// `text` made safe to show on a terminal in at most `columns` columns:
// control characters and bytes that are not UTF-8 become '?', East Asian
// wide characters count two columns, and a text too long loses its
// beginning to "...".
std::string FitToColumns(const std::string& text, int columns);

// The time left as m:ss, or h:mm:ss from an hour on.
std::string FormatTimeLeft(std::chrono::seconds left);

class ProgressLine {
 public:
  // A line on `descriptor`, a terminal, for a batch of `total` files.
  ProgressLine(int descriptor, int32_t total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` files are finished and `current` is the one being converted.
  // Drawn at once the first time and after Clear, otherwise at most ten
  // times a second; in between only remembered.
  void Show(int32_t done, const std::string& current);

  // Erases the line, so that other text can be written; the next Show draws
  // it again.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;

  void Draw();
  void Write(const std::string& bytes) const;

  const int descriptor_;
  const int32_t total_;
  const Clock::time_point start_;
  Clock::time_point lastDraw_{};
  bool drawn_ = false;  // the line is on the terminal
  int32_t done_ = 0;
  std::string current_;
};

}  // namespace pixolo::cli
