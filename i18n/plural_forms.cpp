#include "i18n/plural_forms.h"

#include <cstddef>

namespace pixolo::i18n {

namespace {

// Evaluates a plural expression by recursive descent, with C's operators
// and precedence: ?:, ||, &&, == !=, < > <= >=, + -, * / %, unary !, and
// parentheses over n and decimal numbers. Every value is unsigned long, as
// in GNU gettext; both arms of ?: and && || are evaluated, which is safe as
// nothing has side effects.
class Evaluator {
 public:
  Evaluator(std::string_view text, unsigned long n) : text_(text), n_(n) {}

  // The value, or nothing when the text is not one well-formed expression.
  std::optional<unsigned long> Run() {
    const unsigned long value = Conditional();
    SkipBlanks();
    if (failed_ || position_ != text_.size()) return std::nullopt;
    return value;
  }

  bool dividedByZero() const { return dividedByZero_; }

 private:
  // Deep enough for any real rule, shallow enough for the stack.
  static constexpr int kMaxDepth = 64;

  void SkipBlanks() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t' ||
                                        text_[position_] == '\n' || text_[position_] == '\r')) {
      ++position_;
    }
  }

  bool Accept(std::string_view token) {
    SkipBlanks();
    if (text_.substr(position_, token.size()) != token) return false;
    position_ += token.size();
    return true;
  }

  unsigned long Fail() {
    failed_ = true;
    return 0;
  }

  unsigned long Conditional() {
    if (++depth_ > kMaxDepth) return Fail();
    const unsigned long condition = Or();
    unsigned long value = condition;
    if (!failed_ && Accept("?")) {
      const unsigned long whenTrue = Conditional();
      if (!Accept(":")) return Fail();
      const unsigned long whenFalse = Conditional();
      value = condition != 0 ? whenTrue : whenFalse;
    }
    --depth_;
    return value;
  }

  unsigned long Or() {
    unsigned long value = And();
    while (!failed_ && Accept("||")) {
      const unsigned long right = And();
      value = (value != 0 || right != 0) ? 1 : 0;
    }
    return value;
  }

  unsigned long And() {
    unsigned long value = Equality();
    while (!failed_ && Accept("&&")) {
      const unsigned long right = Equality();
      value = (value != 0 && right != 0) ? 1 : 0;
    }
    return value;
  }

  unsigned long Equality() {
    unsigned long value = Relation();
    while (!failed_) {
      if (Accept("==")) {
        value = value == Relation() ? 1 : 0;
      } else if (Accept("!=")) {
        value = value != Relation() ? 1 : 0;
      } else {
        break;
      }
    }
    return value;
  }

  unsigned long Relation() {
    unsigned long value = Sum();
    while (!failed_) {
      if (Accept("<=")) {
        value = value <= Sum() ? 1 : 0;
      } else if (Accept(">=")) {
        value = value >= Sum() ? 1 : 0;
      } else if (Accept("<")) {
        value = value < Sum() ? 1 : 0;
      } else if (Accept(">")) {
        value = value > Sum() ? 1 : 0;
      } else {
        break;
      }
    }
    return value;
  }

  unsigned long Sum() {
    unsigned long value = Product();
    while (!failed_) {
      if (Accept("+")) {
        value += Product();
      } else if (Accept("-")) {
        value -= Product();
      } else {
        break;
      }
    }
    return value;
  }

  unsigned long Product() {
    unsigned long value = Unary();
    while (!failed_) {
      const bool times = Accept("*");
      const bool divide = !times && Accept("/");
      const bool remainder = !times && !divide && Accept("%");
      if (!times && !divide && !remainder) break;
      const unsigned long right = Unary();
      if (times) {
        value *= right;
      } else if (right == 0) {
        dividedByZero_ = true;
        value = 0;
      } else {
        value = divide ? value / right : value % right;
      }
    }
    return value;
  }

  unsigned long Unary() {
    if (++depth_ > kMaxDepth) return Fail();
    unsigned long value;
    if (Accept("!")) {
      value = Unary() == 0 ? 1 : 0;
    } else {
      value = Primary();
    }
    --depth_;
    return value;
  }

  unsigned long Primary() {
    if (Accept("(")) {
      const unsigned long value = Conditional();
      if (!Accept(")")) return Fail();
      return value;
    }
    SkipBlanks();
    if (position_ < text_.size() && text_[position_] == 'n') {
      ++position_;
      return n_;
    }
    if (position_ >= text_.size() || text_[position_] < '0' || text_[position_] > '9') return Fail();
    unsigned long value = 0;
    while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
      value = value * 10 + static_cast<unsigned long>(text_[position_] - '0');
      ++position_;
    }
    return value;
  }

  std::string_view text_;
  unsigned long n_;
  std::size_t position_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  bool dividedByZero_ = false;
};

// The value of "name=" in a header field, up to its ';'.
std::optional<std::string_view> FieldPart(std::string_view field, std::string_view name) {
  std::size_t at = 0;
  while ((at = field.find(name, at)) != std::string_view::npos) {
    // A whole word: "plural=" must not match inside "nplurals=".
    if (at == 0 || field[at - 1] == ' ' || field[at - 1] == ';' || field[at - 1] == '\t') {
      std::size_t cursor = at + name.size();
      while (cursor < field.size() && field[cursor] == ' ') ++cursor;
      if (cursor < field.size() && field[cursor] == '=') {
        const std::size_t start = cursor + 1;
        const std::size_t end = field.find(';', start);
        return field.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      }
    }
    at += name.size();
  }
  return std::nullopt;
}

}  // namespace

std::optional<PluralForms> PluralForms::Parse(std::string_view field) {
  const std::optional<std::string_view> countText = FieldPart(field, "nplurals");
  const std::optional<std::string_view> expression = FieldPart(field, "plural");
  if (!countText || !expression) return std::nullopt;

  std::string_view digits = *countText;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  if (digits.size() != 1 || digits[0] < '1' || digits[0] > '6') return std::nullopt;

  if (!Evaluator(*expression, 1).Run()) return std::nullopt;
  return PluralForms(digits[0] - '0', std::string(*expression));
}

PluralForms PluralForms::Germanic() { return PluralForms(2, "n != 1"); }

int PluralForms::Choose(unsigned long n) const {
  Evaluator evaluator(expression_, n);
  const std::optional<unsigned long> index = evaluator.Run();
  if (!index || evaluator.dividedByZero() || *index >= static_cast<unsigned long>(count_)) return 0;
  return static_cast<int>(*index);
}

}  // namespace pixolo::i18n
