#include <gtest/gtest.h>

#include "main/startup/exit_status.h"

namespace {

TEST(ExitStatus, FailuresNeverReadAsSuccess) {
  struct Case {
    int code, status;
  };
  const Case cases[] = {{0, 0},   {1, 1},   {3, 3},    {255, 255}, {256, 1},
                        {512, 1}, {-256, 1}, {-1, -1}, {257, 257}};
  for (const Case& c : cases) {
    EXPECT_EQ(startup::process_status(c.code), c.status) << c.code;
    // What the parent process sees is zero only for success.
    EXPECT_EQ((startup::process_status(c.code) & 0xff) != 0, c.code != 0) << c.code;
  }
}

}  // namespace
