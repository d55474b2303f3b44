#include "ui/fichiers/missing.h"

#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/file_dialog.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::fichiers {

namespace {

namespace el = ui::elements;

constexpr float kWidth = 380.0f, kListHeight = 220.0f;

}  // namespace

void missing_files(gui::Ui& ui, const std::vector<std::string>& missing, bool& search, bool& close) {
  dialogues::min_width(ui, kWidth);
  const gui::TextStyle text{gui::Family::Ui, 13.0f, el::kText};
  if (missing.empty()) {
    dialogues::dialog_text(ui, i18n::tr("Aucun fichier ne manque."), text, kWidth);
  } else {
    dialogues::dialog_text(ui, i18n::tr_args("Fichiers introuvables : {n}", {{"n", std::to_string(missing.size())}}),
                           text, kWidth);
    const gui::TextStyle row{gui::Family::Ui, 11.5f, el::kHint};
    gui::scroll_area(ui, gui::Id::of("ui::fichiers::missing_files"), kListHeight, [&] {
      for (const std::string& path : missing) dialogues::dialog_text(ui, path, row, kWidth);
    });
  }
  ui.space(8.0f);
  dialogues::button_row(ui, dialogues::Row::MissingFiles, {&search, &close}, {.files_missing = !missing.empty()});
}

void missing_files_window(gui::Ui& ui, UiState& state) {
  if (!state.missing_files) return;
  bool search = false, close = false;
  dialogues::dialog_frame(ui, i18n::tr("Retrouver les fichiers manquants"), dialogues::Raise::Question,
                          [&] { missing_files(ui, *state.missing_files, search, close); });
  if (close) state.missing_files.reset();
  else if (search) dialogues::file_dialog(state, {FileRequest::Kind::Folder, {}});
}

}  // namespace ui::fichiers
