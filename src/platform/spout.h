#pragma once
// The frame share: pictures handed to other programs of this computer under
// a sender name. Four flat functions send (the stream output is their one
// caller); SpoutReader reads on the other side (the reader tool, tests).
//
//   SpoutSender* s = spout_sender_create("kelvaro", gl_renderer_name);
//   if (!s) ...                                  // cannot share (or another sender runs)
//   spout_sender_send_image(s, rgba, w, h, w * 4);
//   spout_sender_destroy(s);                     // the share is gone
//
// On Linux the share is POSIX shared memory named "/" + sender name, made
// readable by every local user and written only by its owner: a header
// (magic, version, width, height, pitch, a sequence counter that is odd
// while a picture is being written, the count of pictures sent, the
// monotonic time of the newest), then the
// newest picture, RGBA rows top first, `pitch` bytes apart. A sender holds
// an exclusive lock on the segment for its life, so a second sender of the
// same name is refused while the first runs, and the segment of a run that
// was killed (its lock went with it) is taken over. The segment only grows,
// so a reader's mapping never loses its pages under it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct SpoutSender;

// A sender, or null when the share cannot be made (no shared memory, a
// segment of that name owned by another user, a running sender of that
// name). `adapter` (null or empty allowed) is the graphics adapter's name,
// given back by spout_sender_adapter_name.
SpoutSender* spout_sender_create(const char* name, const char* adapter);
// Fills `out` (of `size` bytes) with the zero-terminated adapter name;
// false for a null handle or a buffer of size 0 (a longer name is cut).
bool spout_sender_adapter_name(SpoutSender* sender, char* out, std::uint32_t size);
// Shares one picture of width x height RGBA pixels, rows `pitch` bytes
// apart (at least width x 4). False for a null handle, a bad size or pitch,
// or a picture the segment cannot grow to hold.
bool spout_sender_send_image(SpoutSender* sender, const std::uint8_t* pixels, std::uint32_t width,
                             std::uint32_t height, std::uint32_t pitch);
// Removes the share and frees the sender; nothing for a null handle.
void spout_sender_destroy(SpoutSender* sender);

// The segment's layout, for readers.
inline constexpr std::uint32_t kSpoutMagic = 0x5053564bu;  // "KVSP" in memory order
inline constexpr std::uint32_t kSpoutVersion = 1;
struct SpoutHeader {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t pitch;
  std::uint32_t reserved;
  std::uint64_t sequence;  // odd while a picture is written
  std::uint64_t frames;    // pictures sent so far
  std::uint64_t sent_ns;   // the monotonic clock when the newest was sent
};
static_assert(sizeof(SpoutHeader) == 48);

// The shared-memory name of a sender name ("/kelvaro").
std::string spout_segment_name(const std::string& sender);

struct SpoutFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t number = 0;        // the sender's count when it was sent (1 for the first)
  std::uint64_t sent_ns = 0;       // the sender's monotonic clock then
  std::vector<std::uint8_t> rgba;  // width x height x 4, rows top first, no gap
};

// Reads the newest whole picture of a sender; never one half written.
class SpoutReader {
public:
  explicit SpoutReader(std::string sender);
  ~SpoutReader();
  SpoutReader(const SpoutReader&) = delete;
  SpoutReader& operator=(const SpoutReader&) = delete;

  // The newest picture when one newer than `after` is there (nothing when
  // the sender is absent, has sent nothing newer, or keeps writing).
  std::optional<SpoutFrame> read(std::uint64_t after = 0);
  // The segment exists (a sender runs). Once it is gone, read() still
  // gives the last picture it sent, until a new sender of the name starts.
  bool present();

private:
  bool map();
  void unmap();
  std::string name_;
  int fd_ = -1;
  void* base_ = nullptr;
  std::size_t mapped_ = 0;
};

}  // namespace platform
