#include <gtest/gtest.h>

#include "util/subprocess.h"

int main(int argc, char** argv) {
  // As in the program: a closed pipe is an error code, never a signal.
  vesperine::ignore_sigpipe();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
