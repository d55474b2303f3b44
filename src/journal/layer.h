#pragma once
// The log file of the run: "journal-{stamp}.txt" in the journal folder, of
// which only the four newest earlier ones are kept. One line per record:
//   2026-12-14T12:05:09.123456Z  WARN kelvaro::i18n: message
// (UTC time with microseconds, level in five characters, target, message);
// control characters are escaped so a record is always one line.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/base_sink.h>

namespace journal {

namespace fs = std::filesystem;

// Writes each record to the file with one write(2), under the sink's mutex, so
// the file is always current (a crash report reads its tail).
class FileLayer final : public spdlog::sinks::base_sink<std::mutex> {
public:
  FileLayer(int fd, fs::path path);
  ~FileLayer() override;
  const fs::path& path() const { return path_; }

protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

private:
  int fd_;
  fs::path path_;
  std::string line_;
};

// Rotates the journal folder and opens the new log file; none when the
// folder cannot be created or listed or the file cannot be created. The first
// file opened in the process becomes FICHIER.
std::shared_ptr<FileLayer> layer();
std::shared_ptr<FileLayer> layer(const fs::path& journal_folder);

// The current log file of the run; none when none could be opened.
std::optional<fs::path> FICHIER();

// Makes the default logger write to the standard error and to the layer
// (when given), and adds the layer to every logger made by journal::target.
void install(const std::shared_ptr<FileLayer>& file_layer);

// One record line, with its final line feed (exposed for tests).
std::string format_record(const spdlog::details::log_msg& msg);
// Escapes control characters (C0, DEL, C1) and invalid UTF-8 bytes as
// \n, \r, \t, \u{..} and \x.. so user text can never break or colour a line.
void append_escaped(std::string& out, std::string_view text);

// Entries of a folder that are log files ("journal-*.txt") or pending crash
// reports ("plantage-*.txt" not ending in "-traite.txt"), in listing order.
// Entries that cannot be read or whose names are not UTF-8 are skipped.
std::vector<fs::path> next_log_file(const fs::path& folder);
std::vector<fs::path> pending_reports(const fs::path& folder);
bool is_log_file_name(std::string_view name);
bool is_pending_report_name(std::string_view name);

// Time order of log and report file names: "x (2).txt" (the second file made
// in the same second) comes right after "x.txt", not before it.
bool file_order_less(const fs::path& a, const fs::path& b);

// Creates "{stem}.txt" in the folder exclusively, as "{stem} (2).txt",
// "{stem} (3).txt" ... when the name is taken, so two files made in the same
// second never replace each other. Returns the open descriptor (or -1) and
// the path.
int create_unique(const fs::path& folder, std::string_view stem, fs::path* made);

// Writes all bytes, retrying interrupted and partial writes.
bool write_all(int fd, const void* data, std::size_t size);

}  // namespace journal
