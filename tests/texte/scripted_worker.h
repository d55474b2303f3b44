/*
 * Lets a test play the worker's part on its own thread. Building a Scripted starts a Texts whose
 * worker function only moves the job receiver and the shared state into Captured. The helpers then
 * drain jobs, or write results, font lists and added families into the shared state, each under
 * the lock that guards it.
 */
#pragma once
// A text service whose worker hands its receiving end to the test, which
// then reads the jobs and answers them itself, step by step.
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "support/eventually.h"
#include "texte/texts.h"

namespace texte_testing {

struct Captured {
  std::mutex m;
  std::optional<core::Receiver<texte::TextJob>> jobs;
  std::shared_ptr<texte::Shared> shared;
};

struct Scripted {
  // Declared before texts because members are built in declaration order and the worker function
  // copies this pointer.
  std::shared_ptr<Captured> cap = std::make_shared<Captured>();
  texte::Texts texts;

  Scripted()
      : texts([c = cap](core::Receiver<texte::TextJob> jobs, std::shared_ptr<texte::Shared> shared) {
          std::lock_guard l(c->m);
          c->jobs.emplace(std::move(jobs));
          c->shared = std::move(shared);
        }) {
    // The worker function may run after the Texts constructor returns; until it has, jobs is empty
    // and sent() could not use it.
    testing_support::eventually([&] {
      std::lock_guard l(cap->m);
      return cap->jobs.has_value();
    });
  }

  // The jobs sent so far, oldest first.
  std::vector<texte::TextJob> sent() {
    std::lock_guard l(cap->m);
    return cap->jobs->drain();
  }
  std::vector<texte::RenderJob> renders() {
    std::vector<texte::RenderJob> out;
    // Draining removes every waiting job, so font jobs are dropped here and a second call returns
    // only later renders.
    for (auto& j : sent())
      if (auto* r = std::get_if<texte::RenderJob>(&j)) out.push_back(std::move(*r));
    return out;
  }
  void answer(const std::string& key, std::optional<texte::TextImage> image) {
    std::lock_guard l(cap->shared->done_lock);
    cap->shared->done.push_back({key, std::move(image)});
  }
  void publish(texte::FontLists lists) {
    std::lock_guard l(cap->shared->families_lock);
    cap->shared->families = std::move(lists);
  }
  void add_family(std::string name) {
    std::lock_guard l(cap->shared->added_lock);
    cap->shared->added.push_back(std::move(name));
  }
};

inline texte::TextImage picture(std::uint32_t w, std::uint32_t h) {
  texte::TextImage p;
  p.width = w;
  p.height = h;
  p.pixels.assign(std::size_t(w) * h * 4, 0);
  return p;
}

}  // namespace texte_testing
