#pragma once
// Safe file writing and bringing files into a project without overwriting.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace dossier {

// The process-wide lock of one target file (the same lock for every spelling
// of the path that names the same absolute place). `write_atomic` takes it;
// a caller that reads, changes and writes a file (the settings file) holds it
// around the whole sequence, which is why it is recursive.
using PathLock = std::unique_lock<std::recursive_mutex>;
PathLock lock_for(const std::filesystem::path& target);

// Writes the bytes so that the target holds either its old or its new
// content, never a mixture: parent folders are created, the bytes go to a
// temporary file of a unique name in the same folder (created exclusively,
// so two writers never share one), which is synced to the disk; an existing
// target is kept as "<name>.bak"; the temporary file is renamed over the
// target and the folder is synced. A failure leaves the target untouched and
// removes the temporary file. Writers of the same target take turns.
// Backup::None keeps no ".bak" (files made again from other data: thumbnails).
enum class Backup { Keep, None };
core::Status write_atomic(const std::filesystem::path& target, std::string_view bytes, Backup backup = Backup::Keep);

// The backup name of a target: "<name>.bak" (kelvaro.json.bak).
std::filesystem::path backup_path(const std::filesystem::path& target);

// Copies a file into a folder without ever replacing a file there: the
// file's own name, else "stem (2).ext", "stem (3).ext" and so on. A file
// already there with the same bytes (or the source itself) is reused. The
// copy appears under its name only once complete, and a name taken by
// someone else in the meantime moves the copy on to the next number.
core::Result<std::filesystem::path> copy_unique(const std::filesystem::path& folder,
                                                const std::filesystem::path& source);

// The path to use for a file in a project: the path as passed in when the
// file already lies inside the project folder, else its copy in "medias".
core::Result<std::filesystem::path> into_medias(const std::filesystem::path& project_folder,
                                                const std::filesystem::path& file);

// Side-car reactions file of a model path (text with "/").
using SidecarOf = std::function<std::string(const std::string&)>;
// The side-car of an absolute model path: its extension replaced by
// "react.json" (robot.glb gives robot.react.json).
std::string plain_sidecar(const std::string& model_path);

// The files a model reads from beside itself, relative to its folder with
// "/" and never climbing out of it (model::gltf_external_files).
using ExternalsOf = std::function<std::vector<std::string>(const std::filesystem::path&)>;

// Brings a model into a project (`into_medias`) with its side-car reactions
// file, which is copied only when the model's copy has none yet. A model
// with external files (a ".gltf" and its buffers and textures) from outside
// the project goes with them into a folder of its own in "medias", named
// after the model's stem ("robot", else "robot (2)"...), keeping their
// layout; a folder already holding the same bytes of all of them is reused.
// An external file that is not there is left out (the model lacked it
// already); one that cannot be copied fails the import and nothing of this
// folder stays.
core::Result<std::filesystem::path> import_model(const std::filesystem::path& project_folder,
                                                 const std::filesystem::path& model,
                                                 const SidecarOf& sidecar = plain_sidecar,
                                                 const ExternalsOf& externals = {});

// Copies brought into a project as one group, for the user's whole set of
// files at once (gathering). Each is made whole under a temporary name, its
// write to the disk started but not waited for, so the disk works while the
// next one is copied; `publish` then waits once for all of them to be on the
// disk, and only then gives each its name (the rules of `copy_unique`,
// `into_medias` and `import_model`), the folders' entries synced last. So no
// copy is ever seen under its name half-written, nor left by a crash under a
// name without its bytes, and the wait for the disk is paid once a group
// rather than once a file.
//
//   dossier::Copies copies;
//   auto clip = copies.into_medias(folder, "/ailleurs/clip.mp4");   // a ticket
//   auto robot = copies.import_model(folder, "/ailleurs/robot.glb", sidecar, externals);
//   if (auto done = copies.publish(); !done) ...                   // nothing more named
//   copies.path(*clip);                                            // the copy to use
//
// A group dropped before `publish` leaves none of its temporary files.
class Copies {
 public:
  using Ticket = std::size_t;
  // Puts one file's bytes (or a folder's entries) on the disk. The default
  // is `Copies::to_disk`; tests watch the order of syncs and names with it.
  using Sync = std::function<core::Status(int fd, const std::filesystem::path& path)>;
  static core::Status to_disk(int fd, const std::filesystem::path& path);

  explicit Copies(Sync sync = to_disk);
  ~Copies();
  Copies(const Copies&) = delete;
  Copies& operator=(const Copies&) = delete;

  // The same cases and failures as the functions of these names; the copy
  // itself is named by `publish`. An identical file already there (or a
  // file inside the project) needs no copy and has its path at once.
  core::Result<Ticket> copy_unique(const std::filesystem::path& folder, const std::filesystem::path& source);
  core::Result<Ticket> into_medias(const std::filesystem::path& project_folder, const std::filesystem::path& file);
  core::Result<Ticket> import_model(const std::filesystem::path& project_folder, const std::filesystem::path& model,
                                    const SidecarOf& sidecar = plain_sidecar, const ExternalsOf& externals = {});

  // Syncs every copy of the group, then names them in the order they were
  // made, then syncs the folders that got names. A sync that fails names
  // nothing; a name that cannot be given stops there, the copies named
  // before staying. Once only.
  core::Status publish();
  // The copy's path; empty for one not named (yet).
  const std::filesystem::path& path(Ticket ticket) const;
  // The ticket whose copy `publish` failed on, if any.
  std::optional<Ticket> failed() const { return failed_; }

 private:
  struct Entry;
  std::vector<Entry> entries_;
  Sync sync_;
  std::optional<Ticket> failed_;
  bool published_ = false;
};

// The referenced paths that are missing (or that name a folder or a link),
// sorted by bytes, each once.
std::vector<std::string> missing_files(const std::vector<std::string>& referenced_paths);

}  // namespace dossier
