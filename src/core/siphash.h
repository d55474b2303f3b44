#pragma once
// SipHash-1-3: one compression round per 8-byte block and three finalisation
// rounds, over a byte stream fed in pieces. Names text pictures and
// thumbnails by a stable 64-bit value (it is not a secure digest here: the
// keys are public).
//
//   core::SipHasher13 h;            // both keys zero
//   h.write(text); h.write_u8(0xFF);
//   std::uint64_t v = h.finish();
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

class SipHasher13 {
public:
  explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;

  void write(const void* data, std::size_t size) noexcept;
  void write(std::string_view bytes) noexcept { write(bytes.data(), bytes.size()); }
  void write_u8(std::uint8_t byte) noexcept { write(&byte, 1); }

  // The hash of everything written so far; the hasher can go on afterwards.
  std::uint64_t finish() const noexcept;

private:
  void compress(std::uint64_t m) noexcept;

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;   // pending bytes, little-endian
  std::size_t ntail_ = 0;    // how many of them (0 to 7)
  std::uint64_t length_ = 0; // bytes written in all
};

// The hash of one byte string.
std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;

}  // namespace core
