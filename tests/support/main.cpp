// Test entry point: every test executable runs with KELVARO_DONNEES pointing at
// a fresh temporary folder, so no test ever touches a user's data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testing_support::TempDir data;
  ::setenv("KELVARO_DONNEES", data.path().c_str(), 1);
  // No test reaches the real web service: unless a test names its own
  // loopback service, requests go to a closed port of this machine.
  ::setenv("KELVARO_SERVICE", "https://127.0.0.1:9", 0);
  // The software GL driver draws on the calling thread alone (unless the
  // run names its own count; the real program a test starts inherits it).
  // The tests' pictures are small: a pool of one worker a core spent more
  // CPU waking its workers for every draw and read-back than drawing (a
  // sweep of effect kinds: 17 CPU-s with a pool on 16 cores, 5 without),
  // and the cores are better spent on the other tests ctest runs beside.
  ::setenv("LP_NUM_THREADS", "0", 0);
  const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
  // Leaks are looked for now, while the GL driver's worker threads sit idle:
  // at exit they are being torn down, and the leak checker's walk over the
  // threads has crashed on one that was half gone.
  __lsan_do_leak_check();
#endif
  return result;
}
