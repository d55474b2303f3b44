#pragma once
// Body of the name prompt window: one text field holding the name, the
// reason it cannot be used yet, then "Valider" (or Enter) and "Annuler" (or
// Escape). What a validated name does is the main window's business.
//
//   ui::dialogues::PromptChecks checks = ui::dialogues::checks_for(prompt.kind);   // once, when it opens
//   std::optional<std::string> clash;  bool validate = false, cancel = false;
//   ui::dialogues::name_prompt(ui, prompt.text, prompt.kind, first_frame, opening, checks, clash, validate, cancel);
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "ui/state/prompt.h"

namespace ui::dialogues {

// The window title of a kind (French; translated where it is drawn).
std::string_view prompt_title(const PromptKind& kind);

// What a name is checked against, read when the prompt opens and kept
// until it closes: the style templates' names in lower case (kind 9 only).
struct PromptChecks {
  std::vector<std::string> style_templates;
};
PromptChecks checks_for(const PromptKind& kind);

// Full Unicode lower case (root locale).
std::string lower_case(std::string_view text);

// Why a trimmed, non-empty name cannot be used for that kind, translated;
// none when it can: a project folder of that name (kind 0), a dressing
// template file of that name (8), a style template of that name in any
// letter case (9).
std::optional<std::string> name_clash(const PromptKind& kind, std::string_view trimmed, const PromptChecks& checks);

// The body, at least 320 wide. The field keeps the keyboard focus; on the
// first frame its whole text is selected with the caret at its end, so
// typing replaces the proposed name. `instance` tells one opening from the
// next: a field still focused from the prompt it replaced would keep that
// prompt's text.
void name_prompt(gui::Ui& ui, std::string& text, const PromptKind& kind, bool first_frame, std::uint64_t instance,
                 const PromptChecks& checks, std::optional<std::string>& clash, bool& validate, bool& cancel);

}  // namespace ui::dialogues
