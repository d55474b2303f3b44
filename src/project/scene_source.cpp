#include "project/scene_source.h"

#include <charconv>
#include <cstdint>

namespace project {

namespace {

// A decimal integer with an optional single leading sign, the whole piece,
// read as a 64-bit number of which the low 32 bits are kept (so 2^32 + 10
// reads as 10 and -1 as a width of 4294967295); a piece that is not such a
// number, or beyond the 64-bit range, gives 0.
template <class I>
I key_number(std::string_view piece) {
  bool negative = false;
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  if (piece.empty() || piece.front() == '+' || piece.front() == '-') return 0;
  std::uint64_t magnitude = 0;
  auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), magnitude);
  if (ec != std::errc() || p != piece.data() + piece.size()) return 0;
  // The signed 64-bit range: up to 2^63 - 1, or 2^63 with a minus sign.
  constexpr std::uint64_t kMax = std::uint64_t{1} << 63;
  if (magnitude > kMax || (magnitude == kMax && !negative)) return 0;
  const std::uint64_t bits = negative ? std::uint64_t{0} - magnitude : magnitude;
  return static_cast<I>(static_cast<std::uint32_t>(bits & 0xffffffffu));
}

}  // namespace

std::string source_key_text(const SceneSource& s) {
  struct Key {
    std::string operator()(const repr::Blender& b) const { return b.fichier; }
    std::string operator()(const repr::Procedurale& p) const { return "proc:" + p.nom; }
    std::string operator()(const repr::Video& v) const { return "video:" + v.fichier; }
    std::string operator()(const repr::Camera& c) const { return "camera:" + c.nom; }
    std::string operator()(const repr::Ecran& e) const {
      return "screen:" + e.nom + "|" + std::to_string(e.x) + "|" + std::to_string(e.y) + "|" +
             std::to_string(e.l) + "|" + std::to_string(e.h);
    }
    std::string operator()(const repr::Fenetre& f) const { return "window:" + f.titre; }
  };
  return std::visit(Key{}, s);
}

SceneSource source_from_key_text(std::string_view key) {
  const std::size_t colon = key.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view prefix = key.substr(0, colon);
    const std::string rest(key.substr(colon + 1));
    if (prefix == "proc") return repr::Procedurale{rest};
    if (prefix == "video") return repr::Video{rest};
    if (prefix == "camera") return repr::Camera{rest};
    if (prefix == "window") return repr::Fenetre{rest};
    if (prefix == "screen") {
      std::string_view pieces[5];
      std::string_view tail = key.substr(colon + 1);
      std::size_t n = 0;
      while (n < 5) {
        const std::size_t bar = tail.find('|');
        pieces[n++] = tail.substr(0, bar);
        if (bar == std::string_view::npos) break;
        tail.remove_prefix(bar + 1);
      }
      repr::Ecran e;
      e.nom = std::string(pieces[0]);
      if (n > 1) e.x = key_number<std::int32_t>(pieces[1]);
      if (n > 2) e.y = key_number<std::int32_t>(pieces[2]);
      if (n > 3) e.l = key_number<std::uint32_t>(pieces[3]);
      if (n > 4) e.h = key_number<std::uint32_t>(pieces[4]);
      return e;
    }
  }
  // A model path (also a whole Windows path, whose drive letter is no
  // prefix), with "/" between its parts.
  std::string path(key);
  for (char& c : path)
    if (c == '\\') c = '/';
  return repr::Blender{std::move(path)};
}

}  // namespace project
