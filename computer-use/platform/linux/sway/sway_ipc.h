#pragma once
// sway's IPC socket (the i3 protocol): a message of a type with a payload, answered by one
// reply. Every call opens a connection of its own, so calls from several threads never share
// one, and is bounded in time: a compositor that does not answer gives none.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::linux_desktop::sway {

namespace MessageType {
inline constexpr uint32_t runCommand = 0;
inline constexpr uint32_t getTree = 4;
inline constexpr uint32_t getVersion = 7;
inline constexpr uint32_t getSeats = 101;
}  // namespace MessageType

// The socket as sway's own clients find it: SWAYSOCK, else the socket of a running sway of this
// user in the runtime directory. None when there is neither: sway does not run the session.
std::optional<std::string> socketPath();

// The reply's payload, or none when the socket is missing, the compositor did not answer
// within the seconds, or the reply was not one to this message.
std::optional<std::string> request(const std::string& socket, uint32_t type, const std::string& payload,
                                   double seconds);

}  // namespace platform::linux_desktop::sway
