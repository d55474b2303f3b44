#pragma once
// The header of the library's styles and dressings side panels: the origin
// choice, the favourites toggle and "Gérer" from the left, the close glyph
// at the right end with the filter field left of it. A panel too narrow for
// one row wraps it (header_lines): the close glyph keeps the first line's
// right end, the filter leaves the first line first, then "Gérer", then the
// favourites toggle go down in their order; the filter fills what the
// wrapped controls leave of their line, down to the width that still shows
// its hint, else takes a line of its own across the panel.
//
//   namespace el = ui::elements;
//   const std::array<std::string, 2> origins = {tr("Projet"), tr("Modèles")};
//   const el::HeaderClicks k = el::library_header(
//       ui, {"origine_styles", origins, shown, state.styles_favourites_only, count,
//            i18n::tr("Ouvrir l'atelier des styles"), state.effects_filter});
//   if (k.picked) ...;  if (k.manage) ...;  if (k.close) ...
//
// Texts arrive translated, except "Gérer", "Fermer la bibliothèque (Échap)"
// and "Filtrer…", which the header translates.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace ui::elements {

// The widths of the header's controls (points) and the gap between two of them.
struct HeaderWidths {
  float origin = 0.0f, favourites = 0.0f, manage = 0.0f, close = 0.0f;
  float filter = 0.0f;        // its width beside the close glyph on the first line
  float filter_least = 0.0f;  // the narrowest it may be when it shares a wrapped line
  float gap = 0.0f;
};

// The line (0 the first) of each control, and the filter's width. The close
// glyph stands at the first line's right end, the filter at the right end
// of its line (left of the close glyph on the first).
struct HeaderLines {
  unsigned origin = 0, favourites = 0, manage = 0, filter = 0;
  float filter_width = 0.0f;
  unsigned count = 1;
};

// The lines of a header `width` wide. A control too wide for its line goes
// down with those after it; one alone on a line stays there however wide.
HeaderLines header_lines(float width, const HeaderWidths& w);

struct LibraryHeader {
  std::string_view origin_id;           // the combo's per-widget identity
  std::span<const std::string> origins;
  std::size_t origin = 0;               // the entry shown
  bool& favourites_only;
  std::size_t favourites = 0;           // the count the toggle shows
  std::string_view manage_hover;        // "Gérer"'s tooltip
  std::string& filter;
};

struct HeaderClicks {
  std::optional<std::size_t> picked;    // another origin entry chosen
  bool manage = false;                  // "Gérer"
  bool close = false;                   // the close glyph
};

// Draws the header at the cursor across the available width; the toggle
// flips `favourites_only` and the field edits `filter` itself.
HeaderClicks library_header(gui::Ui& ui, const LibraryHeader& h);

}  // namespace ui::elements
