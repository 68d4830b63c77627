/*
 * Exercises commandStream over real pipes, reading with the blocking pop() until the stream ends.
 */
#include "protocol/command_stream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

namespace dictate {
namespace {

TEST(CommandStream, DeliversEveryLineIncludingAnUnterminatedLast) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<int> ended{0};
  auto lines = commandStream(fds[0], -1, [&] { ++ended; });
  // The input covers an empty line, a carriage return kept as part of its line, and a 10000-byte
  // line.
  std::string input = "first\n\nthird\r\n";
  // The last line has no line feed and is delivered only at end of input.
  input += std::string(10000, 'x') + "\nlast";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
  // Closing the write end gives end of input, which finishes the stream and ends the pop loop.
  close(fds[1]);
  std::vector<std::string> read;
  while (auto line = lines->pop()) read.push_back(*line);
  close(fds[0]);
  EXPECT_EQ(read, (std::vector<std::string>{"first", "", "third\r", std::string(10000, 'x'), "last"}));
  EXPECT_EQ(ended, 1);
}

TEST(CommandStream, AStopEndsTheInputWhereItIsWhileTheWriterStaysOpen) {
  int input[2], stop[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(stop), 0);
  std::atomic<int> ended{0};
  auto lines = commandStream(input[0], stop[0], [&] { ++ended; });
  // "sto" stays pending as a half line when the stop arrives.
  ASSERT_EQ(write(input[1], "start\nsto", 9), 9);
  EXPECT_EQ(lines->pop(), "start");
  // Any byte makes stopFd readable while the input writer is still open.
  ASSERT_EQ(write(stop[1], "", 1), 1);
  EXPECT_EQ(lines->pop(), std::nullopt);  // the half line is no command
  EXPECT_EQ(ended, 1);
  for (int fd : {input[0], input[1], stop[0], stop[1]}) close(fd);
}

}  // namespace
}  // namespace dictate
