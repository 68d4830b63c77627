#include "cli/gone.h"

#include "accessibility/attributes.h"
#include "core/result.h"

namespace dorv {

std::string listedName(int64_t n, const std::string& role, const std::string& label) {
  return "[" + std::to_string(n) + "] " + role + " \"" + label + "\"";
}

void failIfGone(const platform::AXUIElement& element, const std::string& what) {
  if (ax::gone(element)) failIfGone(platform::AXErrorCode::invalidElement, what);
}

void failIfGone(platform::AXError error, const std::string& what) {
  if (error == platform::AXErrorCode::invalidElement)
    fail(what + " is gone: it closed or changed since it was listed. Screenshot again.");
}

}  // namespace dorv
