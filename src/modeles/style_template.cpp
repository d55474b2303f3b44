#include "modeles/style_template.h"

#include <string>

#include "chemins/chemins.h"
#include "core/json/text_in.h"
#include "project/file_read.h"
#include "project/record_ids.h"

namespace modeles {

std::filesystem::path styles_dir() { return chemins::library_dir() / "styles"; }

core::Result<project::StyleDef> style_from_template_text(std::string_view text) {
  return project::StyleDef::from_json(core::json::skip_byte_order_marks(text));
}

core::Result<project::StyleDef> read_style_in(const std::filesystem::path& folder, std::string_view id) {
  // Every style id of the grammar ("st…", which covers "stm…"): older
  // projects name styles by the ids they carry.
  if (!project::id_matches(id, "st"))
    return core::err("identifiant de modèle de style invalide (" + std::string(id) + ")");
  const std::filesystem::path file = folder / (std::string(id) + ".json");
  project::FileBytes fb = project::read_bounded(file, MAX_STYLE_TEMPLATE_BYTES);
  switch (fb.kind) {
    case project::FileBytes::Kind::Missing:
      return core::err("modèle de style introuvable (" + file.string() + ")");
    case project::FileBytes::Kind::Failed:
    case project::FileBytes::Kind::TooLarge:
      return core::err(fb.error + " (" + file.string() + ")");
    case project::FileBytes::Kind::Read:
      break;
  }
  auto style = style_from_template_text(fb.bytes);
  if (!style.ok()) return core::err(style.error() + " (" + file.string() + ")");
  // The id inside names the template from then on (and later its file).
  if (!project::id_matches(style->id, "st"))
    return core::err("identifiant de modèle de style invalide (" + style->id + ")");
  return style;
}

core::Result<project::StyleDef> read_style(std::string_view id) { return read_style_in(styles_dir(), id); }

}  // namespace modeles
