#pragma once
// Positions of texts in a table built for one pass: the missing-files
// window's lists, the media upkeep's listing.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace ui::fichiers {

// Positions of texts by their bytes, for one pass over texts that outlive it
// (open addressing over views: no allocation per text).
class TextIndex {
public:
  explicit TextIndex(std::size_t texts) : slots_(std::bit_ceil(2 * texts + 2)) {}
  // The position the text was first given, giving it `at` when it is new.
  std::uint32_t first(std::string_view text, std::uint32_t at) {
    Slot& s = slots_[slot(text)];
    if (s.at == kNone) s = {text, at};
    return s.at;
  }
  std::optional<std::uint32_t> find(std::string_view text) const {
    const Slot& s = slots_[slot(text)];
    if (s.at == kNone) return std::nullopt;
    return s.at;
  }

private:
  static constexpr std::uint32_t kNone = ~0u;
  struct Slot {
    std::string_view text;
    std::uint32_t at = kNone;
  };
  // Eight bytes at a time, then the 64-bit finaliser of MurmurHash3, whose
  // every output bit depends on every input bit (ids like "clip-12" differ
  // in a byte or two): a path of a few dozen bytes costs a few
  // multiplications.
  static std::uint64_t hash(std::string_view text) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      h = (h ^ w) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 32;
    }
    // The last bytes by loads of a fixed size, overlapping those read: the
    // length is in the seed already.
    std::uint64_t w = 0;
    if (text.size() >= 8) {
      std::memcpy(&w, text.data() + text.size() - 8, 8);
    } else if (n >= 4) {
      std::uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      w = a | std::uint64_t{b} << 32;
    } else if (n > 0) {
      const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
      w = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
    }
    h ^= w;
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
  }
  // The text's slot, or the free one where it would go (never full: at most
  // half the slots are taken).
  std::size_t slot(std::string_view text) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash(text) & mask;
    while (slots_[i].at != kNone && slots_[i].text != text) i = (i + 1) & mask;
    return i;
  }
  std::vector<Slot> slots_;
};

}  // namespace ui::fichiers
