/*
 * Writes one project file, parent folders included, under the caller's root and returns the
 * environment entry that points a started program at that root.
 */
#include "support/project_folder.h"

#include "support/temp_dir.h"

namespace testing_support {

PreparedRun prepared_data_folder(const std::filesystem::path& root, const std::string& project_text,
                                 const std::string& name) {
  PreparedRun r;
  r.file = root / "Documents" / "kelvaro" / "Projects" / name / (name + ".kelvaro");
  write_file(r.file, project_text);
  r.env.emplace_back("KELVARO_DONNEES", root.string());
  return r;
}

}  // namespace testing_support
