/*
 * Program entry: it guards the standard streams, handles stop signals, installs the native
 * platform, then exits with run's status.
 */
#include "cli/standard_streams.h"
#include "cli/startup.h"
#include "cli/stop_signals.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  dorv::holdClosedStandardStreams();
  dorv::endRunOnStopSignals();
  platform::install(platform::nativePlatform());
  platform::system().exit(dorv::run(argc, argv));
}
