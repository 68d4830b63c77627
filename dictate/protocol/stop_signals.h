#pragma once
// SIGTERM, SIGHUP and SIGINT, which hosts send to end a service, taken as the end of its input.

namespace dictate {

// Installs their handlers. The result becomes readable once one of them has arrived: the stopFd
// of commandStream. -1 when no pipe can be made; the signals then keep their default action.
int stopSignalDescriptor();

}  // namespace dictate
