#pragma once
// Reading style templates: one style per file, named by the template's id
// and ".json", in the "styles" folder of the template library.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "project/style.h"

namespace modeles {

// A template file larger than this is not read.
inline constexpr std::uintmax_t MAX_STYLE_TEMPLATE_BYTES = 64u << 20;

// The library's "styles" folder.
std::filesystem::path styles_dir();

// The style of a template file's text: any number of leading byte-order
// marks are skipped (editors add them), then exactly one style object is
// read straight from text, with nothing but white space after it.
core::Result<project::StyleDef> style_from_template_text(std::string_view text);

// Reads the template `id` from `folder`. The id must be a style id of the
// grammar ("st" or "stm" followed by a base-36 number) before it is used to
// name a file, so that no text taken from outside can reach a file elsewhere.
core::Result<project::StyleDef> read_style_in(const std::filesystem::path& folder, std::string_view id);

// read_style_in(styles_dir(), id).
core::Result<project::StyleDef> read_style(std::string_view id);

}  // namespace modeles
