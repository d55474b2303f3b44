/*
 * Puts a style's uses into words by counting the scenes that carry its id and searching the
 * playlists' styles for it, and opens the name prompt that stores a style as a template.
 */
#include "ui/elements/style_usages.h"

#include <algorithm>

#include "i18n/i18n.h"
#include "project/style_ops.h"

namespace ui::elements {

std::optional<std::string> style_usages(const project::ProjectRecord& p, std::string_view id) {
  // A scene may have no style, so that is tested before the id is compared.
  const auto scenes = std::count_if(p.scenes.begin(), p.scenes.end(),
                                    [&](const project::SceneDef& s) { return s.style && *s.style == id; });
  // One mention covers however many playlists offer the style, so the search stops at the first.
  const bool live = std::any_of(p.playlists.begin(), p.playlists.end(), [&](const project::PlaylistDef& pl) {
    return std::find(pl.styles.begin(), pl.styles.end(), id) != pl.styles.end();
  });
  std::string out;
  if (scenes == 1) out = i18n::tr("1 scène");
  else if (scenes > 1) out = i18n::tr_args("{n} scènes", {{"n", std::to_string(scenes)}});
  if (live) {
    if (!out.empty()) out += ", ";
    out += i18n::tr("le live");
  }
  if (out.empty()) return std::nullopt;
  return out;
}

void prompt_style_template(const std::vector<project::StyleDef>& styles, UiState& state, const std::string& style_id) {
  const project::StyleDef* s = project::find_style(styles, style_id);
  state.name_prompt = NamePrompt{prompt::StyleAsTemplate{style_id}, s ? s->name : std::string()};
}

}  // namespace ui::elements
