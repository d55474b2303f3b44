// Input data callbacks and the error callback of the device streams.
#include <gtest/gtest.h>

#include <limits>

#include "audio/engine_streams.h"

using namespace audio;
namespace pa = platform::audio;

namespace {
// Hands made-up sample buffers to the input callbacks and error kinds to stream_error, with no
// device open. Each block builds a fresh feed, calls a callback once, then reads the results from
// the tap: one mono sample per frame through newest(), stereo pairs through take_capture(), and
// the live flag. The length given to a callback counts samples, not frames.
InputFeed feed(unsigned channels) {
  return InputFeed{std::make_shared<Tap>(), std::make_shared<std::atomic<bool>>(false), channels};
}
std::vector<float> newest(const Tap& t, std::size_t n) {
  std::vector<float> v(n);
  t.newest(n, v.data());
  return v;
}
}  // namespace

TEST(InputCallback, FramesChannelsAndFormats) {
  {  // mono: each sample unchanged, twice into the capture
    auto f = feed(1);
    f.tap->start_capture();
    const float d[] = {0.25f, -0.5f};
    input_callback_f32(f, d, 2);
    EXPECT_EQ(f.tap->pushed, 2u);
    EXPECT_EQ(newest(*f.tap, 2), (std::vector<float>{0.25f, -0.5f}));
    EXPECT_EQ(f.tap->take_capture(), (std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f}));
    EXPECT_TRUE(f.live->load());
    EXPECT_TRUE(f.tap->last_feed.has_value());
  }
  {  // six channels: the mean, channels one and two into the capture
    auto f = feed(6);
    f.tap->start_capture();
    const float d[] = {0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    input_callback_f32(f, d, 6);
    // The mean is over six channels: 0.6 / 6 = 0.1. The capture below takes channels one and two
    // as they are, unmixed.
    EXPECT_FLOAT_EQ(newest(*f.tap, 1)[0], 0.1f);
    EXPECT_EQ(f.tap->take_capture(), (std::vector<float>{0.6f, 0.0f}));
  }
  {  // I16 extremes, and an incomplete stereo frame dropped
    auto f = feed(2);
    const std::int16_t d[] = {-32768, -32768, 32767, 32767, 0, 0, 5};
    input_callback_i16(f, d, 7);
    // Seven samples in two channels make three whole frames; the lone 5 is left out.
    EXPECT_EQ(f.tap->pushed, 3u);
    auto v = newest(*f.tap, 3);
    EXPECT_EQ(v[0], -1.0f);
    // Both signs are divided by 32768, so the lowest value gives exactly -1 and the highest stops
    // just short of 1.
    EXPECT_EQ(v[1], 32767.0f / 32768.0f);
    EXPECT_EQ(v[2], 0.0f);
  }
  {  // I32 full scale; an empty buffer still raises live
    auto f = feed(1);
    const std::int32_t d[] = {std::numeric_limits<std::int32_t>::min()};
    input_callback_i32(f, d, 1);
    EXPECT_FLOAT_EQ(newest(*f.tap, 1)[0], -1.0f);
    auto g = feed(2);
    // A null pointer is allowed with length 0. Live tells that the callback ran, not that sound
    // came.
    input_callback_f32(g, nullptr, 0);
    EXPECT_TRUE(g.live->load());
    EXPECT_EQ(g.tap->pushed, 0u);
  }
}

TEST(StreamError, OnlyStreamEndingErrorsRaiseTheFlag) {
  struct Case {
    pa::ErrorKind kind;
    bool raises;
  };
  const Case cases[] = {
      {pa::ErrorKind::DeviceNotAvailable, true}, {pa::ErrorKind::HostUnavailable, true},
      {pa::ErrorKind::StreamInvalidated, true},  {pa::ErrorKind::BackendError, true},
      {pa::ErrorKind::RouteChanged, false},      {pa::ErrorKind::RealtimeDenied, false},
      {pa::ErrorKind::Xrun, false},              {pa::ErrorKind::DeviceBusy, false},
      {pa::ErrorKind::PermissionDenied, false},  {pa::ErrorKind::Other, false},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so a flag raised by one kind cannot carry over to the next.
    std::atomic<bool> lost{false};
    stream_error({c.kind, "x"}, lost);
    EXPECT_EQ(lost.load(), c.raises) << static_cast<int>(c.kind);
  }
}
