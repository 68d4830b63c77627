#pragma once
// The standard streams the caller hands over, kept in their places.

namespace dorv {

// Call first in main. A standard stream the caller closed is taken by "/dev/null", read-only:
// otherwise the next file the run opens (the signal pipe, the display connection, a lock) would
// get its number and the result object would be written into it. Writing the result to the
// read-only stand-in fails, so the run ends with status 1 instead of passing for answered.
void holdClosedStandardStreams();

}  // namespace dorv
