// The device threads must never wait on the allocator: the tap push and the
// output callback are checked with a counting operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "audio/playback.h"
#include "audio/tap.h"

// The replaced pair is malloc and free throughout, but GCC pairs the
// library's own operator new it inlines with the replaced delete and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (counting) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(NoAllocation, TapPushAndOutputCallback) {
  auto tr = std::make_shared<audio::Transport>();
  tr->playing = true;
  tr->rate = 48000;
  auto tap = std::make_shared<audio::Tap>();
  auto pb = std::make_shared<audio::Playback>();
  pb->ring.reserve(audio::ring_room(48000));
  std::vector<float> src(960, 0.25f);
  std::vector<float> dev(960);
  audio::Output o{tr, tap, pb, std::make_shared<std::atomic<bool>>(false), 2};
  tap->start_capture();
  pb->loop_audio = std::vector<float>(2 * 48000, 0.1f);
  pb->loop_audio_start = 48000.0;
  tr->loop_start.store(1.0);
  tr->loop_end.store(2.0);
  counting = true;
  for (int b = 0; b < 3000; ++b) {  // 30 s: level ring full, several loop jumps
    pb->ring.push(src.data(), src.size());
    audio::output_callback_f32(o, dev.data(), dev.size());
    if (b % 100 == 99) {
      counting = false;
      tap->take_capture();
      counting = true;
    }
  }
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(tap->levels.size(), audio::LevelRing::kCapacity);
  EXPECT_GT(pb->generation, 10u);  // the loop turned
}

}  // namespace

namespace {

// A recorder that takes the capture less often than its room lasts: the
// device thread still never allocates; what does not fit is counted.
TEST(NoAllocation, LongCaptureGapDropsAndCounts) {
  auto tr = std::make_shared<audio::Transport>();
  tr->playing = true;
  tr->rate = 48000;
  auto tap = std::make_shared<audio::Tap>();
  auto pb = std::make_shared<audio::Playback>();
  pb->ring.reserve(audio::ring_room(48000));
  std::vector<float> src(960, 0.25f);
  std::vector<float> dev(960);
  audio::Output o{tr, tap, pb, std::make_shared<std::atomic<bool>>(false), 2};
  tap->start_capture(2.0);
  const std::size_t room = tap->capture->capacity();
  counting = true;
  for (int b = 0; b < 1000; ++b) {  // 10 s without a take
    pb->ring.push(src.data(), src.size());
    audio::output_callback_f32(o, dev.data(), dev.size());
    // The engine's silence fill and an input callback write the same capture.
    tap->push_silence(4);
  }
  counting = false;
  EXPECT_EQ(allocations, 0);
  const std::uint64_t frames = 1000u * (480 + 4);
  EXPECT_EQ(tap->capture->size(), room - room % 2);
  EXPECT_EQ(tap->capture_dropped, frames - tap->capture->size() / 2);
  // The next take leaves room again; a new capture starts its count afresh.
  EXPECT_EQ(tap->take_capture().size(), room - room % 2);
  tap->capture_frame(0.5f, -0.5f);
  EXPECT_EQ(tap->capture->size(), 2u);
  tap->start_capture(1.0);
  EXPECT_EQ(tap->capture_dropped, 0u);
}

}  // namespace
