#include "platform/spout.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A name of this process only: tests of the real program use "kelvaro".
std::string unique_name(const char* what) { return std::string("kelvaro-test-") + what + "-" + std::to_string(getpid()); }

std::string shm_path(const std::string& name) { return "/dev/shm/" + name; }

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

TEST(SpoutSender, APictureWithAPitchArrivesWholeAndTheShareGoesWithTheSender) {
  const std::string name = unique_name("roundtrip");
  platform::SpoutSender* s = platform::spout_sender_create(name.c_str(), "llvmpipe (LLVM 15.0.6, 256 bits)");
  ASSERT_NE(s, nullptr);
  // Other local users may read, only the owner writes.
  struct stat st {};
  ASSERT_EQ(stat(shm_path(name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  char buf[256] = {};
  ASSERT_TRUE(platform::spout_sender_adapter_name(s, buf, sizeof buf));
  EXPECT_STREQ(buf, "llvmpipe (LLVM 15.0.6, 256 bits)");
  char small[5] = {};
  ASSERT_TRUE(platform::spout_sender_adapter_name(s, small, sizeof small));
  EXPECT_STREQ(small, "llvm");

  platform::SpoutReader reader(name);
  EXPECT_FALSE(reader.read().has_value());  // nothing sent yet

  // 3 x 2 pixels in rows of 16 bytes: the 4 padding bytes are not shared.
  std::vector<std::uint8_t> rows(16 * 2, 0xee);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t i = 0; i < 12; ++i) rows[y * 16 + i] = static_cast<std::uint8_t>(y * 12 + i);
  ASSERT_TRUE(platform::spout_sender_send_image(s, rows.data(), 3, 2, 16));
  auto f = reader.read();
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->width, 3u);
  EXPECT_EQ(f->height, 2u);
  EXPECT_EQ(f->number, 1u);
  EXPECT_GT(f->sent_ns, 0u);
  ASSERT_EQ(f->rgba.size(), 24u);
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(f->rgba[i], i) << i;
  EXPECT_FALSE(reader.read(f->number).has_value());  // nothing newer

  // A larger picture grows the share; the reader follows.
  std::vector<std::uint8_t> big(64 * 64 * 4, 7);
  ASSERT_TRUE(platform::spout_sender_send_image(s, big.data(), 64, 64, 256));
  f = reader.read(1);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->width, 64u);
  EXPECT_EQ(f->number, 2u);

  // The last picture, sent just before the sender ended, still reaches a
  // reader that was late; a new sender of the name is then followed.
  std::vector<std::uint8_t> last(64 * 64 * 4, 9);
  ASSERT_TRUE(platform::spout_sender_send_image(s, last.data(), 64, 64, 256));
  platform::spout_sender_destroy(s);
  EXPECT_FALSE(exists(shm_path(name)));
  EXPECT_FALSE(reader.present());
  f = reader.read(2);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->number, 3u);
  EXPECT_EQ(f->rgba[0], 9);
  EXPECT_FALSE(reader.read(3).has_value());
  EXPECT_FALSE(reader.present());

  s = platform::spout_sender_create(name.c_str(), "");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(reader.present());
  ASSERT_TRUE(platform::spout_sender_send_image(s, rows.data(), 3, 2, 16));
  f = reader.read(3);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->number, 1u);
  EXPECT_EQ(f->width, 3u);
  platform::spout_sender_destroy(s);
}

TEST(SpoutSender, RefusedCallsAndNullHandles) {
  const std::string name = unique_name("refused");
  EXPECT_EQ(platform::spout_sender_create("", ""), nullptr);
  EXPECT_EQ(platform::spout_sender_create("a/b", ""), nullptr);
  EXPECT_EQ(platform::spout_sender_create(nullptr, ""), nullptr);
  char buf[8];
  EXPECT_FALSE(platform::spout_sender_adapter_name(nullptr, buf, sizeof buf));
  std::uint8_t px[4] = {};
  EXPECT_FALSE(platform::spout_sender_send_image(nullptr, px, 1, 1, 4));
  platform::spout_sender_destroy(nullptr);

  platform::SpoutSender* s = platform::spout_sender_create(name.c_str(), nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(platform::spout_sender_adapter_name(s, buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  EXPECT_FALSE(platform::spout_sender_adapter_name(s, buf, 0));
  EXPECT_FALSE(platform::spout_sender_send_image(s, px, 1, 1, 3));  // pitch under a row
  EXPECT_FALSE(platform::spout_sender_send_image(s, px, 0, 1, 4));
  EXPECT_FALSE(platform::spout_sender_send_image(s, px, 65536, 65536, 65536u * 4));  // far too large
  // A second sender of the name is refused while the first runs.
  EXPECT_EQ(platform::spout_sender_create(name.c_str(), ""), nullptr);
  platform::spout_sender_destroy(s);
  s = platform::spout_sender_create(name.c_str(), "");
  EXPECT_NE(s, nullptr);
  platform::spout_sender_destroy(s);
}

TEST(SpoutSender, AKilledSendersShareIsTakenOver) {
  const std::string name = unique_name("killed");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::SpoutSender* s = platform::spout_sender_create(name.c_str(), "");
    std::uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    if (s) platform::spout_sender_send_image(s, px, 2, 1, 8);
    _exit(s ? 0 : 1);  // never destroyed: the share stays, its lock goes
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(exists(shm_path(name)));
  platform::SpoutSender* s = platform::spout_sender_create(name.c_str(), "");
  ASSERT_NE(s, nullptr);
  platform::SpoutReader reader(name);
  EXPECT_FALSE(reader.read().has_value());  // the old picture is not offered as new
  platform::spout_sender_destroy(s);
  EXPECT_FALSE(exists(shm_path(name)));
}

TEST(SpoutSender, ASegmentOfAnotherOwnerIsLeftAlone) {
  const std::string name = unique_name("owner");
  const std::string path = shm_path(name);
  const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  close(fd);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  } else {
    GTEST_SKIP() << "needs a file of another user";
  }
  EXPECT_EQ(platform::spout_sender_create(name.c_str(), ""), nullptr);
  EXPECT_TRUE(exists(path));  // not ours to remove
  unlink(path.c_str());
}

TEST(SpoutReader, NeverReturnsATornPicture) {
  const std::string name = unique_name("torn");
  platform::SpoutSender* s = platform::spout_sender_create(name.c_str(), "");
  ASSERT_NE(s, nullptr);
  std::atomic<bool> stop{false};
  // Each picture is one byte value throughout; sizes change as it goes. The
  // writer overwrites back to back, with a short rest every eighth picture:
  // without any, a reader on a busy machine may never find the share at
  // rest, which is not what this test is about.
  std::thread writer([&] {
    std::vector<std::uint8_t> px;
    for (std::uint32_t n = 1; !stop.load(); ++n) {
      const std::uint32_t w = 64 + (n % 3) * 32, h = 48 + (n % 5) * 8;
      px.assign(std::size_t{w} * h * 4, static_cast<std::uint8_t>(n));
      platform::spout_sender_send_image(s, px.data(), w, h, w * 4);
      if (n % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      else std::this_thread::yield();
    }
  });
  platform::SpoutReader reader(name);
  std::uint64_t last = 0;
  int whole = 0;
  // Until 300 whole pictures were checked; the limit only ends a hang.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (whole < 300 && std::chrono::steady_clock::now() < limit) {
    auto f = reader.read(last);
    if (!f) continue;
    ++whole;
    last = f->number;
    ASSERT_EQ(f->rgba.size(), std::size_t{f->width} * f->height * 4);
    ASSERT_EQ(f->width, 64 + (f->number % 3) * 32);
    ASSERT_EQ(f->height, 48 + (f->number % 5) * 8);
    const std::uint8_t v = static_cast<std::uint8_t>(f->number);
    for (std::uint8_t b : f->rgba) ASSERT_EQ(b, v) << "picture " << f->number;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(whole, 300);
  platform::spout_sender_destroy(s);
}

}  // namespace
