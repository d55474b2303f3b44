/*
 * Turns bindings and control paths into what learn mode shows, and applies its removals to the
 * project. A path goes from `set_current` through one slot per thread into a `TakenPath`, which
 * borrows the slot's text instead of copying it. `build_view` labels the bindings of the current
 * mode into a `Badges` table, an open-addressed hash table whose strings sit in one block of text.
 * `show` cuts a path into parts and picks the navigation targets from them.
 */
#include "ui/apprentissage/rules.h"

#include <algorithm>
#include <charconv>

#include "i18n/i18n.h"
#include "project/scene_ops.h"

namespace ui::apprentissage {

namespace {

// The current path's text keeps its buffer from one control to the next.
// A TakenPath reads it in place (`lender`) until another path is named,
// which first moves the text into the TakenPath's own.
struct CurrentSlot {
  // Outlives `set`: once a TakenPath has taken the path, `set` is false but `lender` still reads
  // this text, so a writer first hands it over with `keep`.
  std::string text;
  bool set = false;
  TakenPath* lender = nullptr;
};
thread_local CurrentSlot CURRENT;

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

void append_ctl_label(std::string& out, const project::Ctl& ctl) {
  // Written out by hand: the learn view labels every binding of its mode
  // each frame, and a formatting call cost more than the rest of the table.
  auto number = [&](int v) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
  };
  if (const auto* cc = std::get_if<project::ctl::Cc>(&ctl)) {
    out += "CC ";
    number(cc->num);
    out += " · ";
    number(cc->canal);
    return;
  }
  if (const auto* n = std::get_if<project::ctl::Note>(&ctl)) {
    static constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Twelve notes to the octave, counted from -2: 60 gives 60 % 12 = 0 and 60 / 12 - 2 = 3, hence
    // "C3"; 0 gives "C-2" and 127 gives "G8".
    out += kNames[n->num % 12];
    number(static_cast<int>(n->num / 12) - 2);
    out += " · ";
    number(n->canal);
    return;
  }
  std::string_view k = std::get<project::ctl::Touche>(ctl).nom;
  // "KeyQ" becomes "Q" and "Digit0" becomes "0"; a name that matches no test, such as "Space", is
  // written whole.
  if (k.size() > 2 && starts_with(k, "Key"))
    k.remove_prefix(3);
  else if (k.size() > 4 && starts_with(k, "Digit"))
    k.remove_prefix(5);
  if (k == "ArrowLeft") k = "←";
  else if (k == "ArrowUp") k = "↑";
  else if (k == "ArrowRight") k = "→";
  else if (k == "ArrowDown") k = "↓";
  else if (k.size() >= 6 && starts_with(k, "Numpad")) {
    out += i18n::tr_args("Pavé {touche}", {{"touche", k.substr(6)}});
    return;
  }
  out += k;
}

std::string ctl_label(const project::Ctl& ctl) {
  std::string out;
  append_ctl_label(out, ctl);
  return out;
}

void set_current(std::string path) {
  CurrentSlot& c = CURRENT;
  // The borrower takes the old text before it is overwritten; otherwise its view would show the
  // new path.
  if (c.lender) c.lender->keep(c.text);
  c.lender = nullptr;
  c.text = std::move(path);
  c.set = true;
}
void set_current_str(std::string_view path) {
  CurrentSlot& c = CURRENT;
  if (c.lender) c.lender->keep(c.text);
  c.lender = nullptr;
  c.text.assign(path.data(), path.size());
  c.set = true;
}
std::optional<std::string> take_current() {
  if (!CURRENT.set) return std::nullopt;
  CURRENT.set = false;
  return std::move(CURRENT.text);
}

// `set` is true only while no lender is registered, since both setters clear `lender`, so no other
// borrower is displaced here.
TakenPath::TakenPath() {
  CurrentSlot& c = CURRENT;
  if (!c.set) return;
  c.set = false;
  c.lender = this;
  shown_ = &c.text;
}

void TakenPath::keep(std::string& slot) {
  text_.swap(slot);
  shown_ = &text_;
}

TakenPath::~TakenPath() {
  CurrentSlot& c = CURRENT;
  // A taken path ends in one of three ways: still borrowed, so only the link is cut; moved here
  // with the slot unset, so the buffer returns; or the slot holds a newer path, which must stay,
  // and the old text goes with this object.
  if (c.lender == this)
    c.lender = nullptr;  // the slot still holds the text (and its buffer)
  else if (shown_ == &text_ && !c.set)
    c.text.swap(text_);  // moved out meanwhile: the buffer goes back
}

Badges::Badges(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  reserve(entries.size());
  for (const auto& [path, badge] : entries) set(path, badge);
}

std::uint64_t Badges::hash_of(std::string_view path) {
  const std::uint64_t h = std::hash<std::string_view>{}(path);
  // 0 marks an empty slot, so a real hash of 0 is stored as 1; a clash with another path is
  // settled by comparing the texts.
  return h != 0 ? h : 1;
}

void Badges::reserve(std::size_t n) {
  if (n * 2 > slots_.size()) grow(n);
  text_.reserve(n * 32);  // a path and its badge, most often
}

void Badges::grow(std::size_t n) {
  // The smallest power of two, from 16 up, that n paths fill at most by half: 9 paths need 18
  // slots and get 32.
  std::size_t size = 16;
  while (size < n * 2) size *= 2;
  std::vector<Slot> old(size);
  old.swap(slots_);
  const std::size_t mask = size - 1;
  for (const Slot& s : old) {
    if (s.hash == 0) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].hash != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

const Badges::Slot* Badges::slot_of(std::string_view path, std::uint64_t h) const {
  // At most half full: a probe always meets an empty slot.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.hash == 0 || (s.hash == h && path_of(s) == path)) return &s;
  }
}

void Badges::set(std::string_view path, std::string_view badge) {
  // Growing comes before the lookup, because it replaces the slots and because `slot_of` needs an
  // empty one to stop at. With 8 paths in 16 slots the next call grows the table, even to replace
  // a badge.
  if ((count_ + 1) * 2 > slots_.size()) grow(count_ + 1);
  const std::uint64_t h = hash_of(path);
  Slot& s = slots_[static_cast<std::size_t>(slot_of(path, h) - slots_.data())];
  if (s.hash == 0) {
    s.hash = h;
    // Offsets, not views, because appending may move the block.
    s.path = static_cast<std::uint32_t>(text_.size());
    s.path_size = static_cast<std::uint32_t>(path.size());
    text_.append(path);
    ++count_;
  }
  // A replaced badge's text stays in the block unused: a table lives one frame.
  s.badge = static_cast<std::uint32_t>(text_.size());
  s.badge_size = static_cast<std::uint32_t>(badge.size());
  text_.append(badge);
}

std::optional<std::string_view> Badges::find(std::string_view path) const {
  // An empty table may have no slots at all, and `slot_of` could not probe it.
  if (count_ == 0) return std::nullopt;
  const Slot* s = slot_of(path, hash_of(path));
  if (s->hash == 0) return std::nullopt;
  return badge_of(*s);
}

// Paths are unique, so equal counts and the same badge for each path are enough; slot order and
// leftover text do not matter.
bool Badges::operator==(const Badges& o) const {
  if (count_ != o.count_) return false;
  for (const Slot& s : slots_)
    if (s.hash != 0 && o.find(path_of(s)) != badge_of(s)) return false;
  return true;
}

bool is_key_binding(const project::Assoc& a) { return std::holds_alternative<project::ctl::Touche>(a.ctl); }

LearnView build_view(const midi::Midi& m, const std::vector<project::Assoc>& bindings) {
  LearnView v;
  v.chosen = m.chosen;
  v.mode = m.learn;
  // Off mode keeps the default empty table, so `badges` is not null here either.
  if (m.learn == midi::Learn::None) return v;
  auto badges = std::make_shared<Badges>();
  badges->reserve(bindings.size());
  const bool keys = m.learn == midi::Learn::Keyboard;
  std::string label;  // one buffer for every label
  for (const project::Assoc& a : bindings) {
    if (is_key_binding(a) != keys) continue;
    label.clear();
    append_ctl_label(label, a.ctl);
    badges->set(a.chemin, label);
  }
  v.badges = std::move(badges);
  return v;
}

// A range target on a controller gets `bounds` and `relative`; on a note or a key, `hold` replaces
// `relative`. No target, or an action, leaves all three off.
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
  // Empty parts are kept: "scene/s1/fx" gives three parts, and an empty path gives one empty part,
  // so `w[0]` exists.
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
    // Tested before the general scene case, which would otherwise open the studio for this path
    // too.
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
  // The kind is compared too, so a path bound to both a key and a note loses only the bindings of
  // the current mode.
  std::erase_if(p.midi, [&](const project::Assoc& a) { return a.chemin == *m.chosen && is_key_binding(a) == keys; });
  (void)before;
  p.modified = true;
}

}  // namespace ui::apprentissage
