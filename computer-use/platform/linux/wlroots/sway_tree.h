#pragma once
// sway's tree of outputs, workspaces and containers (the IPC's get_tree), read into the views
// (toplevel windows) the backend works with.
//
// Window ids: an Xwayland window keeps its X window id, so that the X11 parts serve it by that
// number; a native window is its container id with the top bit set. X resource ids never have
// their top three bits set, so the two kinds cannot collide, and the bit tells them apart.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace platform::linux_desktop::sway {

inline constexpr uint32_t nativeWindowBit = 0x80000000u;

// The window id of a container, none for a container id beyond the native range.
std::optional<uint32_t> nativeWindowId(int64_t conId);
bool isNativeWindowId(uint32_t id);

struct View {
  uint32_t id = 0;
  int64_t conId = 0;
  bool xwayland = false;
  std::optional<int32_t> pid;
  std::string title;
  // A native client's app id; an Xwayland client's WM_CLASS halves.
  std::string appId;
  std::string className;
  std::string instance;
  // What the client draws, in layout coordinates: without sway's border and title bar.
  Rect area;
  // On a shown workspace, not in a hidden tab, not under another window's full screen.
  bool visible = false;
  bool focused = false;
  bool scratchpad = false;
  std::string workspace;
  bool workspaceVisible = false;
  // Where it comes in drawing order: tiled views first, each output's floating containers after,
  // outputs in the tree's order; none for a view in the tiled layer.
  std::optional<int> floatingOrder;
};

struct Tree {
  // In focus order: the most recently focused first, which is the stacking sway tells.
  std::vector<View> views;

  const View* find(uint32_t id) const;
  const View* focused() const;
  // Whether another view is drawn over part of this one.
  bool covered(const View& view) const;
};

// None for text that is not sway's tree.
std::optional<Tree> parseTree(const std::string& json);

// The focused container of the seats' answer (get_seats), none when nothing has the focus.
std::optional<int64_t> focusedContainer(const std::string& seatsJson);

// Whether every command of a run_command answer succeeded.
bool commandsSucceeded(const std::string& json);

}  // namespace platform::linux_desktop::sway
