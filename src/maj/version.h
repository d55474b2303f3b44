#pragma once
// The update manifest the web service answers, and the rules applied to it:
// version comparison, which installer address is acceptable on this
// platform, the installer's file name, digest comparison.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/conversions.h"
#include "core/json/record.h"

namespace maj {

// The running version.
inline constexpr std::string_view kRunning = KELVARO_VERSION;

struct Version {
  std::string version;
  std::string url;
  std::optional<std::uint64_t> taille;
  std::optional<std::string> sha256;
  std::optional<std::string> notes;

  template <class R>
  static void describe(R& r) {
    r.name("struct Version");
    r.req("version", &Version::version);
    r.req("url", &Version::url);
    r.opt("taille", &Version::taille);
    r.opt("sha256", &Version::sha256);
    r.opt("notes", &Version::notes);
  }
  bool operator==(const Version&) const = default;
  KELVARO_JSON_CONVERSIONS(Version)
};

enum class Platform { Linux, Windows };
#ifdef _WIN32
inline constexpr Platform kPlatform = Platform::Windows;
#else
inline constexpr Platform kPlatform = Platform::Linux;
#endif
// "linux" or "windows", as the check asks for it.
const char* platform_name(Platform p);
// The end an installer's file name must have: ".tar.gz" on Linux, ".exe" on Windows.
const char* installer_suffix(Platform p);

// Dotted numbers: each piece's leading ASCII digits (0 without any or when
// too large), trailing zeros dropped ("1.2.0.0" gives 1, 2; "2rc1" gives 2).
std::vector<std::uint64_t> parse_version(std::string_view text);
// a is lower than or equal to b.
bool version_le(std::string_view a, std::string_view b);

// The address names an installer for the platform: its part before the
// first "?" ends with the platform's suffix (letter case counts).
bool installer_url_ok(std::string_view url, Platform p = kPlatform);
// The installer's file name: the address's last component (before any "?")
// when it is 1 to 100 of [A-Za-z0-9._-], starts with a letter or digit and
// ends with the suffix; else "kelvaro-{v}-{platform}{suffix}" with the
// version reduced to [0-9A-Za-z.-].
std::string installer_name(std::string_view url, std::string_view version, Platform p = kPlatform);
// Same length and equal ignoring ASCII letter case.
bool same_digest(std::string_view a, std::string_view b);

}  // namespace maj
