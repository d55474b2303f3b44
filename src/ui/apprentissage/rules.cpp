#include "ui/apprentissage/rules.h"

#include <algorithm>

#include <fmt/format.h>

#include "i18n/i18n.h"
#include "project/scene_ops.h"

namespace ui::apprentissage {

namespace {

thread_local std::optional<std::string> CURRENT;

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::string ctl_label(const project::Ctl& ctl) {
  if (const auto* cc = std::get_if<project::ctl::Cc>(&ctl)) return fmt::format("CC {} · {}", cc->num, cc->canal);
  if (const auto* n = std::get_if<project::ctl::Note>(&ctl)) {
    static constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return fmt::format("{}{} · {}", kNames[n->num % 12], static_cast<int>(n->num / 12) - 2, n->canal);
  }
  std::string_view k = std::get<project::ctl::Touche>(ctl).nom;
  if (k.size() > 2 && starts_with(k, "Key"))
    k.remove_prefix(3);
  else if (k.size() > 4 && starts_with(k, "Digit"))
    k.remove_prefix(5);
  if (k == "ArrowLeft") return "←";
  if (k == "ArrowUp") return "↑";
  if (k == "ArrowRight") return "→";
  if (k == "ArrowDown") return "↓";
  if (k.size() >= 6 && starts_with(k, "Numpad")) return i18n::tr_args("Pavé {touche}", {{"touche", k.substr(6)}});
  return std::string(k);
}

void set_current(std::string path) { CURRENT = std::move(path); }
void set_current_str(std::string_view path) { CURRENT = std::string(path); }
std::optional<std::string> take_current() { return std::exchange(CURRENT, std::nullopt); }

bool is_key_binding(const project::Assoc& a) { return std::holds_alternative<project::ctl::Touche>(a.ctl); }

LearnView build_view(const midi::Midi& m, const std::vector<project::Assoc>& bindings) {
  LearnView v;
  v.chosen = m.chosen;
  v.mode = m.learn;
  if (m.learn == midi::Learn::None) return v;
  auto badges = std::make_shared<Badges>();
  badges->reserve(bindings.size());
  const bool keys = m.learn == midi::Learn::Keyboard;
  for (const project::Assoc& a : bindings)
    if (is_key_binding(a) == keys) (*badges)[a.chemin] = ctl_label(a.ctl);
  v.badges = std::move(badges);
  return v;
}

Options options(const std::optional<midi::Target>& target, const project::Ctl& ctl) {
  Options o;
  if (!target || midi::is_action(*target)) return o;
  o.bounds = std::holds_alternative<midi::Range>(*target);
  if (std::holds_alternative<project::ctl::Cc>(ctl))
    o.relative = true;
  else
    o.hold = true;
  return o;
}

bool has_live_shortcut(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"KeyR",   "KeyE",    "KeyA",    "KeyH",      "KeyF",
                                               "Space",  "Digit0",  "Digit1",  "Digit2",    "Escape",
                                               "Numpad0", "Numpad1", "Numpad2", "ArrowLeft", "ArrowRight"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

std::pair<std::size_t, std::size_t> inputs_count(const std::vector<std::string>& inputs, const midi::SharedNames& muted) {
  std::size_t on = 0;
  for (const std::string& n : inputs) on += midi::is_listened(muted, n) ? 1 : 0;
  return {on, inputs.size()};
}

std::optional<std::size_t> find_layer(std::string_view id, const std::vector<project::Calque>& layers) {
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i].id == id) return i;
  return std::nullopt;
}

void show(std::string_view path, const project::ProjectRecord& p, midi::Midi& m, Navigation& nav) {
  m.chosen = std::string(path);
  std::vector<std::string_view> w;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    w.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  const std::size_t n = w.size();
  if (n >= 2 && w[0] == "style") {
    nav.styles_workshop = std::string(w[1]);
  } else if (n >= 3 && w[0] == "hab") {
    auto h = std::find_if(p.habillages.begin(), p.habillages.end(), [&](const auto& x) { return x.id == w[1]; });
    if (h != p.habillages.end()) {
      nav.dressing = std::string(w[1]);
      nav.layer = find_layer(w[2], h->calques);
    } else {
      nav.studio_request.reset();
    }
  } else if (w[0] == "scene" && n == 3 && w[2] == "lancer") {
    nav.studio_request.reset();
  } else if (w[0] == "scene" && n >= 3 && w[2] == "fx") {
    const project::SceneDef* s = project::find_scene(p.scenes, w[1]);
    if (s != nullptr && s->style)
      nav.styles_workshop = *s->style;
    else
      nav.studio_request = std::string(w[1]);
  } else if (w[0] == "scene" && n >= 2) {
    nav.studio_request = std::string(w[1]);
  } else {
    nav.studio_request.reset();
  }
}

void remove_binding(project::Project& p, std::size_t index) {
  if (index >= p.midi.size()) return;
  p.midi.erase(p.midi.begin() + static_cast<std::ptrdiff_t>(index));
  p.modified = true;
}

void remove_chosen(project::Project& p, const midi::Midi& m) {
  if (m.learn == midi::Learn::None || !m.chosen) return;
  const bool keys = m.learn == midi::Learn::Keyboard;
  const auto before = p.midi.size();
  std::erase_if(p.midi, [&](const project::Assoc& a) { return a.chemin == *m.chosen && is_key_binding(a) == keys; });
  (void)before;
  p.modified = true;
}

}  // namespace ui::apprentissage
