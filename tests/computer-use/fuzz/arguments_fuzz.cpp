// Any bytes as a command-line value. As text (--text, --say): the decoded text is valid UTF-8,
// valid text passes unchanged, and each maximal ill-formed part becomes one U+FFFD, checked
// against a decoder written from the standard's table of well-formed byte sequences; the typable
// text is that text without the control characters other than tab and line breaks. As a number
// (--index, --window, a process id): read within its range exactly when it is a signed decimal
// numeral of a value in that range.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "apps/running.h"
#include "text/unicode.h"

namespace dorv {

// Stands in for the program's exit: nothing the checked functions do may fail a run.
void fail(const std::string&) { std::abort(); }

namespace {

void require(bool holds, const char* property, const std::string& value) {
  if (holds) return;
  std::fprintf(stderr, "%s fails for value of %zu bytes\n", property, value.size());
  std::abort();
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The standard's table 3-7 of well-formed sequences: the lead bytes, the length of their
// sequences and the range of the second byte (every later byte is 80..BF).
struct Lead {
  unsigned first, last;
  size_t length;
  unsigned low, high;
};
constexpr Lead leads[] = {
    {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The code points of the bytes, each maximal subpart of an ill-formed sequence as one U+FFFD:
// the longest start of a well-formed sequence, or one byte.
std::u32string decoded(const std::string& bytes) {
  std::u32string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned lead = static_cast<unsigned char>(bytes[i]);
    const Lead* row = nullptr;
    for (const Lead& l : leads)
      if (lead >= l.first && lead <= l.last) row = &l;
    if (!row) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t c = row->length == 1 ? lead : lead & (0x7F >> row->length);
    size_t taken = 1;
    for (; taken < row->length && i + taken < bytes.size(); ++taken) {
      const unsigned next = static_cast<unsigned char>(bytes[i + taken]);
      if (next < (taken == 1 ? row->low : 0x80) || next > (taken == 1 ? row->high : 0xBF)) break;
      c = (c << 6) | (next & 0x3F);
    }
    out += taken == row->length ? c : U'\uFFFD';
    i += taken;
  }
  return out;
}

bool control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

void checkText(const std::string& value) {
  std::string wellFormed, typable;
  for (char32_t c : decoded(value)) {
    wellFormed += utf8(c);
    if (!control(c) || c == U'\t' || c == U'\n' || c == U'\r') typable += utf8(c);
  }
  // Valid text decodes to itself, so this also holds it unchanged.
  require(text::wellFormed(value) == wellFormed, "ill-formed parts become one U+FFFD each", value);
  require(text::typable(value) == typable, "typable text keeps every character but controls", value);
  require(text::wellFormed(typable) == typable, "typable text is valid", value);
}

// The reference reading: a sign, then decimal digits only; none outside [min, max].
std::optional<int64_t> numeral(const std::string& value, int64_t min, int64_t max) {
  size_t at = value.empty() || (value[0] != '+' && value[0] != '-') ? 0 : 1;
  if (at == value.size()) return std::nullopt;
  __int128 magnitude = 0;
  for (size_t i = at; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return std::nullopt;
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > (static_cast<__int128>(1) << 64)) magnitude = static_cast<__int128>(1) << 64;  // out of any range
  }
  const __int128 number = at == 1 && value[0] == '-' ? -magnitude : magnitude;
  if (number < min || number > max) return std::nullopt;
  return static_cast<int64_t>(number);
}

void checkNumber(const std::string& value) {
  constexpr int64_t ranges[][2] = {
      {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
      {0, std::numeric_limits<uint32_t>::max()},
      {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
  };
  for (const auto& range : ranges)
    require(parseInteger(value, range[0], range[1]) == numeral(value, range[0], range[1]), "a numeral in range", value);
}

}  // namespace
}  // namespace dorv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  dorv::checkText(value);
  dorv::checkNumber(value);
  return 0;
}
