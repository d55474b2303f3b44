/*
 * Puts the audio source and the sequencing settings into words, and turns a Journal into JSON and
 * back. One template, encode, drives both writers, so the compact and the indented form hold the
 * same keys in the same order. Reading goes through small typed readers that check the next token
 * before they consume it; read_entry and read_list combine them into entries and lists. A failed
 * Status travels up to read_journal, which returns either the whole journal or that error.
 */
#include "record/report.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <system_error>

#include "core/json/text_in.h"
#include "core/json/text_out.h"
#include "core/number_text.h"
#include "dossier/fichier.h"
#include "i18n/i18n.h"
#include "record/text.h"
#include "live/live.h"

namespace record {

namespace fs = std::filesystem;

// The last branch takes the file alternative without a test: std::get throws when the variant
// holds anything else, so a new kind of source needs its own test above it.
std::string describe_source(const audio::Source& source, bool translate) {
  auto fixed = [&](const char* fr) { return translate ? tr_text(fr) : std::string(fr); };
  if (std::holds_alternative<audio::Demo>(source)) return fixed("démo");
  if (std::holds_alternative<audio::PcSound>(source)) return fixed("son du PC");
  if (const auto* in = std::get_if<audio::Input>(&source))
    return i18n::tr_args_maybe(translate, "entrée : {nom}", {"nom", in->name});
  return audio::file_display_name(std::get<audio::File>(source).path);
}

std::string describe_settings(const live::Live& live, bool translate) {
  auto fixed = [&](const char* fr) { return translate ? tr_text(fr) : std::string(fr); };
  static const char* const reactivity[] = {"réactivité faible", "réactivité normale", "réactivité élevée"};
  // The cap keeps the index inside the three names: a stored 7 reads as entry 2. The effects below
  // are capped the same way.
  std::string out = fixed(reactivity[std::min<unsigned>(live.reactivity, 2)]);
  const char* sep = " · ";
  if (live.auto_length) {
    out += sep + fixed("durée auto");
  } else {
    out += sep + i18n::tr_args_maybe(translate, "au moins {s} s", {"s", fmt::format("{:.1f}", live.min_gap)});
    if (live.timer)
      out += sep + i18n::tr_args_maybe(translate, "au plus {s} s", {"s", fmt::format("{:.0f}", live.max_gap)});
  }
  out += sep + fixed(live.random ? "aléatoire" : "dans l'ordre");
  static const char* const effects[] = {"effets fixes", "effets avec la scène", "effets seuls"};
  out += sep + fixed(effects[std::min<unsigned>(live.fx_auto, 2)]);
  return out;
}

namespace {

// The compact writer: the pretty writer's calls without any white space.
class CompactOut {
public:
  explicit CompactOut(std::string& out) : out_(out) {}
  void null() { value(), out_ += "null"; }
  void boolean(bool b) { value(), out_ += b ? "true" : "false"; }
  void u64(std::uint64_t v) { value(), out_ += std::to_string(v); }
  void f32(float v) { value(), core::append_f32_text(out_, v); }
  void string(std::string_view s) { value(), core::json::TextOut::append_quoted(out_, s); }
  void begin_object() { value(), out_ += '{', first_.push_back(true); }
  void end_object() { out_ += '}', first_.pop_back(); }
  void begin_array() { value(), out_ += '[', first_.push_back(true); }
  void end_array() { out_ += ']', first_.pop_back(); }
  // Takes the comma between members itself, then sets after_key_ so that the value that follows
  // adds none. For a second member b, the key writes the comma, "b" and the colon, and the value
  // is appended directly.
  void key(std::string_view k) {
    value();
    core::json::TextOut::append_quoted(out_, k);
    out_ += ':';
    after_key_ = true;
  }

private:
  // Runs before each key and value to decide on a comma. Directly after a key there is none;
  // otherwise the innermost flag is true for the first element and false from then on, so 1, 2, 3
  // in an array gives [1,2,3]. At the top level the stack is empty and nothing is written.
  void value() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!first_.empty()) {
      if (!first_.back()) out_ += ',';
      first_.back() = false;
    }
  }
  std::string& out_;
  // One entry per open object or array, innermost last; true until its first element is written.
  std::vector<bool> first_;
  bool after_key_ = false;
};

// Non-finite numbers are written as the field's default (0, or null for the
// tempo), so every report reads back; said once per process.
float finite_or_zero(float v) {
  if (std::isfinite(v)) return v;
  static std::atomic<bool> said{false};
  if (!said.exchange(true)) spdlog::warn("enregistrement : une valeur non finie du rapport est écrite 0");
  return 0.0f;
}

// W is CompactOut or core::json::TextOut, which must offer the same calls. source_affichee and
// reglages_affiches are left out here, so a journal read back has them empty until they are filled
// again.
template <class W>
void encode(W& w, const Journal& j) {
  w.begin_object();
  w.key("debut"), w.string(j.debut);
  w.key("source"), w.string(j.source);
  w.key("reglages");
  w.begin_array();
  for (const auto& [t, text] : j.reglages) {
    w.begin_array();
    w.f32(finite_or_zero(t));
    w.string(text);
    w.end_array();
  }
  w.end_array();
  w.key("mesures");
  w.begin_array();
  for (const Frame& f : j.mesures) {
    w.begin_object();
    w.key("t"), w.f32(finite_or_zero(f.t));
    w.key("jauge"), w.f32(finite_or_zero(f.jauge));
    w.key("repere"), w.f32(finite_or_zero(f.repere));
    w.key("moment"), w.u64(f.moment);
    w.key("bpm");
    if (f.bpm && std::isfinite(*f.bpm)) w.f32(*f.bpm);
    else w.null();
    w.key("tempo_fiable"), w.boolean(f.tempo_fiable);
    w.end_object();
  }
  w.end_array();
  w.key("changements");
  w.begin_array();
  for (const Change& c : j.changements) {
    w.begin_object();
    w.key("t"), w.f32(finite_or_zero(c.t));
    w.key("raison"), w.string(c.raison);
    w.key("scene"), w.string(c.scene);
    w.end_object();
  }
  w.end_array();
  w.key("non_suivies");
  w.begin_array();
  for (const Ignored& e : j.non_suivies) {
    w.begin_object();
    w.key("t"), w.f32(finite_or_zero(e.t));
    w.key("rupture"), w.string(e.rupture);
    w.key("raison"), w.string(e.raison);
    w.end_object();
  }
  w.end_array();
  w.key("duree"), w.f32(finite_or_zero(j.duree));
  w.key("decalage_video"), w.f32(finite_or_zero(j.decalage_video));
  w.key("images_sautees"), w.f32(finite_or_zero(j.images_sautees));
  w.end_object();
}

}  // namespace

std::string encode_compact(const Journal& j) {
  std::string out;
  out.reserve(128);
  CompactOut w(out);
  encode(w, j);
  return out;
}

std::string encode_indented(const Journal& j) {
  std::string out;
  core::json::TextOut w(out);
  encode(w, j);
  return out;
}

namespace {

using core::json::Next;
using core::json::TextIn;
using Status = core::Status;

// Looks at the type first so that the error can name what was wanted. Whole numbers load as well
// as fractions; integers beyond 2^24 may be rounded by the float.
Status read_f32(TextIn& in, float& out) {
  if (in.peek() != Next::Number) return in.unexpected("a number");
  core::json::Number n;
  if (Status s = in.read_number(n); !s) return s;
  switch (n.type) {
    case core::json::Number::Type::U64: out = static_cast<float>(n.u); break;
    case core::json::Number::Type::I64: out = static_cast<float>(n.i); break;
    case core::json::Number::Type::F64: out = static_cast<float>(n.d); break;
  }
  return {};
}

Status read_text(TextIn& in, std::string& out) {
  if (in.peek() != Next::String) return in.unexpected("a string");
  return in.read_string(out);
}

Status read_bool(TextIn& in, bool& out) {
  if (in.peek() != Next::Bool) return in.unexpected("a boolean");
  return in.read_bool(out);
}

// The mark is taken before the number is consumed, so the range error points at the number and not
// behind it. 255 loads, 256 and -1 fail; codes above 3 load too, and the drawing leaves them
// unshaded.
Status read_u8(TextIn& in, std::uint8_t& out) {
  const auto at = in.mark();
  if (in.peek() != Next::Number) return in.unexpected("an integer from 0 to 255");
  core::json::Number n;
  if (Status s = in.read_number(n); !s) return s;
  if (n.type != core::json::Number::Type::U64 || n.u > 255) return in.error_at(at, "moment out of range");
  out = static_cast<std::uint8_t>(n.u);
  return {};
}

Status read_bpm(TextIn& in, std::optional<float>& out) {
  if (in.peek() == Next::Null) {
    out.reset();
    return in.read_null();
  }
  float v = 0.0f;
  if (Status s = read_f32(in, v); !s) return s;
  out = v;
  return {};
}

// One entry of a list: an object with its keys in any order (unknown keys
// skipped, each field once and required unless optional), or an array of
// exactly its fields in declared order.
struct Field {
  const char* name;
  bool optional;
  // The callbacks below capture the entry being filled by reference, so a Field must not outlive
  // that entry.
  std::function<Status(TextIn&)> read;
};

// `optional` counts only in the object form. The array form needs all of its elements: a frame
// given as five values fails even though bpm may be missing from an object.
Status read_entry(TextIn& in, const std::vector<Field>& fields) {
  const Next next = in.peek();
  if (next == Next::Array) {
    std::size_t i = 0;
    Status st = in.read_array([&](std::size_t) -> Status {
      if (i >= fields.size()) return in.too_many(i);
      return fields[i++].read(in);
    });
    if (!st) return st;
    if (i != fields.size()) return in.error_here("entry with " + std::to_string(i) + " elements");
    return {};
  }
  if (next != Next::Object) return in.unexpected("an object or an array");
  std::vector<bool> seen(fields.size(), false);
  Status st = in.read_object([&](std::string_view key) -> Status {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (key != fields[i].name) continue;
      if (seen[i]) return in.error_here(std::string("duplicate field `") + fields[i].name + "`");
      seen[i] = true;
      return fields[i].read(in);
    }
    // The value of an unknown key must still be consumed, or the parser would stand in front of it
    // when it expects the next key.
    return in.skip();
  });
  if (!st) return st;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!seen[i] && !fields[i].optional) return in.error_here(std::string("missing field `") + fields[i].name + "`");
  return {};
}

// Appends an element only once `one` has read it in full. After a failure the earlier elements
// stay in `out`; read_journal then drops the whole journal.
template <class T, class F>
Status read_list(TextIn& in, std::vector<T>& out, F&& one) {
  if (in.peek() != Next::Array) return in.unexpected("an array");
  out.clear();
  return in.read_array([&](std::size_t) -> Status {
    T v{};
    if (Status s = one(in, v); !s) return s;
    out.push_back(std::move(v));
    return {};
  });
}

Status read_frame(TextIn& in, Frame& f) {
  return read_entry(in, {{"t", false, [&](TextIn& i) { return read_f32(i, f.t); }},
                         {"jauge", false, [&](TextIn& i) { return read_f32(i, f.jauge); }},
                         {"repere", false, [&](TextIn& i) { return read_f32(i, f.repere); }},
                         {"moment", false, [&](TextIn& i) { return read_u8(i, f.moment); }},
                         {"bpm", true, [&](TextIn& i) { return read_bpm(i, f.bpm); }},
                         {"tempo_fiable", false, [&](TextIn& i) { return read_bool(i, f.tempo_fiable); }}});
}

Status read_change(TextIn& in, Change& c) {
  return read_entry(in, {{"t", false, [&](TextIn& i) { return read_f32(i, c.t); }},
                         {"raison", false, [&](TextIn& i) { return read_text(i, c.raison); }},
                         {"scene", false, [&](TextIn& i) { return read_text(i, c.scene); }}});
}

Status read_ignored(TextIn& in, Ignored& e) {
  return read_entry(in, {{"t", false, [&](TextIn& i) { return read_f32(i, e.t); }},
                         {"rupture", false, [&](TextIn& i) { return read_text(i, e.rupture); }},
                         {"raison", false, [&](TextIn& i) { return read_text(i, e.raison); }}});
}

// The count moves on before each read, so [1.5] ends with 1 and fails the check below, while a
// third element is refused at once.
Status read_setting(TextIn& in, std::pair<float, std::string>& p) {
  if (in.peek() != Next::Array) return in.unexpected("an array [t, text]");
  std::size_t i = 0;
  Status st = in.read_array([&](std::size_t) -> Status {
    if (i == 0) return ++i, read_f32(in, p.first);
    if (i == 1) return ++i, read_text(in, p.second);
    return in.too_many(i);
  });
  if (!st) return st;
  if (i != 2) return in.error_here("a settings entry needs two elements");
  return {};
}

}  // namespace

// Fields start at the Journal's defaults, so an absent duree stays 0 and an absent list stays
// empty.
core::Result<Journal> read_journal(std::string_view bytes) {
  TextIn in(bytes);
  Journal j;
  if (in.peek() != Next::Object) return core::err(in.unexpected("a recording report").error());
  std::set<std::string, std::less<>> seen;
  Status st = in.read_object([&](std::string_view key) -> Status {
    // Unknown keys go into the set too, so repeating one fails here, whereas read_entry skips
    // repeated unknown keys without complaint.
    if (!seen.emplace(key).second) return in.error_here("duplicate field `" + std::string(key) + "`");
    if (key == "debut") return read_text(in, j.debut);
    if (key == "source") return read_text(in, j.source);
    if (key == "reglages") return read_list(in, j.reglages, read_setting);
    if (key == "mesures") return read_list(in, j.mesures, read_frame);
    if (key == "changements") return read_list(in, j.changements, read_change);
    if (key == "non_suivies") return read_list(in, j.non_suivies, read_ignored);
    if (key == "duree") return read_f32(in, j.duree);
    if (key == "decalage_video") return read_f32(in, j.decalage_video);
    if (key == "images_sautees") return read_f32(in, j.images_sautees);
    return in.skip();
  });
  if (!st) return core::err(st.error());
  if (Status s = in.finish(); !s) return core::err(s.error());
  return j;
}

// Takes its arguments by value, so the thread owns its copy and the recorder's journal can go on
// changing. With `ec` given, a failing exists() returns false instead of throwing, and the
// snapshot is skipped.
void write_measures(Journal journal, fs::path path, fs::path keep_while) {
  std::error_code ec;
  if (!fs::exists(keep_while, ec)) return;
  (void)dossier::write_atomic(path, encode_compact(journal));
}

}  // namespace record
