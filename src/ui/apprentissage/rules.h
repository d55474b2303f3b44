#pragma once
// Learn mode's rules apart from drawing. The panels name the control they
// are about to draw through `set_current`; the main window builds a
// `LearnView` each frame (chosen path, badges, mode); the learn window asks
// which options a binding offers, navigates to a bound control and carries
// out its remove requests.
//
//   ui::apprentissage::set_current("son/sens");
//   auto view = ui::apprentissage::build_view(midi, project.midi);
//   std::string chip = ui::apprentissage::ctl_label(binding.ctl);   // "CC 7 · 1", "C3 · 1", "Q"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "midi/input.h"
#include "midi/paths.h"
#include "project/project.h"

namespace ui::apprentissage {

// "CC 7 · 1", "C3 · 1" (notes by name and octave), keys by a short name
// ("Q", "0", "←", "Pavé Enter", "Space").
std::string ctl_label(const project::Ctl& ctl);
// The same written at the end of `out`.
void append_ctl_label(std::string& out, const project::Ctl& ctl);

// The control path a panel is about to draw, one slot per thread: setting
// replaces, taking empties.
void set_current(std::string path);
void set_current_str(std::string_view path);
std::optional<std::string> take_current();

// The current path taken for the time of one control's drawing: the slot
// is empty from the start, and its text is read where it lies (and stays
// there) unless another path is set meanwhile, which moves it here first,
// so that naming a control page after page reuses one buffer and copies
// nothing (no string made per control).
class TakenPath {
public:
  TakenPath();
  ~TakenPath();
  TakenPath(const TakenPath&) = delete;
  TakenPath& operator=(const TakenPath&) = delete;
  std::optional<std::string_view> get() const {
    return shown_ ? std::optional<std::string_view>(*shown_) : std::nullopt;
  }
  // Takes the slot's text before another path replaces it.
  void keep(std::string& slot);

private:
  std::string text_;
  const std::string* shown_ = nullptr;  // the slot's text, or text_; null without a path
};

// The badge of each bound path in a frame: one table built once a frame (the
// paths and badges in one block of text), looked up by a borrowed path, so
// that marking a control makes no string.
class Badges {
public:
  Badges() = default;
  Badges(std::initializer_list<std::pair<std::string_view, std::string_view>> entries);
  void reserve(std::size_t n);
  // The badge of the path, replacing an earlier one.
  void set(std::string_view path, std::string_view badge);
  std::optional<std::string_view> find(std::string_view path) const;
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // The same paths with the same badges.
  bool operator==(const Badges& o) const;

private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty
    std::uint32_t path = 0, path_size = 0, badge = 0, badge_size = 0;
  };
  static std::uint64_t hash_of(std::string_view path);
  const Slot* slot_of(std::string_view path, std::uint64_t h) const;
  std::string_view path_of(const Slot& s) const { return std::string_view(text_).substr(s.path, s.path_size); }
  std::string_view badge_of(const Slot& s) const { return std::string_view(text_).substr(s.badge, s.badge_size); }
  void grow(std::size_t n);
  std::vector<Slot> slots_;  // open addressing, a power of two, at most half full
  std::string text_;
  std::size_t count_ = 0;
};

struct LearnView {
  std::optional<std::string> chosen;
  std::shared_ptr<const Badges> badges = std::make_shared<const Badges>();
  midi::Learn mode = midi::Learn::None;
};

// The view of this frame: a badge per binding of the mode's kind (later
// bindings of a path replacing earlier ones); none in off mode.
LearnView build_view(const midi::Midi& midi, const std::vector<project::Assoc>& bindings);

// Whether a binding is of the keyboard kind (its control a key).
bool is_key_binding(const project::Assoc& a);

// What a binding card offers under its name.
struct Options {
  bool bounds = false;    // "Minimum (%)" and "Maximum (%)"
  bool relative = false;  // "Relatif (encodeur sans fin)" (controllers)
  bool hold = false;      // "Bascule" / "Tant que tenu" (notes and keys)
};
Options options(const std::optional<midi::Target>& target, const project::Ctl& ctl);

// Keys that lose their live shortcut once bound.
bool has_live_shortcut(std::string_view key);

// (listened, all) over the inputs found.
std::pair<std::size_t, std::size_t> inputs_count(const std::vector<std::string>& inputs,
                                                 const midi::SharedNames& muted);

// The first layer with that id.
std::optional<std::size_t> find_layer(std::string_view id, const std::vector<project::Calque>& layers);

// Where the interface goes to show a bound control.
struct Navigation {
  std::optional<std::string> studio_request;  // the studio opens that scene
  std::optional<std::string> styles_workshop;
  std::optional<std::string> dressing;
  std::optional<std::size_t> layer;
};
// A show request: the path becomes the chosen one, then the targets follow it.
void show(std::string_view path, const project::ProjectRecord& p, midi::Midi& midi, Navigation& nav);

// A card's "×": the binding at that index goes (later ones move up).
void remove_binding(project::Project& p, std::size_t index);
// Delete or Backspace in learn mode: every binding of the mode's kind whose
// path is the chosen one goes.
void remove_chosen(project::Project& p, const midi::Midi& midi);

}  // namespace ui::apprentissage
