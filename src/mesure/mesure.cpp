/*
 * Measures a run of the program, writes a text report and then asks the application to exit. The
 * systems work on one shared Mesure resource: one stamps the start of the frame, two bracket the
 * interface system, and the last turns those stamps into a sample. That last system also gathers
 * the renderer's GPU times and discards them until the warm-up is over. Once the asked length has
 * passed, it times a few operations and builds the report. Without a valid length in the
 * environment, plugin adds neither the resource nor the systems.
 */
#include "mesure/mesure.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <set>
#include <string_view>

#include <spdlog/spdlog.h>

#include "core/number_text.h"
#include "dossier/fichier.h"
#include "ecs/app.h"
#include "gfx/render/render_plugin.h"
#include "live/live.h"
#include "project/config.h"
#include "project/folders.h"
#include "project/project.h"

namespace mesure {

namespace {

// The interface's main system (ui::kUiSystem; its header pulls in the toolkit).
constexpr const char* kUi = "ui::ui";
constexpr std::string_view kPrefix = "render/";
constexpr std::string_view kSuffix = "/elapsed_gpu";

Instant now() { return std::chrono::steady_clock::now(); }

// The average cost of one call over `runs` calls, in milliseconds.
template <typename F>
double batch(int runs, F&& op) {
  // The clock is read once around the whole batch, so its own cost is shared out: 5 calls taking
  // 40 ms together give 8 ms.
  const Instant a = now();
  for (int i = 0; i < runs; ++i) op();
  return ms_between(a, now()) / runs;
}

// Called by end after the last sample is stored, so the time these calls take does not weigh on
// the measured frames.
Operations time_operations(const project::Project* p) {
  Operations o;
  o.list_projects = batch(5, [] { (void)project::list_projects(); });
  o.config_load = batch(50, [] { (void)project::Config::load(); });
  // Without a project an empty one is serialised, so the row still gets a value.
  const project::Project empty;
  const project::Project& shown = p ? *p : empty;
  o.project_json = batch(20, [&] { (void)shown.stored().to_value(); });
  o.env_read = batch(1000, [] {
    const char* v = std::getenv("TIRLUNE_TEST_LIVE");
    // Kept from being folded away: the read is what is timed.
    asm volatile("" : : "r"(v) : "memory");
  });
  return o;
}

void begin(ecs::SystemContext& ctx) {
  if (auto m = ctx.res_mut<Mesure>()) m->frame_start = now();
}

void ui_begin(ecs::SystemContext& ctx) {
  if (auto m = ctx.res_mut<Mesure>()) m->interface_start = now();
}

void ui_end(ecs::SystemContext& ctx) {
  auto m = ctx.res_mut<Mesure>();
  // No start stamp means there is nothing to measure; interface_time then keeps the 0 that end
  // left after the previous sample.
  if (!m || !m->interface_start) return;
  m->interface_time = ms_between(*m->interface_start, now());
  m->interface_start.reset();
}

void end(ecs::SystemContext& ctx) {
  auto m = ctx.res_mut<Mesure>();
  if (!m) return;
  // The stamp is taken and cleared, so a frame that begin did not mark cannot be measured from an
  // older start.
  const std::optional<Instant> started = m->frame_start;
  m->frame_start.reset();
  if (!started) return;
  const float t = ctx.time().elapsed();
  // Runs before the warm-up test on purpose: newest_gpu must advance during the warm-up too, or
  // the old measurements still in the histories would be counted once measuring starts.
  if (const auto* d = ctx.res<gfx::RenderDiagnostics>()) accumulate_gpu(*m, *d);
  const auto* lv = ctx.res<live::Live>();
  const bool in_startup = lv && lv->phase == live::PHASE_TOUR;
  // Kept by the system between frames; warm_up sets and clears it.
  std::optional<float>& ready = ctx.local<std::optional<float>>();
  if (!warm_up(*m, ready, in_startup, t)) return;
  if (m->written) return;
  // The frame that ends the warm-up is stored as well. It becomes sample 0, which the statistics
  // leave out.
  m->samples.push_back({ctx.time().delta_f64() * 1000.0, ms_between(*started, now()), m->interface_time});
  m->interface_time = 0.0;
  // measuring_start is set whenever warm_up returned true. With a start at 12 s and a length of 10
  // s, the first frame at 22 s or later ends the run.
  if (t < *m->measuring_start + m->run_length) return;
  // Set before the report is made, so frames that still run before the exit add no samples and
  // write no second report.
  m->written = true;
  const std::string text = report_text(*m, time_operations(ctx.res<project::Project>()));
  // Written whole or not at all: a reader never sees half a report. A
  // failure is given up quietly, the log line below carries the report.
  (void)dossier::write_atomic("mesure.txt", text, dossier::Backup::None);
  spdlog::info("mesure écrite :\n{}", text);
  ctx.send(ecs::AppExit{0});
}

}  // namespace

// Null, unreadable, infinite, zero and negative values all give nullopt, which leaves the
// measuring off; a longer run than kMaxRunLength is cut to it.
std::optional<float> parse_run_length(const char* value) {
  if (!value) return std::nullopt;
  const std::optional<double> v = core::parse_decimal(value);
  if (!v || !std::isfinite(*v) || *v <= 0.0) return std::nullopt;
  return static_cast<float>(std::min(*v, static_cast<double>(kMaxRunLength)));
}

double ms_between(Instant a, Instant b) {
  if (b <= a) return 0.0;
  const auto d = b - a;
  // Whole seconds and the remaining nanoseconds are converted apart, then joined: 2.5 s is 2 +
  // 500000000 / 1e9, which gives 2500 ms.
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - s);
  return (static_cast<double>(s.count()) + static_cast<double>(ns.count()) / 1e9) * 1000.0;
}

// Sample 0 is skipped because its frame time covers the step before measuring began. With fewer
// than two samples every figure in the row is 0.
std::string format_row(const std::vector<Sample>& samples, int column) {
  std::vector<double> v;
  if (samples.size() >= 2) {
    v.reserve(samples.size() - 1);
    for (std::size_t i = 1; i < samples.size(); ++i) {
      const Sample& s = samples[i];
      v.push_back(column == 0 ? s.frame : column == 1 ? s.main : s.interface);
    }
  }
  // strong_order ranks every double, NaN included; a plain < would break the ordering std::sort
  // requires if one turned up.
  std::sort(v.begin(), v.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  const std::size_t n = v.size();
  double sum = 0.0;
  for (double x : v) sum += x;
  const double mean = sum / static_cast<double>(n ? n : 1);
  auto quantile = [&](double q) {
    if (n == 0) return 0.0;
    // Picks the nearest measured value, without interpolating: for 10 values the median is at
    // round(4.5) = 5, the sixth smallest.
    return v[static_cast<std::size_t>(std::round(q * static_cast<double>(n - 1)))];
  };
  return fmt::format("moyenne {:6.2f}  médiane {:6.2f}  95 % {:6.2f}  99 % {:6.2f}  max {:7.2f}", mean,
                     quantile(0.5), quantile(0.95), quantile(0.99), quantile(1.0));
}

void accumulate_gpu(Mesure& m, const gfx::RenderDiagnostics& d) {
  // Fixed at entry while newest_gpu moves on in the loop. Comparing with the moving value would
  // drop the other passes measured at the same time as the first.
  const std::optional<double> threshold = m.newest_gpu;
  std::set<double> times;
  for (const auto& [path, history] : d.paths) {
    // The length test keeps prefix and suffix from sharing a slash: "render/elapsed_gpu" has 18
    // characters and matches both, but the two need 19, and the subtraction below would wrap
    // around.
    if (path.size() < kPrefix.size() + kSuffix.size() || !path.starts_with(kPrefix) || !path.ends_with(kSuffix))
      continue;
    const std::string pass = path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size());
    for (const gfx::Measurement& g : history) {
      if (threshold && !(g.time > *threshold)) continue;
      PassTotal& p = m.gpu[pass];
      p.total += g.value;
      ++p.count;
      times.insert(g.time);
      if (!m.newest_gpu || g.time > *m.newest_gpu) m.newest_gpu = g.time;
    }
  }
  // Passes with the same time belong to one frame, so three passes sharing a time add 1 here and
  // not 3.
  m.gpu_frames += static_cast<std::uint32_t>(times.size());
}

// The wait must be unbroken: returning to the startup phase clears ready, and kWarmup is counted
// again from the next frame outside it. Once measuring_start is set, the phase no longer matters.
bool warm_up(Mesure& m, std::optional<float>& ready, bool in_startup_phase, float t) {
  if (m.measuring_start) return true;
  if (!in_startup_phase) {
    if (!ready) ready = t;
    if (t >= *ready + kWarmup) {
      m.measuring_start = t;
      return true;
    }
  } else {
    ready.reset();
  }
  // GPU times of the warm-up are not the steady show's.
  m.gpu.clear();
  // newest_gpu is left as it is, so what was discarded here is not read again.
  m.gpu_frames = 0;
  return false;
}

std::string report_text(const Mesure& m, const Operations& ops) {
  std::string out;
  const std::size_t count = m.samples.size();
  out += fmt::format("images : {}  ({:.1f} par seconde)\n", count, static_cast<double>(count) / m.run_length);
  out += "image entière (ms)   " + format_row(m.samples, 0) + "\n";
  out += "fil principal (ms)   " + format_row(m.samples, 1) + "\n";
  out += "interface (ms)       " + format_row(m.samples, 2) + "\n";
  std::size_t over[3] = {0, 0, 0};
  // Starts at 1 to cover the same samples as the rows above. The counts are nested: a frame of 60
  // ms is in all three.
  for (std::size_t i = 1; i < count; ++i) {
    const double f = m.samples[i].frame;
    over[0] += f > 20.0;
    over[1] += f > 33.0;
    over[2] += f > 50.0;
  }
  out += fmt::format("images de plus de 20 ms : {}, de plus de 33 ms : {}, de plus de 50 ms : {}\n\n", over[0],
                     over[1], over[2]);
  if (!m.gpu.empty()) {
    // Totals are divided by the frames that had GPU times, not by the number of samples: 6 ms over
    // 3 such frames shows as 2 ms.
    const double frames = m.gpu_frames ? m.gpu_frames : 1;
    double sum = 0.0;
    std::vector<std::pair<std::string, PassTotal>> passes(m.gpu.begin(), m.gpu.end());
    for (const auto& [name, p] : passes) sum += p.total;
    // Largest first; the map's name order stays for equal totals.
    std::stable_sort(passes.begin(), passes.end(),
                     [](const auto& a, const auto& b) { return a.second.total > b.second.total; });
    out += fmt::format("carte graphique, par image (ms, sur {} images relevées) : {:.2f} pour les passes relevées\n",
                       m.gpu_frames, sum / frames);
    for (const auto& [name, p] : passes)
      out += fmt::format("  {:<{}} {:6.3f}   ({:.1f} par image)\n", name, kPassColumn, p.total / frames,
                         p.count / frames);
    out += "\n";
  } else {
    out += "carte graphique : aucun relevé (relevés de temps non pris en charge)\n\n";
  }
  out += fmt::format("liste des projets (à l'ouverture du menu Projet) : {:.2f} ms\n", ops.list_projects);
  out += fmt::format("lecture des préférences (config) : {:.3f} ms\n", ops.config_load);
  out += fmt::format("projet entier en JSON (historique) : {:.3f} ms\n", ops.project_json);
  out += fmt::format("variable d'essai lue (std::getenv) : {:.4f} ms\n", ops.env_read);
  return out;
}

void plugin(ecs::App& app) {
  const std::optional<float> length = parse_run_length(std::getenv("TIRLUNE_MESURE"));
  if (!length) return;
  Mesure m;
  m.run_length = *length;
  app.world().insert_resource(std::move(m));
  // The renderer times its passes whenever TIRLUNE_MESURE is set (its
  // plug-in reads the variable), publishing into gfx::RenderDiagnostics.
  app.add_systems(ecs::Schedule::First, ecs::system("mesure::begin", begin));
  // The order around kUi is what makes the interval cover the interface; without it the stamps
  // could both fall on one side.
  app.add_systems(ecs::Schedule::PostUpdate, ecs::system("mesure::ui_begin", ui_begin).before(kUi),
                  ecs::system("mesure::ui_end", ui_end).after(kUi));
  app.add_systems(ecs::Schedule::Last, ecs::system("mesure::end", end));
}

}  // namespace mesure
