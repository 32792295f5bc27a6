#include "files/quoted_file_name.h"

#include <cstddef>
#include <cstdint>

namespace pixolo {

namespace {

// The length of the valid UTF-8 sequence at `i` that is not a control
// character (C0, DEL or C1), or 0 for a byte that must be escaped.
std::size_t ShownSequenceLength(std::string_view name, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(name[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x20 || lead == 0x7F) return 0;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > name.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates, code points beyond Unicode, and the C1
  // controls are escaped byte by byte.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
      (code >= 0x80 && code <= 0x9F)) {
    return 0;
  }
  return length;
}

void AppendEscape(std::string& out, uint8_t byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  out += '\\';
  out += static_cast<char>('0' + ((byte >> 6) & 7));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string QuotedFileName(std::string_view name) {
  bool plain = true;
  for (std::size_t i = 0; i < name.size() && plain;) {
    const std::size_t length = ShownSequenceLength(name, i);
    plain = length > 0;
    i += length;
  }
  if (plain) return std::string(name);

  // Runs of shown characters go between single quotes, runs of escaped
  // bytes between $' and '; a single quote is written '\''.
  enum class Run { kNone, kQuoted, kEscaped };
  Run run = Run::kNone;
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = ShownSequenceLength(name, i);
    if (length > 0) {
      if (run == Run::kEscaped) out += '\'';
      if (run != Run::kQuoted) out += '\'';
      run = Run::kQuoted;
      if (name[i] == '\'') {
        out += "'\\''";
      } else {
        out.append(name, i, length);
      }
      i += length;
    } else {
      if (run == Run::kQuoted) out += '\'';
      if (run != Run::kEscaped) out += "$'";
      run = Run::kEscaped;
      AppendEscape(out, static_cast<uint8_t>(name[i]));
      ++i;
    }
  }
  if (run != Run::kNone) out += '\'';
  return out;
}

}  // namespace pixolo
