// write_atomic pushes the folder entry of the renamed file to the disk, not
// only the file's bytes: without it a power cut right after a save can bring
// back the old file (or none). The test program's own fsync stands in for the
// C library's (it forwards to the system call) and notes, for every folder
// synced while a test listens, what the target held at that moment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <vector>

#include "dossier/fichier.h"
#include "support/temp_dir.h"

namespace {

std::mutex listener_lock;
std::function<void(const struct stat&)> on_folder_sync;

}  // namespace

extern "C" int fsync(int fd) {
  {
    std::lock_guard guard(listener_lock);
    struct stat st {};
    if (on_folder_sync && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) on_folder_sync(st);
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

TEST(WriteAtomic, TheFolderIsSyncedAfterTheRename) {
  TempDir dir;
  const fs::path target = dir / "reglages/kelvaro.json";
  write_file(target, "old");
  struct stat folder {};
  ASSERT_EQ(::stat(target.parent_path().c_str(), &folder), 0);

  std::vector<std::string> seen;  // the target's content at each sync of its folder
  {
    std::lock_guard guard(listener_lock);
    on_folder_sync = [&](const struct stat& st) {
      if (st.st_dev == folder.st_dev && st.st_ino == folder.st_ino) seen.push_back(read_file(target));
    };
  }
  const auto written = dossier::write_atomic(target, "new");
  {
    std::lock_guard guard(listener_lock);
    on_folder_sync = nullptr;
  }
  ASSERT_TRUE(written.ok()) << written.error();
  ASSERT_FALSE(seen.empty()) << "the folder was never synced";
  EXPECT_EQ(seen.back(), "new") << "the last folder sync comes after the rename";
}

}  // namespace
