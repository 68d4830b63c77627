/*
 * Implements the UTF-8 text helpers by decoding each argument into an ICU UnicodeString, working
 * on its code points or grapheme boundaries, and encoding the result back with toUTF8String.
 * Decoding with fromUTF8 replaces ill-formed bytes with U+FFFD, so every function works on
 * well-formed text. Grapheme work uses a root-locale character break iterator, created anew on
 * each call.
 */
#include "text/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace dorv::text {
namespace {

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

std::string wellFormed(const std::string& s) { return toUtf8(icu::UnicodeString::fromUTF8(s)); }

std::string typable(const std::string& s) {
  icu::UnicodeString in = icu::UnicodeString::fromUTF8(s);
  icu::UnicodeString out;
  // moveIndex32 steps over a whole surrogate pair, so char32At always reads a complete code point.
  for (int32_t i = 0; i < in.length(); i = in.moveIndex32(i, 1)) {
    const UChar32 c = in.char32At(i);
    // Tab, line feed and carriage return are themselves control characters, so they must be kept
    // explicitly.
    if (u_charType(c) != U_CONTROL_CHAR || c == u'\t' || c == u'\n' || c == u'\r') out.append(c);
  }
  return toUtf8(out);
}

std::string lowercase(const std::string& s) {
  return toUtf8(icu::UnicodeString::fromUTF8(s).toLower(icu::Locale::getRoot()));
}

bool canonicallyEqual(const std::string& a, const std::string& b) {
  // Equal bytes skip normalisation. On any ICU failure, strings whose bytes differ count as
  // unequal.
  if (a == b) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return false;
  icu::UnicodeString na = nfd->normalize(icu::UnicodeString::fromUTF8(a), status);
  icu::UnicodeString nb = nfd->normalize(icu::UnicodeString::fromUTF8(b), status);
  // Both sides are decomposed: U+00E9 and "e" followed by U+0301 both become e plus U+0301, so
  // they compare equal.
  return U_SUCCESS(status) && na == nb;
}

std::vector<std::string> graphemes(const std::string& s) {
  std::vector<std::string> out;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return out;
  it->setText(u);
  int32_t start = it->first();
  // Each pair of consecutive boundaries is one cluster. An empty string has only its first
  // boundary and gives no clusters.
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
    out.push_back(toUtf8(u.tempSubStringBetween(start, end)));
  return out;
}

std::string prefix(const std::string& s, size_t n) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator the argument is returned as given.
  if (U_FAILURE(status)) return s;
  it->setText(u);
  int32_t end = it->first();
  for (size_t i = 0; i < n; ++i) {
    int32_t next = it->next();
    // With fewer than n clusters the original bytes come back whole, for example prefix("ab", 5)
    // gives "ab".
    if (next == icu::BreakIterator::DONE) return s;
    end = next;
  }
  return toUtf8(u.tempSubStringBetween(0, end));
}

std::string trimmed(const std::string& s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  int32_t start = 0;
  int32_t end = u.length();
  while (start < end && u_isUWhiteSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
  // The end walks back by code point and stops at start, so a string of only white space trims to
  // empty.
  while (end > start) {
    int32_t before = u.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(u.char32At(before))) break;
    end = before;
  }
  return toUtf8(u.tempSubStringBetween(start, end));
}

bool beginsWithNumber(std::string_view s) {
  int32_t i = 0;
  UChar32 c = -1;
  // U8_NEXT decodes only the first code point and makes c negative on an ill-formed sequence. A
  // leading stray byte or empty input therefore gives false.
  if (!s.empty()) U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
  // The N mask covers decimal digits, letter numbers and other numbers, such as '7', U+216B and
  // U+00BD.
  return c >= 0 && (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

std::u16string utf16(const std::string& s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  // getBuffer gives the code units without a terminator, so the length is passed explicitly.
  return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<size_t>(u.length()));
}

}  // namespace dorv::text
