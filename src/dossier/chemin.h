#pragma once
// Path texts as projects store them: "/" as the only separator, relative to
// the project folder when the file lies inside it. Text that is absolute on
// Windows ("D:\x", "D:/x", "\\server\x") counts as absolute on every system,
// so a project made on one system keeps its meaning on another. Comparisons
// ignore letter case on Windows only; the case rule is a parameter so that
// both behaviours can be tested anywhere.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dossier {

enum class Case { Sensitive, Insensitive };

#ifdef _WIN32
inline constexpr Case kNativeCase = Case::Insensitive;
#else
inline constexpr Case kNativeCase = Case::Sensitive;
#endif

// Absolute on this system, or absolute on Windows (a drive letter with a
// separator, or a "\\" or "//" prefix).
bool is_absolute_text(std::string_view path);

// The path joined onto the current working folder when relative; unchanged
// when absolute (also in the Windows sense) or when the working folder cannot
// be read. Nothing is normalised.
std::filesystem::path absolute(const std::filesystem::path& path);

// The path as text (invalid UTF-8 becomes U+FFFD) with every "\" turned into "/".
std::string slashes(const std::filesystem::path& path);
// The same for a text at hand, without making a path of it.
std::string slashes_text(std::string_view text);

// A stored path made usable: empty stays empty, an absolute one comes back
// unchanged (separators untouched), a relative one is joined onto the base
// and written with "/".
std::string resolve(const std::filesystem::path& base, std::string_view stored);

// The part of `file` below `folder` ("\" read as "/", trailing "/" of the
// folder ignored), or nothing when the file does not lie strictly inside it.
std::optional<std::string> relative_to(const std::filesystem::path& folder, std::string_view file,
                                       Case rule = kNativeCase);

// Two path texts name the same place: "\" read as "/", trailing "/" ignored,
// letter case by the rule.
bool same_path_text(std::string_view a, std::string_view b, Case rule = kNativeCase);

// A stored path moved from one folder to another: the new folder joined with
// its part below the old one, or nothing when it is not below the old one.
std::optional<std::string> rebase_path(std::string_view stored, std::string_view old_folder,
                                       std::string_view new_folder, Case rule = kNativeCase);

// Simple lower-case form used by the case-insensitive comparisons (Latin,
// Greek and Cyrillic letters; other characters unchanged).
char32_t fold_case(char32_t c);

}  // namespace dossier
