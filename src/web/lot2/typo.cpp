// "typo": the scene's words one at a time in 5 x 7 dot-matrix letters of
// small blocks or balls; a beat moves to another word, and the letters
// jump, turn, wave, are typed in, zoom or glitch, glowing with the beat.
#include <cmath>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "web/geometry.h"
#include "core/utf8.h"
#include "web/lot2/fields.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

// Shows one word at a time as small solids, one for each lit dot of a 5 x 7 glyph. The text is
// split and put in upper case only when it changes; a beat then picks another word and restarts
// two values, hit, which fades, and typed, which grows. Each frame, animate_typo looks up the
// glyph of every letter it draws, places the dots according to the animation mode and writes all
// the instances in one batch. The glyphs come from a table built once from the font, with accented
// capitals borrowing their base letter.
constexpr std::string_view kTypoKind = "typo";
// These bounds fix the table width: 220 - 33 + 1 = 188 columns. A new glyph outside them would
// need both the bounds and the 188 changed.
constexpr char32_t kFirstCode = 33, kLastCode = 220;

// Rows run from top to bottom and use the five low bits, with bit 4 as the left column.
struct GlyphRow {
  char32_t code;
  std::array<std::uint8_t, 7> rows;
};
constexpr GlyphRow kFont[] = {
    {U'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {U'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {U'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}}, {U'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {U'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {U'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {U'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {U'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {U'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {U'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {U'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {U'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {U'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {U'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {U'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {U'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {U'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {U'@', {0x0E, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0E}},
    {U'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {U'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {U'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {U'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {U'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {U'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {U'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {U'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {U'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {U'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {U'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {U'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {U'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {U'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {U'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {U'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {U'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {U'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {U'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {U'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {U'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {U'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {U'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {U'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {U'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {U'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
};
// Accented capitals drawn as their base letter.
constexpr std::pair<char32_t, char32_t> kAccented[] = {
    {U'À', U'A'}, {U'Â', U'A'}, {U'Ä', U'A'}, {U'Ç', U'C'}, {U'È', U'E'}, {U'É', U'E'}, {U'Ê', U'E'}, {U'Ë', U'E'},
    {U'Î', U'I'}, {U'Ï', U'I'}, {U'Ô', U'O'}, {U'Ö', U'O'}, {U'Ù', U'U'}, {U'Û', U'U'}, {U'Ü', U'U'},
};

// Indexed by row first, then by code minus kFirstCode. Codes without a glyph keep zero rows, and
// put does not check its index, so each code in the two lists has to lie within the bounds.
constexpr std::array<std::array<std::uint8_t, 188>, 7> make_planes() {
  std::array<std::array<std::uint8_t, 188>, 7> planes{};
  const auto put = [&](char32_t at, const std::array<std::uint8_t, 7>& rows) {
    for (std::size_t k = 0; k < 7; ++k) planes[k][at - kFirstCode] = rows[k];
  };
  for (const GlyphRow& g : kFont) put(g.code, g.rows);
  for (const auto& [accented, base] : kAccented)
    for (const GlyphRow& g : kFont)
      if (g.code == base) put(accented, g.rows);
  return planes;
}

// The upper case of a word (full mapping: "ß" gives "SS"), at most
// kTypoMaxChars characters of it.
std::u32string upper(const std::u32string& word) {
  std::u16string in;
  in.reserve(word.size());
  for (const char32_t c : word) {
    if (c <= 0xFFFF) {
      in.push_back(static_cast<char16_t>(c));
    } else {
      // ICU works on UTF-16, so a character above 0xFFFF goes in as a surrogate pair.
      in.push_back(static_cast<char16_t>(U16_LEAD(c)));
      in.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  // Full upper case can turn one UTF-16 unit into three, so the buffer allows for that: 10 units
  // in give room for 38.
  std::u16string out(in.size() * 3 + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t n = u_strToUpper(out.data(), static_cast<std::int32_t>(out.size()), in.data(),
                                      static_cast<std::int32_t>(in.size()), "", &status);
  if (U_FAILURE(status)) return word;  // the letters as typed: most still have a glyph
  std::u32string result;
  // The limit is applied again because the mapping can lengthen a word that was already cut.
  // U16_NEXT moves i by one or two units, joining surrogate pairs.
  for (std::int32_t i = 0; i < n && result.size() < kTypoMaxChars;) {
    UChar32 c;
    U16_NEXT(out.data(), i, n, c);
    result.push_back(static_cast<char32_t>(c));
  }
  return result;
}

}  // namespace

const std::array<std::array<std::uint8_t, 188>, 7> GLYPHS = make_planes();

// A character outside the table, or without a glyph, gives seven empty rows: it draws nothing but
// still takes up its place in the word.
std::array<std::uint8_t, 7> glyph_rows(char32_t c) {
  std::array<std::uint8_t, 7> rows{};
  if (c < kFirstCode || c > kLastCode) return rows;
  for (std::size_t k = 0; k < 7; ++k) rows[k] = GLYPHS[k][c - kFirstCode];
  return rows;
}

std::vector<std::u32string> typo_words(std::string_view text) {
  std::vector<std::u32string> words;
  std::u32string word;
  // A word is cut to its first kTypoMaxChars characters before its case is
  // changed (upper case never has fewer), so a huge pasted word costs no
  // more than a short one.
  const auto flush = [&] {
    if (!word.empty()) words.push_back(upper(word));
    word.clear();
  };
  for (std::size_t at = 0; at < text.size();) {
    const core::utf8::Decoded d = core::utf8::decode(text, at);
    // At least one byte is always consumed, so a decode of length zero cannot stall the loop.
    at += d.length > 0 ? d.length : 1;
    if (core::is_unicode_space(d.code_point)) {
      flush();
    } else if (word.size() < kTypoMaxChars) {
      word.push_back(d.code_point);
    }
  }
  // The last word has no space after it to trigger the flush.
  flush();
  // The list is filled when the text holds no word, because animate_typo takes a modulo by its
  // size. The defaults are copied byte by byte with no case change, so they must be ASCII
  // characters that have a glyph.
  if (words.empty())
    for (const std::string_view w : DEFAULT_WORDS) words.emplace_back(w.begin(), w.end());
  return words;
}

AnimBox build_typo(BuildCtx& ctx) {
  auto s = std::make_unique<TypoAnim>();
  // Blend 3 lets blending() choose between alpha and additive from the palette's first colour,
  // once, at build time.
  const gfx::Handle<WebMat> material = add_material(
      ctx, MatSpec{.mode = 1, .pair = {1.0f, 0.0f}, .flags = kFlagGlow, .size = 1.0f, .blend = 3, .fog = true});
  std::vector<Shape> shapes;
  // The order matters: animate_typo picks a shape by its index, 0 for the block and 1 for the
  // ball.
  shapes.push_back(cuboid(0.9f, 0.9f, 0.4f));
  shapes.push_back(icosahedron(0.5f));
  s->batch = ShapeBatch::spawn(ctx, std::move(shapes), false, material);
  return AnimBox(s.release());
}

void TypoAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_typo(*this, frame, world); }

void animate_typo(TypoAnim& s, const FrameCtx& f, AnimWorld& world) {
  const auto found = f.look.texts.find("texte");
  const std::string_view text = found != f.look.texts.end() ? std::string_view(found->second) : std::string_view();
  // The words are kept until the text differs; the first frame has no stored text and always
  // loads.
  if (!s.text || *s.text != text) {
    s.text = std::string(text);
    s.words = typo_words(text);
  }
  const std::size_t count = s.words.size();

  if (rising(s.last_beat, f.beat, 0.6f)) {
    if (count >= 2) {
      const float r = world.rng.next_f32();
      // The step is 1 to 3 but always less than the number of words, so the word really changes.
      // With 3 words, word 2 and r = 0.7, the step is 1 + floor(1.4) = 2 and the next word is 4 %
      // 3 = 1.
      const std::size_t ahead = 1 + static_cast<std::size_t>(std::floor(static_cast<float>(std::min<std::size_t>(count - 1, 3)) * r));
      s.word = static_cast<std::uint32_t>((s.word + ahead) % count);
    } else {
      s.word = 0;
    }
    s.hit = 1.0f;
    s.typed = 0.0f;
  }
  const float speed = number(f.look, kTypoKind, "vitesse");
  // The exponential makes the fade independent of the frame rate: about 0.37 is left after a
  // quarter of a second. A result that is not finite is dropped, or it would stay in the state for
  // good.
  const float hit = s.hit * std::exp(-4.0f * f.dt);
  if (std::isfinite(hit)) s.hit = hit;
  const float typed = s.typed + f.dt * 14.0f * speed;
  if (std::isfinite(typed)) s.typed = typed;

  // The index survives a change of text, so it may exceed the new list: 5 with two words reads
  // word 1.
  const std::u32string& word = s.words[s.word % count];
  const std::size_t m = word.size();
  s.batch.instances.clear();

  const float t = f.time, v = speed, r = f.reactivity;
  // The dot pitch is constant up to six letters and then shrinks so that long words keep about the
  // same width: twelve letters halve it.
  const float R = 6.0f / static_cast<float>(std::max<std::size_t>(m, 6)) * number(f.look, kTypoKind, "taille") * 0.16f;
  // Half the width in columns: five per letter and one gap between letters, so two letters span 11
  // and H is 5.5.
  const float H = (6.0f * static_cast<float>(m) - 1.0f) / 2.0f;
  const float ticks = std::trunc(14.0f * t * v);
  // The conversion saturates because casting a float outside the range of the integer is undefined
  // behaviour.
  const std::int32_t tick = ticks >= 2147483647.0f ? 2147483647 : ticks > -2147483648.0f ? static_cast<std::int32_t>(ticks)
                                                   : ticks <= -2147483648.0f ? -2147483647 - 1 : 0;  // NaN gives 0
  const std::uint32_t fs = static_cast<std::uint32_t>(tick) * 668265263u;
  // A row is displaced when its hash exceeds this threshold. At 1 none is; a hit of 1 without
  // treble gives 0.76, about a quarter of the rows; the cap of 1.5 stops it at 0.1.
  const float gt = 1.0f - 0.6f * std::fmin(std::fmax(f.treble - 0.25f, 0.0f) * 2.5f * r + 0.4f * s.hit, 1.5f);
  const float zoom = 0.6f * s.hit + 1.0f + 0.15f * f.bass * r;
  const std::uint64_t mode = choice(f.look, kTypoKind, "animation");
  const std::size_t shape = choice(f.look, kTypoKind, "police") >= 1 ? 1 : 0;
  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);

  for (std::size_t ci = 0; ci < m; ++ci) {
    const float sf = static_cast<float>(ci);
    float scale = 1.0f;
    if (mode == 3) {
      // Letters appear in order, so the first one not yet typed ends the word. With typed at 2.3,
      // letter 2 has just arrived and is drawn at 1.35 times its size, settling to 1.
      if (!(sf < s.typed)) break;
      scale = 1.0f + 0.5f * (1.0f - std::fmin(s.typed - sf, 1.0f));
    } else if (mode == 4) {
      scale = zoom;
    }
    const std::array<std::uint8_t, 7> rows = glyph_rows(word[ci]);
    const float a = f.spectrum[(11 * ci) % 60];
    // Four neighbouring letters share a seed, so a displaced row slides across them as one strip.
    const std::uint32_t cs = static_cast<std::uint32_t>(ci / 4) * 2147483647u ^ fs;
    const float w0 = 0.15f * std::sin(2.0f * t * v + sf);
    // Later letters stay at 1 for longer as the hit fades: letter 5 has a factor of 2.5 and only
    // starts to fall below a hit of 0.4.
    const float q = std::fmin((0.3f * sf + 1.0f) * s.hit, 1.0f);
    const float wave = (r * a + 0.4f) * std::sin(3.0f * t * v - 0.7f * sf) * R * 2.0f;
    const float jump = 0.6f * q + 0.4f * a * r;
    const float angle = mode == 1 ? q * kPi + w0 : mode == 0 || mode > 5 ? w0 * (f.mid + 0.3f) : 0.0f;
    const glm::quat turn = glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f));
    for (std::uint32_t k = 0; k < 7; ++k) {
      if (rows[k] == 0) continue;
      // An integer hash of row, group and tick, with unsigned wrapping. It holds the pattern still
      // for a whole tick and takes no draws from world.rng.
      std::uint32_t h = k * 374761393u ^ cs;
      h ^= h >> 13;
      h *= 1274126177u;
      h ^= h >> 16;
      const float g = static_cast<float>(h) / 4294967296.0f * 2.0f - 1.0f;
      // Displacement is in whole dots, so the grid stays aligned: g = 0.8 gives 3 dots.
      const float shift = std::fabs(g) > gt ? std::round(4.0f * g) * R : 0.0f;
      const float W = std::fmin(static_cast<float>(k) / 6.0f + a, 1.0f);
      const glm::vec3 colour = (s.hit + 0.7f) * ((1.0f - W) * ca + W * cb);
      const float y0 = (3.0f - static_cast<float>(k)) * R;
      for (std::uint32_t c = 0; c < 5; ++c) {
        if (!(rows[k] & (1u << (4 - c)))) continue;
        // Each letter starts six columns after the previous one.
        const float x0 = (static_cast<float>(c) + 6.0f * sf - H) * R;
        glm::vec3 at(x0, y0, 0.0f);
        switch (mode) {
          case 1: case 3: break;
          case 2: at.y += wave; break;
          case 4: at = glm::vec3(x0 * zoom, y0 * zoom, 0.0f); break;
          case 5: at.x += shift; break;
          // Mode 0 and unknown modes above 5 land here, matching the condition that gives them
          // their sway.
          default: at.y += jump; break;
        }
        s.batch.instances.push_back({affine(turn, scale * R, at), shape, colour});
      }
    }
  }
  s.batch.write(world.meshes);
}

}  // namespace web::lot2
