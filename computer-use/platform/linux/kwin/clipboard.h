#pragma once
// The seat's clipboard through wlr-data-control, which KWin offers to every client: the one way
// to hand a target a character that no key of the session's map types (KWin's fake input has
// keys only). The user's clipboard is read whole first, every type it holds, and given back
// once the target has taken the character. On Wayland a clipboard lives only as long as a
// client serves it, and the run ends soon after: the user's content is given back served by a
// keeper, a process of its own that serves it until another client takes the clipboard over.
// A new client costs KWin 250 to 400 ms (it looks the program's desktop file up for it): one
// keeper serves all of a run's restorations.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/wayland/session.h"

struct zwlr_data_control_manager_v1;

namespace platform::linux_desktop::kwin {

// What a clipboard holds: each type with its bytes; no types for an empty clipboard.
struct ClipboardContent {
  std::vector<std::pair<std::string, std::string>> types;
};

// Has a keeper of its own serve the content: true once it holds the clipboard. Callable from any
// thread.
bool keepClipboard(const ClipboardContent& content, wayland::Clock::time_point deadline);

class Keeper;

class Clipboard {
 public:
  // None when the compositor does not offer data control, or the session has no seat.
  static std::unique_ptr<Clipboard> create(wayland::Session& session);
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // The clipboard's content, every type read to its end; none when some type could not be read
  // by the deadline.
  std::optional<ClipboardContent> read(wayland::Clock::time_point deadline);

  // Puts the text on the clipboard; false when the compositor did not take it by the deadline.
  bool offer(const std::string& text, wayland::Clock::time_point deadline);
  // Whether a client has taken the text offered (read it to its end) by the deadline.
  bool awaitTaken(wayland::Clock::time_point deadline);

  // Readies a keeper for the content, which connects meanwhile; one keeper serves the run's
  // restorations of the same content.
  void prepareRestore(const ClipboardContent& content);
  // Gives the clipboard the content again: served by the keeper, or emptied for empty content.
  // False when that did not happen by the deadline.
  bool restore(const ClipboardContent& content, wayland::Clock::time_point deadline);

  struct Offer;

 private:
  explicit Clipboard(wayland::Session& session);
  void dropOffer();

  wayland::Session& session_;
  zwlr_data_control_manager_v1* manager_ = nullptr;
  std::unique_ptr<Offer> offer_;
  std::unique_ptr<Keeper> keeper_;
};

}  // namespace platform::linux_desktop::kwin
