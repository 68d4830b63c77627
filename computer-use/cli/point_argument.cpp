/*
 * Turns the x,y text of the point options into a Point and words the refusal for a point outside
 * the window. decimal vets one comma-separated piece, and pointArgument keeps the pieces that
 * pass.
 */
#include "cli/point_argument.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace dorv {
namespace {

// Returns a number only when the whole piece is one finite decimal.
std::optional<double> decimal(std::string_view piece) {
  // from_chars takes a minus sign but not a plus sign; one sign at most either way.
  if (!piece.empty() && piece.front() == '+') {
    piece.remove_prefix(1);
    if (!piece.empty() && piece.front() == '-') return std::nullopt;
  }
  double value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The end check turns away trailing text such as "3x". An out-of-range value such as "1e999"
  // fails through the error code, and "inf" or "nan" fail through isfinite.
  if (error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<platform::Point> pointArgument(const std::string& value) {
  std::vector<double> numbers;
  std::string_view rest = value;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    // A piece that fails is skipped rather than ending the parse. "1,x,2" still gives (1,2), while
    // "3,4,5" gives three numbers and no point.
    if (auto number = decimal(piece)) numbers.push_back(*number);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (numbers.size() != 2) return std::nullopt;
  return platform::Point{numbers[0], numbers[1]};
}

std::optional<std::string> offWindow(const std::string& option, const std::string& value, platform::Point offset,
                                     platform::Size size) {
  // The range is half-open: for a 640x480 size, x of 639.9 is on the window and x of 640 is off.
  if (offset.x >= 0 && offset.y >= 0 && offset.x < size.width && offset.y < size.height) return std::nullopt;
  // The size is rounded for the message, so a width of 639.5 reads "640".
  return option + " " + value + " is off the window, which is " + std::to_string(std::llround(size.width)) + "x" +
         std::to_string(std::llround(size.height)) + ". Screenshot again and give a point of it.";
}

}  // namespace dorv
