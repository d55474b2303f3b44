#pragma once
// SHA-256 over bytes fed in pieces (OpenSSL EVP), and the digest text rules
// of the catalogue: 64 hexadecimal digits, kept in lower case.
//
//   catalogue::Sha256 h;
//   h.update(piece); ...
//   std::string hex = h.hex();   // 64 lower-case digits
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace catalogue {

class Sha256 {
public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::string_view bytes);
  // The digest of everything fed since the start (or the last reset), as 64
  // lower-case hexadecimal digits; the state starts afresh afterwards.
  std::string hex();
  void reset();

private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of one byte string.
std::string sha256_hex(std::string_view bytes);

// The text in lower case when it is exactly 64 hexadecimal digits, else none.
std::optional<std::string> digest_text(std::string_view text);

}  // namespace catalogue
