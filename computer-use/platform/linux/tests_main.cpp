// The backend's tests run on the platform the program runs on: the session's display server is
// installed as the program installs it.

#include <gtest/gtest.h>

#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::nativePlatform();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
