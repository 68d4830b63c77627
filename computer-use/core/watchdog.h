#pragma once
// The bound on a run's length: a run still going after it waits for something that does not
// answer (a stopped display server, a hung bus), and is ended with its failure object.

#include <cstddef>

namespace dorv {

// The longest a run may take: the longest script of pauses and time limits a command has (an
// open's wait for the launch, captures, a window search, a hung application's limit per call
// batch) with margin, plus time for each byte of the arguments, since typing is paced per
// character.
double runBoundSeconds(size_t argumentBytes);

// The most bytes of arguments a process can be given: Linux takes at most three quarters of
// 8 MiB whatever the stack's limit, macOS 1 MiB.
inline constexpr size_t argumentBytesMax = 6 << 20;

// Longer than any run can last: its temporary files are then left over from a run killed while
// it wrote them. (A pass of the live loop is bounded like a run without arguments.)
double longestRunSeconds();

// Ends the run through abandonRun once the seconds have passed, unless armed again or disarmed
// before. One watchdog per process.
void armWatchdog(double seconds);
void disarmWatchdog();

}  // namespace dorv
