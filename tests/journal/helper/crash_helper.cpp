// Crashes on purpose, the way its argument says, after writing a log with
// more lines than a crash report keeps. Run by the journal tests with
// KELVARO_DONNEES pointing at a fresh folder.
#include <spdlog/spdlog.h>

#include <sys/mman.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "journal/detail.h"
#include "journal/layer.h"
#include "journal/plantage.h"

namespace {

// A store to a page that allows no access: a real fault, which the
// sanitizers do not intercept before the hook sees it.
void segfault() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) std::abort();
  *static_cast<volatile int*>(page) = 1;
}

int depth(int n) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(n);
  return n > 1 << 30 ? frame[0] : depth(n + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  journal::install_panic_hook();
  journal::install(journal::layer());
  for (int i = 0; i < 340; ++i) spdlog::info("ligne {} avant le plantage", i);
  spdlog::warn("texte d'utilisateur : a\nb\x1b[31m");

  if (mode == "exception") throw std::runtime_error("plantage volontaire");
  if (mode == "panic") journal::panic("plantage volontaire " + std::to_string(42));
  if (mode == "non-texte") throw 42;
  if (mode == "signal") segfault();
  if (mode == "abort") std::abort();
  if (mode == "dans-le-rapport") {
    journal::detail::crash_inside_hook_for_tests = true;
    segfault();
  }
  if (mode == "fil") {
    auto t = journal::spawn_worker("calcul", [] { throw std::runtime_error("dans le fil"); });
    if (!t) return 3;
    t->join();
    return 0;  // the process goes on after a worker's failure
  }
  if (mode == "fil-anonyme") {
    std::thread([] { segfault(); }).join();
  }
  if (mode == "debordement") {
    auto t = journal::spawn_worker("profond", [] { std::printf("%d\n", depth(0)); });
    if (t) t->join();
  }
  if (mode == "deux-fils") {
    // Two workers failing in the same second: two reports, neither replaced.
    auto a = journal::spawn_worker("un", [] { throw std::runtime_error("un"); });
    auto b = journal::spawn_worker("deux", [] { throw std::runtime_error("deux"); });
    if (a) a->join();
    if (b) b->join();
    return 0;
  }
  return 1;
}
