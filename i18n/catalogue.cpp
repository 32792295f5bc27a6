#include "i18n/catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pixolo::i18n {

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kSwappedMagic = 0xde120495;
// magic, revision, count, original table, translation table, hash size,
// hash table.
constexpr std::size_t kHeaderSize = 28;
// Far above any catalogue of this program; keeps a stray huge file out.
constexpr long kMaxFileSize = 16L * 1024 * 1024;
// Separates a context from its msgid in the key of the original text.
constexpr char kContextSeparator = '\x04';

class Reader {
 public:
  Reader(const std::vector<char>& bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

  // The 32-bit word at `offset`, which the caller has checked lies inside.
  uint32_t Word(std::size_t offset) const {
    uint32_t value;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    if (swapped_) {
      value = ((value & 0xff) << 24) | ((value & 0xff00) << 8) | ((value >> 8) & 0xff00) | (value >> 24);
    }
    return value;
  }

 private:
  const std::vector<char>& bytes_;
  bool swapped_;
};

// The text of `length` bytes at `offset` with its closing NUL, when it lies
// inside the bytes.
bool TextInside(const std::vector<char>& bytes, uint32_t offset, uint32_t length) {
  const uint64_t end = uint64_t{offset} + length;  // the NUL's position
  return end < bytes.size() && bytes[end] == '\0';
}

// The original text at an offset, up to its first NUL.
std::string_view OriginalAt(const std::vector<char>& bytes, uint32_t offset) {
  return std::string_view(bytes.data() + offset);
}

std::string_view HeaderField(std::string_view header, std::string_view name) {
  std::size_t at = 0;
  while (at < header.size()) {
    const std::size_t end = std::min(header.find('\n', at), header.size());
    const std::string_view line = header.substr(at, end - at);
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
      return line.substr(name.size() + 1);
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

Catalogue::Catalogue(std::vector<char> bytes, std::vector<Entry> entries)
    : bytes_(std::move(bytes)), entries_(std::move(entries)) {}

std::optional<Catalogue> Catalogue::Parse(std::vector<char> bytes) {
  if (bytes.size() < kHeaderSize || bytes.size() > static_cast<std::size_t>(kMaxFileSize)) {
    return std::nullopt;
  }
  uint32_t magic;
  std::memcpy(&magic, bytes.data(), sizeof magic);
  if (magic != kMagic && magic != kSwappedMagic) return std::nullopt;
  const Reader reader(bytes, magic == kSwappedMagic);

  // Major revision 0 is the only one there is; minor revisions add tables
  // this program does not need.
  if ((reader.Word(4) >> 16) != 0) return std::nullopt;
  const uint32_t count = reader.Word(8);
  const uint32_t originals = reader.Word(12);
  const uint32_t translations = reader.Word(16);
  for (const uint32_t table : {originals, translations}) {
    if (uint64_t{table} + uint64_t{count} * 8 > bytes.size()) return std::nullopt;
  }

  std::vector<Entry> entries;
  entries.reserve(count);
  std::string_view previous;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t originalLength = reader.Word(originals + 8 * std::size_t{i});
    const uint32_t originalOffset = reader.Word(originals + 8 * std::size_t{i} + 4);
    const uint32_t translationLength = reader.Word(translations + 8 * std::size_t{i});
    const uint32_t translationOffset = reader.Word(translations + 8 * std::size_t{i} + 4);
    if (!TextInside(bytes, originalOffset, originalLength) ||
        !TextInside(bytes, translationOffset, translationLength)) {
      return std::nullopt;
    }
    const std::string_view original = OriginalAt(bytes, originalOffset);
    if (i > 0 && !(previous < original)) return std::nullopt;
    previous = original;
    entries.push_back({originalOffset, translationOffset, translationLength});
  }

  Catalogue catalogue(std::move(bytes), std::move(entries));
  if (const Entry* header = catalogue.Lookup("")) {
    const std::string_view text(catalogue.bytes_.data() + header->translation, header->translationLength);
    if (const std::string_view field = HeaderField(text, "Plural-Forms"); !field.empty()) {
      if (std::optional<PluralForms> forms = PluralForms::Parse(field)) catalogue.pluralForms_ = *forms;
    }
  }
  return catalogue;
}

std::optional<Catalogue> Catalogue::Load(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::vector<char> bytes;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    if (bytes.size() + got > static_cast<std::size_t>(kMaxFileSize)) return std::nullopt;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  if (std::ferror(file.get())) return std::nullopt;
  return Parse(std::move(bytes));
}

const Catalogue::Entry* Catalogue::Lookup(std::string_view key) const {
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                      [this](const Entry& entry, std::string_view wanted) {
                                        return OriginalAt(bytes_, entry.original) < wanted;
                                      });
  if (found == entries_.end() || OriginalAt(bytes_, found->original) != key) return nullptr;
  return &*found;
}

const char* Catalogue::Find(std::string_view msgid) const {
  // The empty msgid is the header, never a text of the program.
  if (msgid.empty()) return nullptr;
  const Entry* entry = Lookup(msgid);
  if (entry == nullptr || entry->translationLength == 0) return nullptr;
  return bytes_.data() + entry->translation;
}

const char* Catalogue::Find(std::string_view context, std::string_view msgid) const {
  std::string key;
  key.reserve(context.size() + 1 + msgid.size());
  key.append(context).append(1, kContextSeparator).append(msgid);
  const Entry* entry = Lookup(key);
  if (entry == nullptr || entry->translationLength == 0) return nullptr;
  return bytes_.data() + entry->translation;
}

const char* Catalogue::FindPlural(std::string_view msgid, unsigned long n) const {
  if (msgid.empty()) return nullptr;
  const Entry* entry = Lookup(msgid);
  if (entry == nullptr || entry->translationLength == 0) return nullptr;
  // The forms, NUL-separated, inside the translation's length.
  const std::string_view forms(bytes_.data() + entry->translation, entry->translationLength);
  int index = pluralForms_.Choose(n);
  std::size_t start = 0;
  while (index > 0) {
    const std::size_t nul = forms.find('\0', start);
    if (nul == std::string_view::npos) return nullptr;
    start = nul + 1;
    --index;
  }
  if (start >= forms.size() || forms[start] == '\0') return nullptr;
  return forms.data() + start;
}

std::size_t Catalogue::size() const {
  const bool hasHeader = !entries_.empty() && OriginalAt(bytes_, entries_.front().original).empty();
  return entries_.size() - (hasHeader ? 1 : 0);
}

}  // namespace pixolo::i18n
