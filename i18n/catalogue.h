// One compiled GNU message catalogue, a .mo file as msgfmt writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/plural_forms.h"

namespace pixolo::i18n {

class Catalogue {
 public:
  // Reads a catalogue from the bytes of a .mo file of either byte order.
  // Nothing when the bytes are not a whole, well-formed catalogue: a wrong
  // magic number or major revision, a table or text that does not lie
  // wholly inside the bytes or lacks its closing NUL, or original texts that
  // are not in the sorted order msgfmt writes them in (which the lookup
  // relies on). A broken file is refused as a whole; nothing of it is used.
  static std::optional<Catalogue> Parse(std::vector<char> bytes);

  // Reads the .mo file at `path`. Nothing when it cannot be read, is larger
  // than a catalogue can sensibly be, or Parse refuses it.
  static std::optional<Catalogue> Load(const std::string& path);

  // The translation of `msgid`, or nullptr when the catalogue has none. The
  // text lives as long as the catalogue, moves included.
  const char* Find(std::string_view msgid) const;
  // The same for a text marked with a context (msgctxt).
  const char* Find(std::string_view context, std::string_view msgid) const;
  // The translation of the plural entry `msgid` for the number n, by the
  // catalogue's plural rule; nullptr when there is none.
  const char* FindPlural(std::string_view msgid, unsigned long n) const;

  // The number of translated entries, the header not counted.
  std::size_t size() const;

 private:
  struct Entry {
    // Offsets into bytes_. The original is compared up to its first NUL
    // (a plural entry holds msgid NUL msgid_plural); the translation spans
    // all its forms, NUL-separated.
    uint32_t original;
    uint32_t translation;
    uint32_t translationLength;
  };

  Catalogue(std::vector<char> bytes, std::vector<Entry> entries);
  const Entry* Lookup(std::string_view key) const;

  std::vector<char> bytes_;
  std::vector<Entry> entries_;  // sorted by original, as in the file
  PluralForms pluralForms_ = PluralForms::Germanic();
};

}  // namespace pixolo::i18n
