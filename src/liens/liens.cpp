/*
 * Checks what is to be opened, then passes it to the desktop's opener. Web addresses must pass a
 * syntax check and folders must exist; both then go through one helper that logs a failed start or
 * a nonzero exit code.
 */
#include "liens/liens.h"

#include <spdlog/spdlog.h>

#include <string>
#include <system_error>

#include "platform/open.h"

namespace fs = std::filesystem;

namespace liens {
namespace {

// Control characters of refused text are shown escaped in the log line.
std::string shown(std::string_view text) {
  // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable; a line feed becomes "\x0a"
  // and cannot split the log line.
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void warn(std::string_view target, std::string_view why) {
  spdlog::warn("adresse non ouverte ({}) : {}", shown(target), why);
}

// Only the text is lowered, so the prefix must be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

void open(const std::string& target) {
  // The callback holds its own copy of the target, since it may run after this function has
  // returned.
  auto started = platform::open_with_desktop(target, [target](int code) {
    if (code != 0) warn(target, "xdg-open, code " + std::to_string(code));
  });
  if (!started) warn(target, started.error());
}

}  // namespace

bool is_web_address(std::string_view a) {
  std::size_t rest;
  if (starts_with_nocase(a, "https://")) {
    rest = 8;
  } else if (starts_with_nocase(a, "http://")) {
    rest = 7;
  } else {
    return false;
  }
  if (rest >= a.size() || a[rest] == '/' || a[rest] == '?' || a[rest] == '#') return false;  // no host
  for (unsigned char c : a) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

void open_address(std::string_view address) {
  if (!is_web_address(address)) {
    warn(address, "seules les adresses http et https sont ouvertes");
    return;
  }
  open(std::string(address));
}

void open_folder(const fs::path& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  // The error_code overloads keep a file system error from throwing; it ends in the warning
  // instead.
  if (ec || path.empty() || !fs::exists(abs, ec)) {
    warn(path.string(), "introuvable");
    return;
  }
  // An absolute path begins with "/", so the opener never reads it as an option.
  open(abs.string());
}

}  // namespace liens
