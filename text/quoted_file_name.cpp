#include "text/quoted_file_name.h"

#include <cstddef>
#include <cstdint>

#include "text/utf8.h"

namespace pixolo {

namespace {

// The length of the character at `i` when it is shown as it is, or 0 for a
// byte that must be escaped: controls and bytes of malformed sequences.
std::size_t ShownSequenceLength(std::string_view name, std::size_t i) {
  const Utf8Character c = Utf8CharacterAt(name, i);
  return c.shown() ? c.length : 0;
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
