#pragma once
// Reading and writing URLs: the syntax of RFC 3986, as leniently as an address bar reads it.

#include <optional>
#include <string>
#include <string_view>

namespace dorv {

// The parts of an absolute URL that decide where it goes.
struct URLParts {
  // As written.
  std::string scheme;
  // An IP address as written, a name %-decoded, in another script as IDNA prepares it for
  // encoding; empty when the URL names no host ("mailto:a@example.com", "http://?q").
  std::string host;
};

// The scheme and host of an absolute URL, or none when the string is not one: no scheme, a
// character no URL may hold (a control, a space, one of "<>\^`{|}), a broken %-escape, escapes
// or characters that are no UTF-8 text, a port that is no number up to 65535, a bracketed host
// that is no IPv6 address, a %-escaped IP address, or a host in another script that IDNA
// refuses (spaces, controls, unassigned characters).
std::optional<URLParts> parsedURL(std::string_view s);

// The file URL of an absolute path, its bytes %-escaped except those a path may hold as
// they are.
std::string fileURL(std::string_view absolutePath);

}  // namespace dorv
