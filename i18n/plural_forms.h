// The plural rule of a catalogue, from the Plural-Forms line of its header:
// "nplurals=2; plural=(n != 1);". The rule is a C expression of n.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pixolo::i18n {

class PluralForms {
 public:
  // Reads the rule from the value of a Plural-Forms header field. Nothing
  // when the field is malformed: nplurals missing or not 1 to 6, or the
  // expression not a complete, well-formed expression of n.
  static std::optional<PluralForms> Parse(std::string_view field);

  // The English and Germanic rule, used when a catalogue states none.
  static PluralForms Germanic();

  int count() const { return count_; }

  // The index of the form for n, 0 to count() - 1. A division by zero, or an
  // index past the forms, gives form 0.
  int Choose(unsigned long n) const;

 private:
  PluralForms(int count, std::string expression) : count_(count), expression_(std::move(expression)) {}

  int count_;
  std::string expression_;
};

}  // namespace pixolo::i18n
