/*
 * Draws the name prompt and judges the typed name afresh on each frame. The caller takes the
 * PromptChecks from checks_for once and passes them back in; name_prompt then runs the text field,
 * trims the result, asks name_clash for a reason to refuse it, and gives both to the button row.
 * Comparisons with style templates go through lower_case on both sides.
 */
#include "ui/dialogues/name_prompt.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/utf8.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "modeles/listing.h"
#include "modeles/names.h"
#include "project/folders.h"
#include "ui/dialogues/button_row.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

namespace el = ui::elements;

// The variant's index picks the title, so the table must follow the order of the PromptKind
// alternatives.
std::string_view prompt_title(const PromptKind& kind) {
  static constexpr std::string_view kTitles[] = {
      "Nouveau projet",        "Renommer le projet",   "Nouvelle playlist",
      "Renommer la playlist",  "Renommer la scène",    "Nouveau style",
      "Nouveau style",         "Renommer le style",    "Enregistrer l'habillage comme modèle",
      "Enregistrer le style comme modèle", "Renommer l'habillage", "Renommer le calque",
  };
  // Catches an alternative added without a title, but not two entries in the wrong order.
  static_assert(std::size(kTitles) == std::variant_size_v<PromptKind>);
  return kTitles[kind.index()];
}

std::string lower_case(std::string_view text) {
  // Plain ASCII (most file names) needs no conversion through UTF-16.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  // The root locale keeps the result independent of the user's language: "É" becomes "é", and "I"
  // becomes "i" as in the ASCII branch above.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Lists the style templates only for the kind that needs them; for the others the list stays empty
// and name_clash does not read it.
PromptChecks checks_for(const PromptKind& kind) {
  PromptChecks c;
  if (std::holds_alternative<prompt::StyleAsTemplate>(kind))
    for (const project::StyleDef& s : modeles::list_styles()) c.style_templates.push_back(lower_case(s.name));
  return c;
}

// An empty name gives no clash, so no red message shows before anything is typed. The kinds not
// tested here accept any name, duplicates included.
std::optional<std::string> name_clash(const PromptKind& kind, std::string_view trimmed, const PromptChecks& checks) {
  if (trimmed.empty()) return std::nullopt;
  if (std::holds_alternative<prompt::NewProject>(kind) && project::name_taken(trimmed))
    return std::string(i18n::tr("Un projet porte déjà ce nom."));
  if (std::holds_alternative<prompt::HabillageAsTemplate>(kind)) {
    // With the error code, a failed lookup does not throw and counts as no clash.
    std::error_code ec;
    if (std::filesystem::exists(modeles::habillage_file(trimmed), ec)) return std::string(i18n::tr("Un modèle porte déjà ce nom."));
  }
  if (std::holds_alternative<prompt::StyleAsTemplate>(kind)) {
    // The stored names are already lower case, so "Néon" typed here matches a template called
    // "NÉON".
    const std::string lower = lower_case(trimmed);
    if (std::find(checks.style_templates.begin(), checks.style_templates.end(), lower) != checks.style_templates.end())
      return std::string(i18n::tr("Un modèle porte déjà ce nom."));
  }
  return std::nullopt;
}

void name_prompt(gui::Ui& ui, std::string& text, const PromptKind& kind, bool first_frame, std::uint64_t instance,
                 const PromptChecks& checks, std::optional<std::string>& clash, bool& validate, bool& cancel) {
  ui.allocate({320.0f, 0.0f});
  gui::TextFieldOptions o;
  o.margin_min = o.margin_max = {8.0f, 5.0f};
  // First frame only: selecting everything again later would make each keystroke replace the text
  // typed so far.
  o.take_focus = first_frame;
  o.select_all = first_frame;
  o.keep_focus = true;
  gui::text_field(ui, gui::Id::of("ui::dialogues::name_prompt", instance), text, o);
  // Trimmed after the field has run, so the clash and the buttons judge what was typed in this
  // frame.
  const std::string_view trimmed = core::trim_unicode(text);
  clash = name_clash(kind, trimmed, checks);
  if (clash) gui::label(ui, *clash, gui::TextStyle{gui::Family::Ui, 12.0f, el::kRed}, true);
  ui.space(6.0f);
  button_row(ui, Row::NamePrompt, {&validate, &cancel}, Inputs{{}, trimmed, clash.has_value()});
}

}  // namespace ui::dialogues
