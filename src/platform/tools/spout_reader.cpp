// spout_reader [--name NAME] [--png FILE] [--wait SECONDS] [--for SECONDS] [--suivi 1]
//
// Waits up to --wait seconds (default 60) for the share NAME (default
// "kelvaro") to appear, then reads it until it disappears (the sender ended)
// or --for seconds have passed since it appeared (default 120). Prints, one
// per line: "images N" (pictures seen), "taille WxH" (the newest), "debit R"
// (pictures per second by the sender's own clock, between the first and the
// last seen), "opaque 1" when every picture seen had alpha 255 everywhere,
// "tailles_constantes 1" when every picture had the size of the first, and
// "disparu 1" when the share was removed; writes the newest picture to FILE.
// With --suivi, every picture seen first prints "image N R G B S": its
// number, the mean colour of its middle ninth and the seconds since the
// first picture seen, by the sender's clock. Exit status 0 when at least one
// picture was seen, else 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "gfx/image.h"
#include "platform/spout.h"

int main(int argc, char** argv) {
  std::string name = "kelvaro", png;
  double wait = 60.0, run_for = 120.0;
  bool follow = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--name") name = argv[i + 1];
    else if (a == "--png") png = argv[i + 1];
    else if (a == "--wait") wait = std::atof(argv[i + 1]);
    else if (a == "--for") run_for = std::atof(argv[i + 1]);
    else if (a == "--suivi") follow = std::string(argv[i + 1]) != "0";
  }
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  auto seconds_since = [](clock::time_point t) { return std::chrono::duration<double>(clock::now() - t).count(); };
  platform::SpoutReader reader(name);
  while (!reader.present()) {
    if (seconds_since(start) > wait) {
      std::printf("images 0\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto appeared = clock::now();
  std::optional<platform::SpoutFrame> newest;
  std::uint64_t seen = 0, first_ns = 0, last_ns = 0;
  bool opaque = true, same_size = true, gone = false;
  std::uint32_t w0 = 0, h0 = 0;
  while (seconds_since(appeared) < run_for) {
    // The pictures sent between the last read and the sender's end are read
    // once it is gone: the newest of them is still there.
    gone = !reader.present();
    auto f = reader.read(newest ? newest->number : 0);
    if (!f) {
      if (gone) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (seen == 0) {
      first_ns = f->sent_ns;
      w0 = f->width;
      h0 = f->height;
    }
    ++seen;
    last_ns = f->sent_ns;
    same_size = same_size && f->width == w0 && f->height == h0;
    for (std::size_t i = 3; i < f->rgba.size(); i += 4)
      if (f->rgba[i] != 255) {
        opaque = false;
        break;
      }
    if (follow) {
      double sum[3] = {0, 0, 0};
      std::size_t n = 0;
      for (std::uint32_t y = f->height / 3; y < 2 * f->height / 3; ++y)
        for (std::uint32_t x = f->width / 3; x < 2 * f->width / 3; ++x, ++n)
          for (int c = 0; c < 3; ++c) sum[c] += f->rgba[(std::size_t{y} * f->width + x) * 4 + c];
      if (n > 0)
        std::printf("image %llu %.0f %.0f %.0f %.3f\n", static_cast<unsigned long long>(f->number), sum[0] / n,
                    sum[1] / n, sum[2] / n, static_cast<double>(f->sent_ns - first_ns) * 1e-9);
    }
    newest = std::move(f);
  }
  std::printf("images %llu\n", static_cast<unsigned long long>(seen));
  if (newest) {
    std::printf("taille %ux%u\n", newest->width, newest->height);
    const double span = static_cast<double>(last_ns - first_ns) * 1e-9;
    std::printf("debit %.2f\n", seen > 1 && span > 0.0 ? static_cast<double>(seen - 1) / span : 0.0);
    std::printf("opaque %d\n", opaque ? 1 : 0);
    std::printf("tailles_constantes %d\n", same_size ? 1 : 0);
    if (!png.empty()) {
      gfx::Image img(newest->width, newest->height);
      img.rgba = newest->rgba;
      if (auto st = gfx::write_png(png, img); !st) std::fprintf(stderr, "png : %s\n", st.error().c_str());
    }
  }
  std::printf("disparu %d\n", gone ? 1 : 0);
  return seen > 0 ? 0 : 1;
}
