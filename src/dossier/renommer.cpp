/*
 * Tries the kernel's atomic no-replace rename first, then falls back to a separate check and
 * rename.
 */
#include "dossier/renommer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dossier {

namespace fs = std::filesystem;

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
#if defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) == 0) return {};
  const int e = errno;
  // Only ENOSYS and EINVAL reach the fallback; EEXIST, like other errors, is final.
  if (e != ENOSYS && e != EINVAL) return std::error_code(e, std::generic_category());
  // A file system without the flag: the two-step form below.
#endif
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symlink also counts as occupying the name.
  if (fs::exists(fs::symlink_status(to, ec))) return std::make_error_code(std::errc::file_exists);
  fs::rename(from, to, ec);
  return ec;
}

}  // namespace dossier
