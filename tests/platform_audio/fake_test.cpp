// The fake back end that the engine tests drive.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform/audio/fake.h"

namespace pa = platform::audio;

// Drives one fake back end through a whole session: devices are registered, streams opened, time
// advanced by hand with pump, a device removed, the server made unreachable. Each step relies on
// the state left by the one before, so the order matters.
TEST(FakeAudio, DevicesStreamsAndErrors) {
  auto b = std::make_shared<pa::FakeBackend>();
  EXPECT_FALSE(b->default_output()->has_value());
  b->add_output("hp", {48000, 2, pa::SampleFormat::I16});
  b->add_input("micro", {16000, 1, pa::SampleFormat::F32});
  b->set_default_output("hp");
  ASSERT_TRUE(b->default_output()->has_value());
  ASSERT_EQ(b->inputs()->size(), 1u);

  std::size_t in_samples = 0;
  float last = 0.0f;
  // The signal depends on the frame index alone: ten frames from 0 end on frame 9, hence the 0.9
  // expected in `last`.
  b->set_input_signal([](std::uint64_t f, unsigned) { return static_cast<float>(f % 10) / 10.0f; });
  auto in = b->open_input(b->inputs()->front(), {16000, 1, pa::SampleFormat::F32},
                          [&](const void* d, std::size_t n) {
                            in_samples += n;
                            last = static_cast<const float*>(d)[n - 1];
                          },
                          nullptr);
  ASSERT_TRUE(in.ok());
  std::atomic<int> lost{0};
  auto out = b->open_output(**b->default_output(), {48000, 2, pa::SampleFormat::I16},
                            [](void* d, std::size_t n) {
                              auto* p = static_cast<std::int16_t*>(d);
                              // Half of the I16 full scale: 16384 / 32768 gives the 0.5 read back
                              // as float.
                              for (std::size_t i = 0; i < n; ++i) p[i] = 16384;
                            },
                            [&](const pa::StreamError& e) { lost += e.kind == pa::ErrorKind::DeviceNotAvailable; });
  ASSERT_TRUE(out.ok());
  // Ten frames, while callbacks count samples: 10 for the mono input, 20 for the stereo output.
  b->pump(10);
  EXPECT_EQ(in_samples, 10u);
  EXPECT_FLOAT_EQ(last, 0.9f);
  auto w = b->take_output("hp");
  ASSERT_EQ(w.size(), 20u);
  EXPECT_FLOAT_EQ(w[0], 0.5f);

  b->remove("hp");
  EXPECT_EQ(lost.load(), 1);
  EXPECT_FALSE(b->default_output()->has_value());
  b->pump(10);
  EXPECT_TRUE(b->take_output("hp").empty());
  // `out` is still held, yet only the input stream counts as running.
  EXPECT_EQ(b->running_streams(), 1u);
  in->reset();
  EXPECT_EQ(b->running_streams(), 0u);

  // Unreachable is a failed result, unlike the successful but empty one for a missing default.
  b->set_unreachable(true);
  EXPECT_FALSE(b->default_output().ok());
  EXPECT_FALSE(b->inputs().ok());
}
