/*
 * Computes SHA-256 through OpenSSL's EVP calls and normalises digest texts. A Sha256 owns one
 * context: update feeds it, and hex finishes it and starts it again, so one object can serve
 * several inputs in turn. After a move the source has no state and must not be fed.
 */
#include "catalogue/sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace catalogue {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  State() : ctx(EVP_MD_CTX_new()) {
    // Without a digest context nothing here can work: a digest that silently
    // matched nothing would pass damaged files as sound ones.
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) std::abort();
  }
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

std::string Sha256::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(state_->ctx, md, &len);
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: the byte 0xaf becomes "af".
    out += digits[md[i] >> 4];
    out += digits[md[i] & 15];
  }
  // A finished context takes no more bytes until it is initialised again.
  reset();
  return out;
}

void Sha256::reset() { EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr); }

std::string sha256_hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.hex();
}

std::optional<std::string> digest_text(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  std::string out(text);
  for (char& c : out) {
    if (c >= '0' && c <= '9') continue;
    if (c >= 'a' && c <= 'f') continue;
    if (c >= 'A' && c <= 'F') {
      // Lowering the case lets digests be compared as plain strings.
      c = static_cast<char>(c - 'A' + 'a');
      continue;
    }
    return std::nullopt;
  }
  return out;
}

}  // namespace catalogue
