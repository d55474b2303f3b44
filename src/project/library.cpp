/*
 * Keeps the list of sources (project files, procedural kinds, cameras, screens and a window entry)
 * in step with the program's inputs. live_inputs calls follow_inputs, which compares the project
 * path, the monitor rectangles and the camera slot with what the library holds, and rebuilds the
 * list through refresh_sources when something differs. Cameras are listed on a detached thread,
 * which hands over its result through a slot guarded by a mutex.
 */
#include "project/library.h"

#include <algorithm>
#include <system_error>

#include "ecs/system.h"
#include "i18n/i18n.h"
#include "journal/plantage.h"
#include "project/project.h"

namespace project {

namespace fs = std::filesystem;

void refresh_sources(Library& lib) {
  lib.files.clear();
  if (!lib.project_path.empty()) {
    const fs::path dir = folder(lib.project_path);
    std::error_code ec;
    // symlink_status does not follow links, so nothing is scanned when the folder itself is a
    // link.
    if (fs::is_directory(fs::symlink_status(dir, ec))) {
      scan_models(dir, dir, lib.files);
      std::erase_if(lib.files, [](const SourceItem& i) { return !outside_own_folders(i.folder); });
    }
  }
  std::vector<SourceItem>& out = lib.sources;
  out.clear();
  out.reserve(lib.files.size() + proc_kinds().size() + lib.screens.size() + 8);
  out.insert(out.end(), lib.files.begin(), lib.files.end());
  for (const KindName& k : proc_kinds())
    out.push_back({"proc:" + std::string(k.id), std::string(i18n::tr(k.name)), "", SourceKind::Procedural});
  // Camera entries appear only when copy() yields names; follow_inputs rebuilds the list once the
  // job has delivered them.
  if (lib.cameras)
    if (auto names = lib.cameras->copy())
      for (const std::string& n : *names) out.push_back({"camera:" + n, n, "", SourceKind::Camera});
  for (const Screen& s : lib.screens) {
    // A negative width or height would wrap to a huge unsigned value, hence the floor at 0.
    const SceneSource src =
        repr::Ecran{s.name, s.rect.x, s.rect.y, static_cast<std::uint32_t>(std::max(0, s.rect.w)),
                    static_cast<std::uint32_t>(std::max(0, s.rect.h))};
    out.push_back({source_key_text(src), screen_label(s.name), "", SourceKind::Screen});
  }
  out.push_back({"window:", std::string(i18n::tr("Fenêtre…")), "", SourceKind::Window});
}

void start_camera_job(Library& lib) {
  lib.cameras = std::make_shared<CameraSlot>();
  lib.cameras_taken = false;
  // The thread keeps its own reference to the slot and its own copy of the lister, so it can
  // outlive the library or a later call that replaces the slot.
  std::shared_ptr<CameraSlot> slot = lib.cameras;
  CameraLister lister = lib.camera_lister;
  const bool started = journal::spawn_detached("cameras", [slot, lister] {
    std::vector<std::string> names;
    // Listing runs before the lock is taken, so a slow lister does not hold up readers of the
    // slot.
    if (lister) names = lister();
    std::lock_guard lock(slot->mutex);
    slot->names = std::move(names);
  });
  if (!started) {
    // No thread: the library goes without cameras rather than waiting for ever.
    std::lock_guard lock(slot->mutex);
    // A present but empty list counts as arrived in follow_inputs; an unset one would leave it
    // checking at every call.
    slot->names.emplace();
  }
  refresh_sources(lib);
}

std::vector<Screen> screens_of(const std::vector<MonitorRect>& rects) {
  std::vector<Screen> out;
  out.reserve(rects.size());
  for (std::size_t i = 0; i < rects.size(); ++i) out.push_back({"Écran " + std::to_string(i + 1), rects[i]});
  return out;
}

namespace {

// Order matters: two monitors that swap places count as a change, because names follow positions.
bool same_screens(const std::vector<Screen>& held, const std::vector<MonitorRect>& now) {
  if (held.size() != now.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (!(held[i].rect == now[i])) return false;
  return true;
}

}  // namespace

bool follow_inputs(Library& lib, const fs::path& project_file, std::vector<MonitorRect>& scratch) {
  bool refreshed = false;
  if (project_file != lib.project_path) {
    lib.project_path = project_file;
    refresh_sources(lib);
    refreshed = true;
  }
  scratch.clear();
  if (lib.monitors) lib.monitors(scratch);
  bool arrived = false;
  if (!lib.cameras_taken && lib.cameras) {
    // The lock ends with this block, before refresh_sources reaches the same slot through copy().
    std::lock_guard lock(lib.cameras->mutex);
    arrived = lib.cameras->names.has_value();
  }
  // The names follow from the order (screens_of), so the rectangles say it all.
  const bool screens_same = same_screens(lib.screens, scratch);
  if (!screens_same || arrived) {
    if (!screens_same) lib.screens = screens_of(scratch);
    // Lets one delivered list cause a single rebuild; start_camera_job clears the flag for the
    // next.
    if (arrived) lib.cameras_taken = true;
    refresh_sources(lib);
    refreshed = true;
  }
  return refreshed;
}

void live_inputs(ecs::SystemContext& ctx) {
  auto lib = ctx.res_mut<Library>();
  if (!lib) return;
  const Project* p = ctx.res<Project>();
  static const fs::path none;
  std::vector<MonitorRect>& scratch = ctx.local<std::vector<MonitorRect>>();
  // Bypassing change detection keeps an idle pass from marking the library as changed; only a
  // rebuild does. Without a project the empty path leaves the file list empty.
  if (follow_inputs(lib.bypass_change_detection(), p ? p->path : none, scratch)) lib.mark_changed();
}

}  // namespace project
