/*
 * Turns queued pictures and sound blocks into bytes on disk or on a pipe, each on its own thread.
 * The capture side calls queue_frame while the frame writer takes entries from the front of the
 * same FrameQueue; its mutex guards the entries and the closed flag, and stop_capture ends the
 * exchange. The WAV writer shares no queue with it: it is fed by a channel and ends when that
 * channel does. Since the sound's length is known only then, the header goes out twice, first with
 * no data and then over itself.
 */
#include "record/writers.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace record {

namespace {
void put_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The whole buffer, retrying interrupted writes, each part written added to
// `written`; false on an error or a write of nothing.
bool write_all(int fd, const std::uint8_t* p, std::size_t n, std::atomic<std::uint64_t>& written) {
  while (n > 0) {
    // write may accept only part of the buffer: with 10 bytes left and 4 taken, the next turn
    // starts 4 bytes further on with n at 6.
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
    written.fetch_add(static_cast<std::uint64_t>(w), std::memory_order_relaxed);
  }
  return true;
}
}  // namespace

std::array<std::uint8_t, kWavHeader> wav_header(std::uint32_t rate, std::uint64_t data_bytes) {
  std::array<std::uint8_t, kWavHeader> h{};
  // The RIFF size leaves out the first 8 bytes of the file, so it counts 36 of the 44 header bytes
  // plus the data.
  const std::uint64_t riff = data_bytes + 36;
  const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  std::memcpy(h.data(), "RIFF", 4);
  put_u32(h.data() + 4, riff > max ? max : static_cast<std::uint32_t>(riff));
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  put_u32(h.data() + 16, 16);
  put_u16(h.data() + 20, 1);
  put_u16(h.data() + 22, 2);
  put_u32(h.data() + 24, rate);
  // Bytes per second, 4 for each stereo frame: 48000 gives 192000. The test is made in 64 bits
  // because the 32-bit product would wrap for a rate above 1073741823.
  put_u32(h.data() + 28, static_cast<std::uint32_t>(std::uint64_t{rate} * 4 > max ? max : rate * 4u));
  put_u16(h.data() + 32, 4);
  put_u16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  put_u32(h.data() + 40, data_bytes > max ? max : static_cast<std::uint32_t>(data_bytes));
  return h;
}

std::int16_t pcm16(float x) {
  // Must come before the clamp: fmax drops a NaN and returns the other operand, so it would come
  // out as -1, a full-scale click instead of silence.
  if (std::isnan(x)) return 0;
  const float c = std::fmin(std::fmax(x, -1.0f), 1.0f) * 32767.0f;
  return static_cast<std::int16_t>(std::fmin(std::fmax(c, -32768.0f), 32767.0f));
}

void stop_capture(FrameQueue& queue) {
  {
    // Taken even for one flag: without it, the writer could test its condition, miss the change
    // and then sleep through the notification.
    std::lock_guard l(queue.mutex);
    queue.closed = true;
  }
  queue.wake.notify_all();
}

bool queue_frame(FrameQueue& queue, Image image, std::uint32_t count) {
  {
    std::lock_guard l(queue.mutex);
    // With four entries waiting, the new picture is dropped but its time is kept: a last entry due
    // once, plus a skipped one due 2 times, is written 3 times, so the video keeps its length.
    if (queue.entries.size() > 3) {
      std::uint32_t& last = queue.entries.back().second;
      const std::uint64_t sum = std::uint64_t{last} + count;
      last = sum > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(sum);
      return false;
    }
    queue.entries.emplace_back(std::move(image), count);
  }
  queue.wake.notify_one();
  return true;
}

void frame_writer_thread(std::shared_ptr<FrameQueue> queue, int fd) {
  bool ok = fd >= 0;
  for (;;) {
    std::pair<Image, std::uint32_t> entry;
    {
      std::unique_lock l(queue->mutex);
      queue->wake.wait(l, [&] { return !queue->entries.empty() || queue->closed; });
      // The wait ended with nothing queued, so the queue is closed. Entries queued before the
      // close are still written first.
      if (queue->entries.empty()) break;
      entry = std::move(queue->entries.front());
      queue->entries.pop_front();
    }
    // The lock is already released here, so a slow pipe does not hold up queue_frame.
    if (!ok || !entry.first) continue;
    for (std::uint32_t i = 0; i < entry.second && ok; ++i)
      ok = write_all(fd, entry.first->data(), entry.first->size(), queue->written);
    if (!ok) break;
  }
  if (fd >= 0) ::close(fd);
  // Pictures still queued after a broken pipe are released with the queue.
  std::lock_guard l(queue->mutex);
  queue->entries.clear();
}

void wav_writer_thread(core::Receiver<SampleBlock> blocks, std::filesystem::path path, std::uint32_t rate) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    spdlog::warn("son non enregistré : {}", std::strerror(errno));
    return;  // dropping the receiver makes the recorder's sends fail
  }
  std::vector<char> buffer(8192);
  // Has to precede the first write on the stream, and the buffer has to live until fclose.
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  // Holds the first 44 bytes, so that the samples already lie at their final offset when the sizes
  // are known.
  const auto placeholder = wav_header(rate, 0);
  std::fwrite(placeholder.data(), 1, placeholder.size(), f);
  std::uint64_t frames = 0;
  std::vector<std::uint8_t> bytes;
  while (std::optional<SampleBlock> block = blocks.recv()) {
    if (block->empty()) continue;
    bytes.resize(block->size() * 2);
    for (std::size_t i = 0; i < block->size(); ++i) {
      const auto v = static_cast<std::uint16_t>(pcm16((*block)[i]));
      bytes[2 * i] = static_cast<std::uint8_t>(v);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);  // a full disk is not an error here
    // Samples are interleaved, left and right, so two of them make one frame.
    frames += block->size() / 2;
  }
  if (std::fflush(f) == 0 && std::fseek(f, 0, SEEK_SET) == 0) {
    // The cap keeps the size a multiple of 4 within 32 bits: 0x3FFFFFFF frames give 4294967292
    // bytes.
    const std::uint64_t data = std::min<std::uint64_t>(frames, 0x3FFFFFFF) * 4;
    const auto header = wav_header(rate, data);
    std::fwrite(header.data(), 1, header.size(), f);
  }
  std::fclose(f);
}

}  // namespace record
