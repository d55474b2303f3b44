// One budget for everything a file decodes to: files that share one huge
// accessor between many primitives fail quickly with the budget's message,
// inside the budget's memory; a cancelled load stops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "fixtures.h"
#include "gfx/gltf/plugin.h"
#include "harness.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// `meshes` meshes of one primitive each (mode: 4 triangles, 6 fans), all
// on one accessor of `count` positions without a buffer view (zeros made
// on the fly).
std::string shared_accessor_file(int meshes, int mode, std::uint64_t count) {
  std::string m = "[";
  std::string nodes = "[", roots = "[";
  for (int i = 0; i < meshes; ++i) {
    if (i) {
      m += ",";
      nodes += ",";
      roots += ",";
    }
    m += R"({"primitives":[{"attributes":{"POSITION":0},"mode":)" + std::to_string(mode) + "}]}";
    nodes += R"({"mesh":)" + std::to_string(i) + "}";
    roots += std::to_string(i);
  }
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":)" + roots + R"(]}],"nodes":)" + nodes +
         R"(],"meshes":)" + m + R"(],"accessors":[{"componentType":5126,"type":"VEC3","count":)" +
         std::to_string(count) + R"(,"min":[0,0,0],"max":[0,0,0]}]})";
}

long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(Budget, FilesSharingOneHugeAccessorFailInsideTheBudget) {
  struct Case {
    const char* name;
    int meshes;
    int mode;
  };
  const Case cases[] = {
      {"vingt maillages sur un accesseur", 20, 4},
      {"deux cents éventails sur un accesseur", 200, 6},
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "hostile.gltf";
    testing_support::write_file(file, shared_accessor_file(c.meshes, c.mode, 4194000));
    ASSERT_LT(fs::file_size(file), 30000u);
    // In a child process, so that its peak resident size is its own.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(out[0]);
      const long before = status_kb("VmRSS:");
      gfx::LoadContext ctx(gfx::AssetPath{"hostile.gltf"}, file, {});
      auto r = gltf::import(ctx, gltf::ImportLimits{});
      const long peak = status_kb("VmHWM:");
      const std::string text = std::to_string(peak - before) + "\n" + (r.ok() ? std::string("ok") : r.error());
      (void)!write(out[1], text.data(), text.size());
      close(out[1]);
      _exit(0);
    }
    close(out[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const auto nl = got.find('\n');
    ASSERT_NE(nl, std::string::npos) << got;
    const long grown_kb = std::stol(got.substr(0, nl));
    const std::string message = got.substr(nl + 1);
    EXPECT_THAT(message, ::testing::HasSubstr("modèle trop lourd"));
    EXPECT_THAT(message, ::testing::HasSubstr("Mo"));
    const long budget_kb = static_cast<long>(gltf::ImportLimits{}.max_decoded_bytes / 1024);
    const long margin_kb = (kSanitized ? budget_kb / 4 : 0) + 64 * 1024;
    EXPECT_LT(grown_kb, budget_kb + margin_kb);
  }
}

TEST(Budget, AModelInsideTheBudgetStillLoads) {
  testing_support::TempDir dir;
  const fs::path file = dir / "petit.gltf";
  // The same sharing, small: five fans over 1000 positions.
  testing_support::write_file(file, shared_accessor_file(5, 6, 1000));
  gfx::LoadContext ctx(gfx::AssetPath{"petit.gltf"}, file, {});
  auto r = gltf::import(ctx, gltf::ImportLimits{});
  EXPECT_TRUE(r.ok()) << r.error();
  // The budget counts each copy (per mesh: 12,000 bytes of positions, then
  // 4,000 of indices expanded into 11,976): under two meshes' worth fails.
  gltf::ImportLimits tight;
  tight.max_decoded_bytes = 50000;
  auto over = gltf::import(ctx, tight);
  ASSERT_FALSE(over.ok());
  EXPECT_THAT(over.error(), ::testing::HasSubstr("modèle trop lourd"));
}

TEST(Budget, ACancelledLoadStopsWithoutAResult) {
  testing_support::TempDir dir;
  const fs::path file = dir / "petit.gltf";
  testing_support::write_file(file, shared_accessor_file(3, 4, 300));
  auto cancel = std::make_shared<std::atomic<bool>>(true);
  gfx::LoadContext ctx(gfx::AssetPath{"petit.gltf"}, file, {}, cancel);
  auto r = gltf::import(ctx, gltf::ImportLimits{});
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error(), ::testing::HasSubstr("chargement annulé"));
}

// In the program: the heavy file fails with its message and a normal model
// asked for right after loads (a smaller budget keeps the test light).
TEST(Budget, ANormalModelAfterAHeavyOneLoads) {
  gltf_test::Harness h;
  gltf::ImportLimits limits;
  limits.max_decoded_bytes = std::size_t{32} << 20;
  gltf::register_loader(h.server(), limits);
  testing_support::write_file(h.dir / "lourd.gltf", shared_accessor_file(20, 4, 4194000));
  gltf_test::cube().write_glb(h.dir / "cube.glb");
  auto heavy = h.load<gltf::Gltf>(gfx::AssetPath{"lourd.gltf"});
  auto normal = h.load<gltf::Gltf>(gfx::AssetPath{"cube.glb"});
  h.settle();
  EXPECT_THAT(h.server().load_state(heavy).error, ::testing::HasSubstr("modèle trop lourd"));
  EXPECT_TRUE(h.server().load_state(normal).is_loaded());
  EXPECT_EQ(h.store<gltf::Gltf>().get(heavy), nullptr);  // nothing of it published
}

}  // namespace
