#pragma once
// The text service: the resource through which the frame asks the text
// worker for pictures of text layers, adds font files and asks whether a
// font family can be used. Building it starts the worker thread, which lives
// as long as the program.
//
//   texte::Texts texts;                                   // starts texte::worker
//   texts.request(slot, key, filled_text, style, held);   // a job only for a new key
//   texts.take_finished([&](const std::string& key, texte::TextImage&& pic) { ... });
//   texts.ratio(slot);                                    // width / height once taken
//   texts.add_font("/path/Font.ttf");  texts.has_font("Font");
//   texts.has_fonts(families, usable);                    // one look at the lists for all
//   texts.font_mark();                                    // changes when an answer may
//
// Tests give the constructor a worker body of their own (a scripted worker).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/channel.h"
#include "project/text_style.h"
#include "texte/key.h"

namespace texte {

// A finished picture: 1 to 4096 pixels a side, RGBA8 with straight alpha,
// rows top to bottom, (0,0,0,0) where nothing is drawn.
struct TextImage {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

// An entry of `done`: the key of a render job and its picture; no picture
// when a newer job for the same slot replaced it before it was drawn.
struct TextResult {
  std::string key;
  std::optional<TextImage> image;
};

struct RenderJob {
  std::string key;
  std::string text;  // the filled text
  std::uint32_t slot = 0;
  project::Style style;
};
struct FontJob {
  std::string path;
};
using TextJob = std::variant<RenderJob, FontJob>;

// The family names the worker knows, sorted by bytes, without repeats:
// those of the provided fonts (assets/fonts/texte) and all of them.
struct FontLists {
  std::vector<std::string> provided;
  std::vector<std::string> all;
};

// A mark of the lists has_font reads, taken before asking: the lists are
// published once and families are only ever added, so their lengths change
// with every answer has_font could change. Answers kept beside their mark
// hold while the same service gives the same mark.
struct FontMark {
  std::size_t provided = 0, all = 0, added = 0;
  bool operator==(const FontMark&) const = default;
};

// What the frame and the worker share; each part under its own lock, never
// two held at once.
struct Shared {
  std::mutex done_lock;
  std::vector<TextResult> done;
  std::mutex families_lock;
  FontLists families;  // published once by the worker
  std::mutex added_lock;
  std::vector<std::string> added;  // families added at run time, sorted, no repeats
};

using KeySet = std::unordered_set<std::string, KeyHash, KeyEq>;
template <typename V>
using KeyMap = std::unordered_map<std::string, V, KeyHash, KeyEq>;

// The body of the worker thread: it owns the receiving end and serves jobs
// until every sender is gone.
using WorkerBody = std::function<void(core::Receiver<TextJob> jobs, std::shared_ptr<Shared> shared)>;

class Texts {
public:
  // Starts the program's worker (texte::worker on the provided fonts).
  Texts();
  // Starts the given worker body instead.
  explicit Texts(WorkerBody body);

  Texts(Texts&&) noexcept = default;
  Texts& operator=(Texts&&) noexcept = default;

  // Asks for the picture of `key` in `slot` (`held`: the image slots hold
  // or are loading it already). The slot remembers the key; a job is sent
  // only for a key neither held nor pending. Never blocks.
  void request(std::uint32_t slot, std::string_view key, std::string_view text, const project::Style& style,
               bool held);

  // Sends a font file to the worker, once per path for the program's life
  // (paths compared as keys: "/" and "\" alike, case counts).
  void add_font(std::string_view path) const;

  // Whether a family can be used: the default family (""), one added at run
  // time, a provided or installed one; every family before the worker has
  // published its lists.
  bool has_font(std::string_view family) const;
  // has_font for many families at once, each list looked at once for all of
  // them: `usable[i]` for `families[i]` (as many of each).
  void has_fonts(std::span<const std::string_view> families, std::span<char> usable) const;
  // The lists' mark now (both locks taken in turn, nothing copied).
  FontMark font_mark() const;

  // Width / height of the picture of the key the slot last asked for, once
  // that picture has been taken; nothing before.
  std::optional<float> ratio(std::uint32_t slot) const;

  // Takes the finished pictures (once a frame): each entry leaves `pending`;
  // a picture sets its key's ratio and goes to `hand`. An entry without a
  // picture only leaves `pending`, so its layer asks again next frame.
  void take_finished(const std::function<void(const std::string& key, TextImage&& image)>& hand);

  // The tables, used by the frame's systems only.
  KeySet pending;             // keys sent and not come back
  KeyMap<float> ratios;       // width / max(height, 1) of each taken picture
  std::map<std::uint32_t, std::string> slots;  // the key last asked for, per slot

  const std::shared_ptr<Shared>& shared() const { return shared_; }

private:
  core::Sender<TextJob> jobs_;
  std::shared_ptr<Shared> shared_;
  // Font files sent already; its own lock, since add_font needs only shared
  // access to the resource.
  struct SentFonts {
    std::mutex lock;
    KeySet paths;
  };
  std::unique_ptr<SentFonts> sent_fonts_;
  // The provided and installed families by hash, made again when the lists'
  // lengths change (they are published once); read and made under
  // Shared::families_lock.
  struct FamilyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view family) const noexcept { return std::hash<std::string_view>{}(family); }
  };
  struct FamilyIndex {
    std::size_t provided = 0, all = 0;
    std::unordered_set<std::string, FamilyHash, std::equal_to<>> names;
  };
  std::unique_ptr<FamilyIndex> families_;
};

}  // namespace texte
