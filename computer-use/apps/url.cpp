#include "apps/url.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "text/unicode.h"

namespace dorv {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexDigit(char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool isSchemeCharacter(char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; }

// Browsers take other scripts as they are, as in an internationalised address.
bool hasOnlyURLCharacters(std::string_view s) {
  constexpr std::string_view excluded = " \"<>\\^`{|}";
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F || excluded.find(static_cast<char>(c)) != std::string_view::npos) return false;
  return true;
}

// Well-formed UTF-8 without NUL, which would end the text early wherever the URL is handed on.
bool isText(std::string_view s) {
  const auto length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s.data(), i, length, c);
    if (c <= 0) return false;
  }
  return true;
}

// The text that a component's %-escapes stand for; none when a % begins no escape of two hex
// digits or the result is no text.
std::optional<std::string> decoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size() || !isHexDigit(s[i + 1]) || !isHexDigit(s[i + 2])) return std::nullopt;
    out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
    i += 2;
  }
  if (!isText(out)) return std::nullopt;
  return out;
}

// Four decimal numbers up to 255, without leading zeros, between dots.
bool isIPv4(std::string_view s) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (!s.starts_with('.')) return false;
      s.remove_prefix(1);
    }
    size_t digits = 0;
    int value = 0;
    while (digits < s.size() && digits < 3 && isDigit(s[digits])) value = value * 10 + (s[digits++] - '0');
    if (digits == 0 || value > 255 || (digits > 1 && s[0] == '0')) return false;
    s.remove_prefix(digits);
  }
  return s.empty();
}

// Eight groups of one to four hex digits between colons, fewer when one "::" stands for the
// rest, the last two possibly written as an IPv4 address.
bool isIPv6(std::string_view s) {
  int groups = 0;
  bool compressed = s.starts_with("::");
  if (compressed) s.remove_prefix(2);
  while (!s.empty()) {
    size_t digits = 0;
    while (digits < s.size() && isHexDigit(s[digits])) ++digits;
    if (digits < s.size() && s[digits] == '.') return (compressed ? groups <= 5 : groups == 6) && isIPv4(s);
    if (digits == 0 || digits > 4) return false;
    ++groups;
    s.remove_prefix(digits);
    if (s.empty()) break;
    if (s[0] != ':' || s.size() == 1) return false;
    s.remove_prefix(1);
    if (s.starts_with(':')) {
      if (compressed) return false;
      compressed = true;
      s.remove_prefix(1);
    }
  }
  return compressed ? groups <= 7 : groups == 8;
}

// An IPv6 address may name its network interface after a "%" (RFC 6874).
bool isIPAddress(std::string_view s) {
  if (s.find(':') == std::string_view::npos) return isIPv4(s);
  const size_t percent = s.find('%');
  if (percent == s.size() - 1) return false;
  return isIPv6(s.substr(0, percent));
}

// "[" IPv6 address, its zone escaped as "%25" zone, "]".
bool isIPLiteral(std::string_view host) {
  if (!host.ends_with(']')) return false;
  std::string_view address = host.substr(1, host.size() - 2);
  const size_t percent = address.find('%');
  if (percent != std::string_view::npos) {
    const std::string_view zone = address.substr(percent + 1);
    if (zone.size() < 3 || !zone.starts_with("25") || !decoded(zone.substr(2))) return false;
    address = address.substr(0, percent);
  }
  return isIPv6(address);
}

// Characters IDNA drops from a name before reading it (RFC 3454, table B.1): soft hyphens,
// joiners and variation selectors.
bool isIgnoredInNames(UChar32 c) {
  return c == 0x00AD || c == 0x034F || c == 0x1806 || (c >= 0x180B && c <= 0x180D) || (c >= 0x200B && c <= 0x200D) ||
         c == 0x2060 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF;
}

// What no name may hold after normalisation: invisible and unassigned characters, spaces and
// separators, and the replacement and ideographic description characters.
bool isProhibitedInNames(UChar32 c) {
  constexpr uint32_t prohibited = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CN_MASK | U_GC_CO_MASK | U_GC_CS_MASK |
                                  U_GC_ZS_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK;
  return (U_GET_GC_MASK(c) & prohibited) != 0 || c == 0xFFFC || c == 0xFFFD || (c >= 0x2FF0 && c <= 0x2FFB);
}

bool isASCII(const icu::UnicodeString& s) {
  for (int32_t i = 0; i < s.length(); ++i)
    if (s.charAt(i) >= 0x80) return false;
  return true;
}

// A host name in another script as IDNA's name preparation (RFC 3491) reads it: lowercase,
// without the characters it ignores, normalised, the dots that end a label as "." and without
// a final one; none when it holds a character no name may hold or a label in another script
// poses as one already encoded ("xn--..."). The 63-character limit of a label's encoded form
// is left to the name's resolution.
std::optional<std::string> preparedName(const std::string& name) {
  const icu::UnicodeString lower = icu::UnicodeString::fromUTF8(text::lowercase(name));
  icu::UnicodeString kept;
  for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1))
    if (!isIgnoredInNames(lower.char32At(i))) kept.append(lower.char32At(i));
  std::string prepared;
  if (isASCII(kept)) return kept.toUTF8String(prepared);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  // Normalisation may give capitals again (a mathematical capital has no lowercase).
  icu::UnicodeString normal = nfkc->normalize(kept, status);
  if (U_FAILURE(status)) return std::nullopt;
  normal.toLower(icu::Locale::getRoot());
  for (int32_t i = 0; i < normal.length(); i = normal.moveIndex32(i, 1))
    if (isProhibitedInNames(normal.char32At(i))) return std::nullopt;
  // Of the four dots that end a label, normalisation leaves two.
  normal.findAndReplace(icu::UnicodeString(u'\u3002'), icu::UnicodeString(u'.'));
  for (int32_t start = 0; start <= normal.length();) {
    const int32_t dot = normal.indexOf(u'.', start);
    const int32_t end = dot < 0 ? normal.length() : dot;
    const icu::UnicodeString label = normal.tempSubStringBetween(start, end);
    if (!isASCII(label) && label.startsWith(icu::UnicodeString(u"xn--"))) return std::nullopt;
    start = end + 1;
  }
  if (normal.endsWith(icu::UnicodeString(u'.'))) normal.truncate(normal.length() - 1);
  return normal.toUTF8String(prepared);
}

// The host as a resolver reads it, or none when it is none.
std::optional<std::string> readHost(std::string_view host) {
  if (host.starts_with('[')) return isIPLiteral(host) ? std::optional<std::string>(host) : std::nullopt;
  if (isIPv4(host)) return std::string(host);
  // An IP address is written as it is; escaped, it is a name nothing resolves.
  auto name = decoded(host);
  if (!name || isIPAddress(*name)) return std::nullopt;
  const bool ascii =
      std::all_of(name->begin(), name->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? name : preparedName(*name);
}

bool isPort(std::string_view s) {
  long value = 0;
  for (char c : s) {
    if (!isDigit(c)) return false;
    value = std::min(value * 10 + (c - '0'), 65536L);
  }
  return value <= 65535;
}

}  // namespace

std::optional<URLParts> parsedURL(std::string_view s) {
  if (!hasOnlyURLCharacters(s)) return std::nullopt;
  if (s.empty() || !isAlpha(s[0])) return std::nullopt;
  const size_t colon = std::find_if_not(s.begin(), s.end(), isSchemeCharacter) - s.begin();
  if (colon == s.size() || s[colon] != ':') return std::nullopt;
  URLParts parts{std::string(s.substr(0, colon)), ""};
  std::string_view rest = s.substr(colon + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (const size_t at = authority.find('@'); at != std::string_view::npos) {
      if (!decoded(authority.substr(0, at))) return std::nullopt;
      authority.remove_prefix(at + 1);
    }
    // The colons of an IPv6 address are inside its brackets.
    size_t portColon = authority.find(':');
    if (authority.starts_with('[')) {
      const size_t close = authority.find(']');
      const bool port = close != std::string_view::npos && authority.substr(close + 1).starts_with(':');
      portColon = port ? close + 1 : std::string_view::npos;
    }
    auto host = readHost(authority.substr(0, portColon));
    if (!host) return std::nullopt;
    if (portColon != std::string_view::npos && !isPort(authority.substr(portColon + 1))) return std::nullopt;
    parts.host = std::move(*host);
  }
  // Path, query and fragment: their delimiters can be neither in an escape nor in a character.
  if (!decoded(rest)) return std::nullopt;
  return parts;
}

std::string fileURL(std::string_view absolutePath) {
  constexpr std::string_view kept = "!$&'()*+,-./:=@_~";
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : absolutePath) {
    if (isDigit(static_cast<char>(c)) || isAlpha(static_cast<char>(c)) ||
        kept.find(static_cast<char>(c)) != std::string_view::npos) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 0xF];
    }
  }
  return url;
}

}  // namespace dorv
