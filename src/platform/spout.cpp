#include "platform/spout.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kHeader = sizeof(SpoutHeader);
// Far above any picture a stream sends (a 1920 x 1920 picture is 14.7 MB):
// a size past it is a fault of the caller, not a reason to grab memory.
constexpr std::uint64_t kMaxPicture = 256ull * 1024 * 1024;

std::atomic_ref<std::uint64_t> sequence_of(SpoutHeader* h) { return std::atomic_ref<std::uint64_t>(h->sequence); }

bool valid_name(const char* name) {
  if (!name || !*name) return false;
  const std::size_t n = std::strlen(name);
  return n < 200 && std::strchr(name, '/') == nullptr;
}

}  // namespace

struct SpoutSender {
  std::string segment;
  std::string adapter;
  int fd = -1;
  void* base = nullptr;
  std::size_t mapped = 0;

  SpoutHeader* header() const { return static_cast<SpoutHeader*>(base); }

  // Makes the segment at least `bytes` long and maps all of it.
  bool reserve(std::size_t bytes) {
    if (bytes <= mapped) return true;
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (static_cast<std::size_t>(st.st_size) < bytes && ftruncate(fd, static_cast<off_t>(bytes)) != 0) return false;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    if (base) munmap(base, mapped);
    base = p;
    mapped = bytes;
    return true;
  }
};

std::string spout_segment_name(const std::string& sender) { return "/" + sender; }

SpoutSender* spout_sender_create(const char* name, const char* adapter) {
  if (!valid_name(name)) return nullptr;
  auto s = new SpoutSender;
  s->segment = spout_segment_name(name);
  s->adapter = adapter ? adapter : "";
  // Every local user may read the show; only its owner writes it.
  s->fd = shm_open(s->segment.c_str(), O_RDWR | O_CREAT, 0644);
  auto fail = [&]() -> SpoutSender* {
    if (s->base) munmap(s->base, s->mapped);
    if (s->fd >= 0) close(s->fd);
    delete s;
    return nullptr;
  };
  if (s->fd < 0) return fail();
  struct stat st {};
  // A segment of that name made by someone else is not ours to write into.
  if (fstat(s->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return fail();
  // A running sender holds the lock; a killed one's went with its process.
  if (flock(s->fd, LOCK_EX | LOCK_NB) != 0) return fail();
  if (fchmod(s->fd, 0644) != 0) return fail();
  if (!s->reserve(kHeader)) return fail();
  SpoutHeader* h = s->header();
  // A taken-over segment may hold a sequence left odd mid-write: move it on
  // to an even value no reader has seen.
  const std::uint64_t seq = sequence_of(h).load(std::memory_order_relaxed);
  sequence_of(h).store((seq | 1u) + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  h->width = 0;
  h->height = 0;
  h->pitch = 0;
  h->reserved = 0;
  h->frames = 0;
  h->sent_ns = 0;
  h->version = kSpoutVersion;
  h->magic = kSpoutMagic;
  sequence_of(h).store((seq | 1u) + 3, std::memory_order_release);
  return s;
}

bool spout_sender_adapter_name(SpoutSender* sender, char* out, std::uint32_t size) {
  if (!sender || !out || size == 0) return false;
  const std::size_t n = std::min<std::size_t>(sender->adapter.size(), size - 1);
  std::memcpy(out, sender->adapter.data(), n);
  out[n] = '\0';
  return true;
}

bool spout_sender_send_image(SpoutSender* sender, const std::uint8_t* pixels, std::uint32_t width,
                             std::uint32_t height, std::uint32_t pitch) {
  if (!sender || !pixels || width == 0 || height == 0) return false;
  const std::uint64_t row = std::uint64_t{width} * 4;
  if (pitch < row || row * height > kMaxPicture) return false;
  const std::size_t bytes = static_cast<std::size_t>(row * height);
  if (!sender->reserve(kHeader + bytes)) return false;
  SpoutHeader* h = sender->header();
  auto seq = sequence_of(h);
  const std::uint64_t s = seq.load(std::memory_order_relaxed);
  seq.store(s + 1, std::memory_order_relaxed);  // odd: being written
  std::atomic_thread_fence(std::memory_order_release);
  h->width = width;
  h->height = height;
  h->pitch = static_cast<std::uint32_t>(row);
  std::uint8_t* dst = static_cast<std::uint8_t*>(sender->base) + kHeader;
  if (pitch == row) {
    std::memcpy(dst, pixels, bytes);
  } else {
    for (std::uint32_t y = 0; y < height; ++y)
      std::memcpy(dst + std::size_t{y} * row, pixels + std::size_t{y} * pitch, static_cast<std::size_t>(row));
  }
  h->frames += 1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  h->sent_ns = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
  seq.store(s + 2, std::memory_order_release);
  return true;
}

void spout_sender_destroy(SpoutSender* sender) {
  if (!sender) return;
  if (sender->base) munmap(sender->base, sender->mapped);
  // Unlinked while the lock is held, so no new sender took the name meanwhile.
  shm_unlink(sender->segment.c_str());
  if (sender->fd >= 0) close(sender->fd);
  delete sender;
}

SpoutReader::SpoutReader(std::string sender) : name_(spout_segment_name(sender)) {}

SpoutReader::~SpoutReader() { unmap(); }

void SpoutReader::unmap() {
  if (base_) munmap(base_, mapped_);
  base_ = nullptr;
  mapped_ = 0;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool SpoutReader::map() {
  struct stat st {};
  if (fd_ >= 0 && (fstat(fd_, &st) != 0 || st.st_nlink == 0)) {
    // The sender is gone (its segment unlinked). A new sender's segment is
    // opened; until there is one, the old mapping still holds the last
    // picture sent, which a reader that was late must still get.
    const int fresh = shm_open(name_.c_str(), O_RDONLY, 0);
    if (fresh < 0) return base_ != nullptr;
    unmap();
    fd_ = fresh;
    if (fstat(fd_, &st) != 0) {
      unmap();
      return false;
    }
  }
  if (fd_ < 0) {
    fd_ = shm_open(name_.c_str(), O_RDONLY, 0);
    if (fd_ < 0) return false;
    if (fstat(fd_, &st) != 0) {
      unmap();
      return false;
    }
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  if (size < kHeader) return false;
  if (size > mapped_) {
    void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return false;
    if (base_) munmap(base_, mapped_);
    base_ = p;
    mapped_ = size;
  }
  return true;
}

bool SpoutReader::present() {
  if (!map()) return false;
  struct stat st {};
  return fstat(fd_, &st) == 0 && st.st_nlink > 0;
}

std::optional<SpoutFrame> SpoutReader::read(std::uint64_t after) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (!map()) return std::nullopt;
    auto* h = static_cast<SpoutHeader*>(base_);
    auto seq = sequence_of(h);
    const std::uint64_t s1 = seq.load(std::memory_order_acquire);
    if (s1 & 1u) {
      sched_yield();
      continue;
    }
    const std::uint32_t magic = h->magic, w = h->width, ht = h->height, pitch = h->pitch;
    const std::uint64_t number = h->frames, sent = h->sent_ns;
    if (magic != kSpoutMagic || w == 0 || ht == 0 || number == after) {
      std::atomic_thread_fence(std::memory_order_acquire);
      if (seq.load(std::memory_order_relaxed) == s1) return std::nullopt;
      continue;
    }
    const std::size_t bytes = std::size_t{pitch} * ht;
    if (pitch != std::size_t{w} * 4 || kHeader + bytes > mapped_) {
      // Sizes read mid-change, or a segment grown since it was mapped.
      std::atomic_thread_fence(std::memory_order_acquire);
      if (seq.load(std::memory_order_relaxed) == s1) {
        struct stat st {};
        if (fstat(fd_, &st) != 0 || static_cast<std::size_t>(st.st_size) < kHeader + bytes) return std::nullopt;
      }
      continue;
    }
    SpoutFrame f;
    f.width = w;
    f.height = ht;
    f.number = number;
    f.sent_ns = sent;
    f.rgba.resize(bytes);
    std::memcpy(f.rgba.data(), static_cast<const std::uint8_t*>(base_) + kHeader, bytes);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (seq.load(std::memory_order_relaxed) == s1) return f;
  }
  return std::nullopt;
}

}  // namespace platform
