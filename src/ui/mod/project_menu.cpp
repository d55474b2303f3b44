/*
 * Draws the project button centred in a bar and the menu under it. Commands go through the action
 * queue, while a click on a project row calls the `open` callback directly. Two values survive
 * between frames in the toolkit's memory: the project list, kept while the menu is drawn in
 * consecutive frames, and the group's measured width, which places it in the next frame.
 */
#include "ui/mod/project_menu.h"

#include <cmath>
#include <string>

#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"

namespace ui {

namespace el = ui::elements;

namespace {

constexpr float kDefaultWidth = 220.0f;

// The project list with the GUI frame it was last used in.
struct CachedProjects {
  std::vector<project::ProjectEntry> entries;
  std::uint64_t frame = 0;
};

gui::Id list_id() { return gui::Id::of("lu_a_l_ouverture", "projets"); }
gui::Id width_id() { return gui::Id::of("ui::project_selector", "largeur"); }

void project_entry(gui::Ui& ui, ActionQueue& q, std::string_view label, Action a, std::string_view hover = {}) {
  menu_item(ui, q, label, {}, true, a, hover);
}

// One project of the list; true when clicked. stand-in until the shared list row lands.
bool project_row(gui::Ui& ui, const std::string& name, bool selected) {
  return gui::selectable(ui, name, selected, {ui.available().x, 0.0f}).clicked;
}

}  // namespace

void project_menu(gui::Ui& ui, ActionQueue& q, const project::Project& project, const ProjectLister& list,
                  const ProjectSwitch& open) {
  ui.allocate({240.0f, 0.0f});
  project_entry(ui, q, i18n::tr("Nouveau projet…"), Action::of(Action::NewProject));
  project_entry(ui, q, i18n::tr("Renommer ce projet…"), Action::of(Action::RenameProject));
  project_entry(ui, q, i18n::tr("Ouvrir…"), Action::of(Action::OpenProject),
        i18n::tr("Ouvrir un projet rangé ailleurs (son fichier .kelvaro)"));
  project_entry(ui, q, i18n::tr("Ouvrir un projet partagé (.zip)…"), Action::of(Action::OpenSharedProject));
  gui::menu_separator(ui);
  project_entry(ui, q, i18n::tr("Rassembler les fichiers…"), Action::of(Action::GatherFiles),
        i18n::tr("Copier dans le dossier du projet les fichiers encore rangés ailleurs (vidéos comprises)"));
  project_entry(ui, q, i18n::tr("Partager le projet…"), Action::of(Action::ShareProject),
        i18n::tr("Rassembler les fichiers, puis faire un .zip du dossier du projet"));
  project_entry(ui, q, i18n::tr("Retrouver les fichiers manquants…"), Action::of(Action::FindMissingFiles));
  gui::menu_separator(ui);
  gui::label(ui, i18n::tr("OUVRIR"), gui::TextStyle{gui::Family::Ui, 10.0f, el::kHint});

  // Read once each time the menu opens: not drawn last frame means just opened.
  const std::uint64_t now = ui.frame();
  CachedProjects* cached = ui.memory().get<CachedProjects>(list_id());
  // A menu last drawn in frame 41 keeps its list in frame 42 (42 < 42 is false) and reads it again
  // when reopened in frame 50. Adding 1 to the old frame avoids an unsigned wrap when `now` is 0.
  if (!cached || cached->frame + 1 < now) {
    ui.memory().insert_temp(list_id(), CachedProjects{list ? list() : std::vector<project::ProjectEntry>{}, now});
    // Fetched again, since the pointer from before the insertion is null or belongs to the
    // replaced value.
    cached = ui.memory().get<CachedProjects>(list_id());
  }
  // Has to be renewed in each frame drawn, or an open menu would soon look reopened and call the
  // lister over and over.
  cached->frame = now;
  // A copy of the path, acted on after the loop, so the switch never runs while the rows are being
  // walked.
  std::optional<std::filesystem::path> chosen;
  for (std::size_t i = 0; i < cached->entries.size(); ++i) {
    const project::ProjectEntry& e = cached->entries[i];
    const bool current = e.file == project.path;
    // The index goes into the id, so two projects with the same name remain separate rows.
    ui.push_id(gui::Id::of("projet", i));
    if (project_row(ui, e.name, current) && !current) chosen = e.file;
    ui.pop_id();
  }
  if (chosen) {
    gui::close_current_popup(ui);
    if (open) open(*chosen);
  }
}

void project_selector(gui::Ui& ui, ActionQueue& q, const project::Project& project, gui::Rect bar,
                      const ProjectLister& list, const ProjectSwitch& open) {
  const float* kept = ui.memory().get<float>(width_id());
  const float w = kept ? *kept : kDefaultWidth;
  // With the bar's centre at 500 and a width of 220 the group spans 390 to 610; if it then
  // measures 180, the next frame uses 410 to 590.
  const gui::Rect area{bar.cx() - w * 0.5f, bar.y0, bar.cx() + w * 0.5f, bar.y1};
  float used = w;
  ui.child(ui.id("ui::project_selector"), area, [&] {
    ui.row(bar.height(), false, [&] {
      el::hint(ui, i18n::tr("Projet"));
      gui::ButtonLook look;
      look.text = gui::TextStyle{gui::Family::Ui, 13.5f, el::kText};
      look.frame = false;
      // The explicit id does not depend on the label, so the button and the popup derived from it
      // keep their identity when the project is renamed.
      const gui::Response r = gui::button(ui, project.name + "   ▼", look, ui.id("ui::project_button"));
      const gui::Id pid = r.id.with("gui::menu");
      if (r.clicked) {
        if (gui::is_popup_open(ui, pid)) gui::close_popup(ui, pid);
        else gui::open_popup(ui, pid);
      }
      gui::popup_below(ui, pid, r.rect, 240.0f, [&] { project_menu(ui, q, project, list, open); });
    });
    used = ui.last_row_width();
  });
  // The next frame centres the group at the width it used.
  if (std::fabs(used - w) > 0.5f) {
    ui.memory().insert_temp(width_id(), used);
    ui.request_repaint();
  }
}

}  // namespace ui
