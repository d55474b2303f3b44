/*
 * Creates the run's log file, turns log messages into escaped single lines, and wires that file
 * into spdlog. layer() checks the folder, deletes old logs, creates a new file under a free name
 * and publishes the first path for FICHIER() and the crash hook. install() then makes the returned
 * sink part of the default logger and of the loggers already registered. From there each message
 * passes through sink_it_, format_record and write_all. The file name helpers also serve pending
 * crash reports.
 */
#include "journal/layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "core/time_stamp.h"
#include "core/utf8.h"
#include "journal/detail.h"

namespace journal {

namespace {

// Decodes the character starting at byte i, with n counting its continuation bytes. For C3 A9, n
// is 1 and cp goes from 3 to 3 * 64 + 0x29 = 0xE9. The outputs are set only on success.
bool valid_utf8_at(std::string_view s, std::size_t i, std::size_t* len, char32_t* cp_out) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n;
  char32_t cp;
  if (c < 0x80) { *len = 1; *cp_out = c; return true; }
  if ((c & 0xe0) == 0xc0) { n = 1; cp = c & 0x1f; }
  else if ((c & 0xf0) == 0xe0) { n = 2; cp = c & 0x0f; }
  else if ((c & 0xf8) == 0xf0) { n = 3; cp = c & 0x07; }
  else return false;
  // The last continuation byte sits at i + n, so a sequence cut off by the end of the text is
  // refused before it is read.
  if (i + n >= s.size()) return false;
  for (std::size_t k = 1; k <= n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xc0) != 0x80) return false;
    cp = (cp << 6) | (cc & 0x3f);
  }
  // Refuses overlong forms, surrogates and values past the Unicode range: C0 AF would decode to
  // 0x2F, which fits in one byte.
  if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
      (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
    return false;
  *len = n + 1;
  *cp_out = cp;
  return true;
}

bool valid_utf8(std::string_view s) { return core::utf8::is_valid(s); }


void append_hex(std::string& out, unsigned v, int digits) {
  static constexpr char HEX[] = "0123456789abcdef";
  for (int d = digits - 1; d >= 0; --d) out += HEX[(v >> (4 * d)) & 0xf];
}

// A folder that cannot be opened gives an empty list, and an error during the listing keeps what
// was found so far. Callers that must tell failure from an empty folder need their own check.
std::vector<fs::path> matching(const fs::path& folder, bool (*accept)(std::string_view)) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (accept(name)) out.push_back(it->path());
  }
  return out;
}

// Guards fichier, which layer() sets once and FICHIER() copies out.
std::mutex fichier_lock;
std::optional<fs::path> fichier;

}  // namespace

// The crash hook calls this from a signal handler, so it must stay free of locks and allocation.
bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void append_escaped(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 1;
    char32_t cp = 0;
    if (!valid_utf8_at(text, i, &len, &cp)) {
      // Only one byte is consumed, so decoding resumes at the next one and valid text after a
      // broken sequence is kept.
      out += "\\x";
      append_hex(out, static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    if (cp == '\n') out += "\\n";
    else if (cp == '\r') out += "\\r";
    else if (cp == '\t') out += "\\t";
    else if (cp < 0x20 || cp == 0x7f) {
      out += "\\x";
      append_hex(out, static_cast<unsigned>(cp), 2);
    } else if ((cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 ||
               (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069)) {
      // C1 controls, line separators and bidirectional overrides.
      out += "\\u{";
      append_hex(out, static_cast<unsigned>(cp), cp > 0xff ? 4 : 2);
      out += '}';
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
}

std::string format_record(const spdlog::details::log_msg& msg) {
  using namespace std::chrono;
  std::string line;
  line.reserve(64 + msg.payload.size());
  const auto since = msg.time.time_since_epoch();
  // floor, unlike a truncating cast, keeps the microseconds between 0 and 999999 even for times
  // before 1970.
  const auto secs = floor<seconds>(since);
  const auto micros = duration_cast<microseconds>(since - secs).count();
  const std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char stamp[160];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(micros));
  line += stamp;
  line += ' ';
  switch (msg.level) {
    case spdlog::level::trace: line += "TRACE"; break;
    case spdlog::level::debug: line += "DEBUG"; break;
    case spdlog::level::info: line += " INFO"; break;
    case spdlog::level::warn: line += " WARN"; break;
    // Covers critical as well as error.
    default: line += "ERROR"; break;
  }
  line += ' ';
  const std::string_view target(msg.logger_name.data(), msg.logger_name.size());
  // install() gives the default logger an empty name, which is shown here as "kelvaro".
  append_escaped(line, target.empty() ? std::string_view("kelvaro") : target);
  line += ": ";
  append_escaped(line, std::string_view(msg.payload.data(), msg.payload.size()));
  line += '\n';
  return line;
}

// Takes ownership of fd, which the destructor closes.
FileLayer::FileLayer(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}

FileLayer::~FileLayer() {
  if (fd_ >= 0) ::close(fd_);
}

void FileLayer::sink_it_(const spdlog::details::log_msg& msg) {
  if (msg.level == spdlog::level::off) return;
  // base_sink calls this with its mutex held, which protects line_ and keeps records from mixing.
  line_ = format_record(msg);
  write_all(fd_, line_.data(), line_.size());
}

bool is_log_file_name(std::string_view name) {
  return valid_utf8(name) && name.rfind("journal-", 0) == 0 && std::string_view(name).ends_with(".txt");
}

bool is_pending_report_name(std::string_view name) {
  return valid_utf8(name) && name.size() >= 9 && name.rfind("plantage-", 0) == 0 && std::string_view(name).ends_with(".txt") &&
         !std::string_view(name).ends_with("-traite.txt");
}

std::vector<fs::path> next_log_file(const fs::path& folder) { return matching(folder, is_log_file_name); }
std::vector<fs::path> pending_reports(const fs::path& folder) { return matching(folder, is_pending_report_name); }

namespace {

// ("x.txt", 2) for "x (2).txt"; (name, 1) for every other name.
std::pair<std::string_view, unsigned long> order_key(std::string_view name, std::string& base) {
  constexpr std::string_view end = ").txt";
  if (std::string_view(name).ends_with(end)) {
    const std::size_t open = name.rfind(" (");
    // Requires at least one character between the brackets, so "x ().txt" keeps its whole name as
    // key. For "x (12).txt", open is 1 and the digits are the two characters from position 3.
    if (open != std::string_view::npos && open + 2 < name.size() - end.size()) {
      const std::string_view digits = name.substr(open + 2, name.size() - end.size() - open - 2);
      // Nine digits at most, so that stoul cannot overflow.
      if (digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        base = std::string(name.substr(0, open)) + ".txt";
        // The returned view points into base, which the caller must keep alive as long as the key.
        return {base, std::stoul(std::string(digits))};
      }
    }
  }
  return {name, 1};
}

}  // namespace

bool file_order_less(const fs::path& a, const fs::path& b) {
  std::string ba, bb;
  const std::string na = a.filename().string(), nb = b.filename().string();
  const auto ka = order_key(na, ba), kb = order_key(nb, bb);
  if (ka.first != kb.first) return ka.first < kb.first;
  // Compares the suffixes as numbers, so "x (2).txt" comes before "x (10).txt".
  return ka.second < kb.second;
}

int create_unique(const fs::path& folder, std::string_view stem, fs::path* made) {
  for (int n = 1; n < 1000; ++n) {
    std::string name(stem);
    if (n > 1) name += " (" + std::to_string(n) + ")";
    name += ".txt";
    const fs::path p = folder / name;
    // O_EXCL makes the test for a free name and the creation one step, so even another process
    // cannot be given the same file.
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (made) *made = p;
      return fd;
    }
    // Only a taken name is worth another try; a missing folder or a refused permission would fail
    // for each number.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

std::shared_ptr<FileLayer> layer(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return nullptr;
  {
    // next_log_file() hides listing errors behind an empty list, so they have to be caught here.
    fs::directory_iterator probe(folder, ec);
    if (ec) return nullptr;
  }
  std::vector<fs::path> logs = next_log_file(folder);
  // The loop below deletes from the front: with six logs, indices 0 and 1 go. Writing i + 4 avoids
  // the unsigned wrap that size() - 4 would give with fewer than four.
  std::sort(logs.begin(), logs.end(), file_order_less);
  // Keep the four newest: the file made next is the fifth.
  for (std::size_t i = 0; i + 4 < logs.size(); ++i) fs::remove(logs[i], ec);

  fs::path path;
  const int fd = create_unique(folder, "journal-" + core::local_time_stamp(), &path);
  if (fd < 0) return nullptr;
  // An absolute path still names the file after a change of working directory.
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  {
    std::lock_guard<std::mutex> guard(fichier_lock);
    // publish_log_file also keeps its first path, so doing both under this lock makes FICHIER()
    // and the crash report name the same file.
    if (!fichier) {
      fichier = absolute;
      detail::publish_log_file(absolute.c_str());
    }
  }
  return std::make_shared<FileLayer>(fd, absolute);
}

std::shared_ptr<FileLayer> layer() { return layer(chemins::journal_dir()); }

std::optional<fs::path> FICHIER() {
  std::lock_guard<std::mutex> guard(fichier_lock);
  return fichier;
}

// Sink lists are replaced without synchronisation, so call this before other threads start
// logging. A null layer leaves only the standard error.
void install(const std::shared_ptr<FileLayer>& file_layer) {
  auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  std::vector<spdlog::sink_ptr> sinks{console};
  if (file_layer) sinks.push_back(file_layer);
  auto logger = std::make_shared<spdlog::logger>("", sinks.begin(), sinks.end());
  // Carries over the level of the default logger being replaced.
  logger->set_level(spdlog::default_logger()->level());
  spdlog::set_default_logger(logger);
  // Loggers of journal::target made before this point get the same outputs.
  spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& l) {
    // The new default logger already has these sinks. spdlog holds its registry lock during
    // apply_all, so this callback must not look up or register loggers.
    if (l.get() == logger.get()) return;
    l->sinks() = sinks;
  });
}

}  // namespace journal
