/*
 * Thin wrappers that pass program runs and zip work to the platform layer and report the outcome
 * as a core::Status.
 */
#include "dossier/commande.h"

#include "core/utf8.h"
#include "platform/process.h"
#include "platform/zip.h"

namespace fs = std::filesystem;

namespace dossier {

core::Status run_hidden(Command command) {
  platform::SpawnOptions options;
  options.argv.reserve(command.args.size() + 1);
  options.argv.push_back(std::move(command.program));
  for (auto& a : command.args) options.argv.push_back(std::move(a));
  options.cwd = std::move(command.cwd);
  auto r = platform::run(options, command.limit);
  if (!r) return core::err(r.error());
  if (r->timed_out) {
    // The name is read back from argv because command.program has been moved from.
    return core::err("processus : délai dépassé (" + options.argv[0] + ")");
  }
  if (r->exit_code != 0) {
    std::string text = core::utf8::sanitize(r->err);
    return core::err(std::string(core::trim_unicode(text)));
  }
  return {};
}

core::Status zip_project(const fs::path& zip, const fs::path& project_folder) {
  // A trailing slash leaves an empty file name: "/a/robot/" is cut to "/a/robot", giving base "/a"
  // and entry "robot". The root is its own parent, so has_relative_path ends the loop there.
  fs::path folder = project_folder;
  while (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
  return platform::write_zip(zip, folder.parent_path(), folder.filename().string(),
                             {"*/vignettes", "*.bak", "*.tmp"});
}

core::Status unzip(const fs::path& zip, const fs::path& destination) {
  return platform::extract_zip(zip, destination);
}

}  // namespace dossier
