// Any bytes as a URL and as a path: parsedURL neither crashes nor reads out of bounds, and the
// file URL of any path holds only characters a URL may hold as they are, parsing back without
// a host exactly when the path is UTF-8 text without NUL.

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/url.h"

namespace {

void require(bool holds, const char* property, const std::string& value) {
  if (holds) return;
  std::fprintf(stderr, "%s fails for value of %zu bytes\n", property, value.size());
  std::abort();
}

bool isText(std::string_view s) {
  const auto length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s.data(), i, length, c);
    if (c <= 0) return false;
  }
  return true;
}

bool isKeptInURLs(unsigned char c) {
  constexpr std::string_view kept = "%!$&'()*+,-./:=@_~";
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         kept.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  dorv::parsedURL(value);
  dorv::parsedURL("http://" + value);

  const std::string path = "/" + value;
  const std::string url = dorv::fileURL(path);
  require(url.starts_with("file:///"), "a file URL begins with file:///", value);
  for (unsigned char c : url) require(isKeptInURLs(c), "a file URL holds only characters kept in URLs", value);
  const auto parts = dorv::parsedURL(url);
  require(parts.has_value() == isText(path), "a file URL parses when its path is text", value);
  require(!parts || parts->host.empty(), "a file URL names no host", value);
  return 0;
}
