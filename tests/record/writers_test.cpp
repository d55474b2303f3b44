// The WAV writer's file and sample rule, the frame writer's queue and pipe.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "raw.h"
#include "record/writers.h"
#include "support/temp_dir.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

using rec_test::u32_at;

TEST(Wav, SamplesAreClampedScaledAndTruncated) {
  struct Row {
    float in;
    std::int16_t want;
  };
  // The input is clamped to -1..1, multiplied by 32767 and cut towards zero, so the range is
  // symmetric and -32768 does not come out. NaN becomes silence, as it has no place in the range.
  const Row rows[] = {{1.5f, 32767},    {-2.0f, -32767}, {0.49999f, 16383}, {std::nanf(""), 0},
                      {1.0f, 32767},    {-1.0f, -32767}, {0.0f, 0},          {-0.49999f, -16383},
                      {std::numeric_limits<float>::infinity(), 32767}};
  for (const Row& r : rows) EXPECT_EQ(record::pcm16(r.in), r.want) << r.in;
}

TEST(Wav, TenSecondsAt48kHzMakeTheFileAndHeaderSizes) {
  TempDir dir;
  const auto path = dir / "a.wav";
  auto [tx, rx] = core::make_channel<record::SampleBlock>();
  std::thread writer(record::wav_writer_thread, std::move(rx), path, 48000u);
  // 10 s in blocks of 0.1 s, as the frame loop sends them.
  for (int b = 0; b < 100; ++b) {
    record::SampleBlock block(2 * 4800);
    // Samples are interleaved: even indices are the first channel, odd ones the second, so 4800
    // frames take 9600 floats.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = (i % 2 == 0) ? 0.25f : -0.5f;
    ASSERT_TRUE(tx.send(std::move(block)));
  }
  { auto gone = std::move(tx); }
  // The writer returns only once the channel has ended, which is why the sender is destroyed just
  // before. Joining first would wait forever.
  writer.join();
  const std::string wav = read_file(path);
  // 10 s x 48000 frames x 2 channels x 2 bytes = 1920000 bytes of data after a 44-byte header. The
  // RIFF size leaves out its own first 8 bytes, giving 1920036.
  ASSERT_EQ(wav.size(), 44u + 1920000u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(u32_at(wav, 4), 1920036u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32_at(wav, 24), 48000u);
  EXPECT_EQ(u32_at(wav, 28), 192000u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(u32_at(wav, 40), 1920000u);
  // First frame: 0.25 -> 8191, -0.5 -> -16383.
  EXPECT_EQ(static_cast<std::int16_t>(static_cast<unsigned char>(wav[44]) | (static_cast<unsigned char>(wav[45]) << 8)),
            8191);
  EXPECT_EQ(static_cast<std::int16_t>(static_cast<unsigned char>(wav[46]) | (static_cast<unsigned char>(wav[47]) << 8)),
            -16383);
}

TEST(Wav, HeaderSizesSaturate) {
  // The data size still fits in 32 bits, but adding 36 gives 0x100000020. The RIFF size must stop
  // at the maximum rather than wrap to 0x20.
  const auto h = record::wav_header(48000, 0xFFFFFFFCull);
  std::string s(h.begin(), h.end());
  EXPECT_EQ(u32_at(s, 4), 0xFFFFFFFFu);
  EXPECT_EQ(u32_at(s, 40), 0xFFFFFFFCu);
}

TEST(Wav, AFileThatCannotBeCreatedEndsTheWriterAndLaterSendsFail) {
  TempDir dir;
  auto [tx, rx] = core::make_channel<record::SampleBlock>();
  std::thread writer(record::wav_writer_thread, std::move(rx), dir / "missing" / "a.wav", 48000u);
  // Joining before the send makes the result certain: by then the thread has ended and the
  // receiver it owned is gone.
  writer.join();
  EXPECT_FALSE(tx.send(record::SampleBlock(2, 0.0f)));
}

// Reads everything from a pipe until its end.
std::string drain(int fd) {
  std::string all;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // read gives 0 once every write end is closed, so a writer that kept its end open would hang
    // the test here. An error ends the loop too.
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
  }
  return all;
}

record::Image picture(std::uint8_t v, std::size_t n = 16) {
  return std::make_shared<const std::vector<std::uint8_t>>(n, v);
}

TEST(FrameWriter, WritesEachPictureItsCountOfTimesThenClosesThePipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto q = std::make_shared<record::FrameQueue>();
  ASSERT_TRUE(record::queue_frame(*q, picture(1), 2));
  // A count of zero is accepted but writes nothing, so the value 2 is absent from the expected
  // bytes.
  ASSERT_TRUE(record::queue_frame(*q, picture(2), 0));
  ASSERT_TRUE(record::queue_frame(*q, picture(3), 1));
  std::thread writer(record::frame_writer_thread, q, fds[1]);
  // Stopping does not discard what is queued: all three entries went in before it, and their 48
  // bytes still arrive.
  record::stop_capture(*q);
  const std::string got = drain(fds[0]);  // ends only once the writer closed its end
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(got, std::string(16, '\1') + std::string(16, '\1') + std::string(16, '\3'));
}

TEST(FrameWriter, ClosingAnEmptyQueueEndsItAtOnce) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto q = std::make_shared<record::FrameQueue>();
  std::thread writer(record::frame_writer_thread, q, fds[1]);
  record::stop_capture(*q);
  writer.join();
  EXPECT_EQ(drain(fds[0]), "");
  ::close(fds[0]);
}

TEST(FrameWriter, ABrokenPipeEndsItAndReleasesWhatWaits) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::signal(SIGPIPE, SIG_IGN);  // as the program does (platform::Child's first start)
  ::close(fds[0]);  // the reader is gone, as when ffmpeg crashed
  auto q = std::make_shared<record::FrameQueue>();
  auto pic = picture(7, 1 << 16);
  ASSERT_TRUE(record::queue_frame(*q, pic, 3));
  // The same picture waits twice, so the final count of 1 shows that both the entry being written
  // and the one still queued were let go.
  ASSERT_TRUE(record::queue_frame(*q, pic, 3));
  std::thread writer(record::frame_writer_thread, q, fds[1]);
  writer.join();  // ends without the queue being closed
  EXPECT_EQ(pic.use_count(), 1);
}

TEST(FrameQueue, FourWaitingPicturesTakeNoMoreTheLastRepeats) {
  record::FrameQueue q;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(record::queue_frame(q, picture(static_cast<std::uint8_t>(i)), 1));
  // The fifth picture is refused, but its 5 repeats go to the last entry, 1 + 5 = 6, which keeps
  // its own pixels. The total stays at 9 frames, so the timing holds.
  EXPECT_FALSE(record::queue_frame(q, picture(9), 5));
  ASSERT_EQ(q.entries.size(), 4u);
  EXPECT_EQ(q.entries.back().second, 6u);
  EXPECT_EQ((*q.entries.back().first)[0], 3);
}

}  // namespace
