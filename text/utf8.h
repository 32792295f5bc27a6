// Reading UTF-8 as a terminal shows it: one character at a time, with what
// cannot be shown as it is told apart.
#pragma once

#include <cstddef>
#include <string_view>

namespace pixolo {

// One character of a text.
struct Utf8Character {
  // The bytes it takes: 1 for a byte that does not begin a well-formed
  // sequence (a stray continuation byte, an overlong form, a surrogate, a
  // value past Unicode, a sequence cut short), which stands on its own.
  std::size_t length = 0;
  char32_t code = 0;       // the character; meaningless when not wellFormed
  bool wellFormed = false;
  // A control character (C0, DEL or C1), which a terminal would act on.
  bool control = false;

  // Shown as it is: well-formed and no control.
  bool shown() const { return wellFormed && !control; }
};

// The character that begins at byte `i` of `text` (i < text.size()).
Utf8Character Utf8CharacterAt(std::string_view text, std::size_t i);

}  // namespace pixolo
