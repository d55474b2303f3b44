/*
 * Takes a crash report from disk through one upload attempt to a rename that marks it handled. At
 * start, offer_report picks the newest pending file and decides whether it goes out at once or
 * waits for the user. send_report_async moves the work to a detached worker, where send_report
 * reads the file, wraps it in JSON, posts it and logs the outcome. The mark is the file name
 * itself, so the rename comes last, after success and failure alike.
 */
#include "journal/rapports.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "chemins/chemins.h"
#include "core/utf8.h"
#include "journal/cible/cible.h"
#include "journal/layer.h"
#include "journal/plantage.h"
#include "net/https.h"
#include "platform/system.h"

namespace journal {

namespace {


std::string lossy_utf8(std::string_view s) { return core::utf8::sanitize(s); }

// On false, errno still holds the reason, and mark_treated reads it to choose between another name
// and giving up. Keep calls that can change errno out of the failure paths.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two codes mean that the flag or the call is unsupported. Others, EEXIST among them,
  // go straight back to the caller.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: a hard link refuses an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

// The search resumes after each hit in the source name, so the ".txt" inside the inserted text is
// not matched again: "a.txt.txt" becomes "a-traite.txt-traite.txt". A name without ".txt" comes
// back unchanged.
std::string treated_name(std::string_view name) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t hit = name.find(".txt", at);
    if (hit == std::string_view::npos) break;
    out.append(name.substr(at, hit - at));
    out += "-traite.txt";
    at = hit + 4;
  }
  out.append(name.substr(at));
  return out;
}

core::Status mark_treated(const fs::path& report) {
  const std::string name = lossy_utf8(report.filename().string());
  std::string target = treated_name(name);
  const fs::path folder = report.parent_path();
  // For "x.txt" the names tried are "x-traite.txt", "x (2)-traite.txt" and so on up to "x
  // (999)-traite.txt".
  for (int n = 1; n < 1000; ++n) {
    std::string candidate = target;
    if (n > 1 && std::string_view(candidate).ends_with("-traite.txt")) {
      candidate.insert(candidate.size() - std::strlen("-traite.txt"), " (" + std::to_string(n) + ")");
    } else if (n > 1) {
      candidate += " (" + std::to_string(n) + ")";
    }
    if (rename_no_replace(report, folder / candidate)) return {};
    // Only a name already taken leads to the next number; another error would repeat for each
    // candidate.
    if (errno != EEXIST) return core::err(std::error_code(errno, std::generic_category()).message());
  }
  return core::err("nom de rapport trait\xc3\xa9 introuvable");
}

Offer offer_report(const fs::path& folder, bool development_layout, const std::optional<std::string>& plantage_env) {
  Offer offer;
  // A variable set to an empty string still counts as set here: the report is offered but not sent
  // at once.
  if (development_layout && !plantage_env) return offer;
  std::vector<fs::path> pending = pending_reports(folder);
  if (pending.empty()) return offer;
  std::sort(pending.begin(), pending.end(), file_order_less);
  offer.report = pending.back();
  offer.send_now = development_layout && plantage_env && *plantage_env == "envoyer";
  return offer;
}

Offer offer_report() {
  return offer_report(chemins::journal_dir(), !chemins::DONNEES().has_value(), chemins::env_text("KELVARO_PLANTAGE"));
}

// The result is a view into the argument, which must outlive it. "a\n" gives none, while "a\n\nb"
// gives an empty line, so report_body then sends an empty message rather than "plantage".
std::optional<std::string_view> second_line(std::string_view text) {
  const std::size_t first_break = text.find('\n');
  if (first_break == std::string_view::npos || first_break + 1 >= text.size()) return std::nullopt;
  std::size_t end = text.find('\n', first_break + 1);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(first_break + 1, end - first_break - 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string report_body(std::string_view report_text, std::string_view os) {
  const std::string text = lossy_utf8(report_text);
  std::string message = "plantage";
  if (const auto line = second_line(text)) message = std::string(core::utf8::first_chars(*line, 500));
  nlohmann::json body = nlohmann::json::object();
  body["app_version"] = KELVARO_VERSION;
  body["os"] = lossy_utf8(os);
  body["message"] = message;
  body["details"] = std::string(core::utf8::first_chars(text, 20000));
  // With the replace handler, bytes that are not valid UTF-8 are substituted; the default handler
  // would throw.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string service_api() {
  std::string base = chemins::env_text("KELVARO_SERVICE").value_or("");
  if (base.empty()) base = KELVARO_SERVICE_URL;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Trailing slashes are gone by now, so a base ending in "/api/v1/" does not get the suffix
  // twice.
  if (!std::string_view(base).ends_with("/api/v1")) base += "/api/v1";
  return base;
}

std::optional<std::string> service_ca_file() {
  auto ca = chemins::env_text("KELVARO_SERVICE_CA");
  if (ca && ca->empty()) return std::nullopt;
  return ca;
}

bool send_report_async(const fs::path& report) {
  // The path is captured by value because the worker can outlive the caller's argument.
  return spawn_detached("envoi du rapport", [report] { send_report(report); });
}

void send_report(const fs::path& report) {
  SendOptions options;
  options.url = service_api() + "/plantages";
  options.ca_file = service_ca_file();
  send_report(report, options);
}

// A file that cannot be opened leaves the text empty; the upload still goes out, with "plantage"
// as message and empty details.
void send_report(const fs::path& report, const SendOptions& options) {
  auto log = target("kelvaro::journal");
  std::string text;
  {
    std::ifstream in(report, std::ios::binary);
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string body = report_body(text, platform::os_label());

  std::string failure;
  long status = 0;
  net::Request request;
  request.method = "POST";
  request.url = options.url;
  request.headers = {"Accept: application/json", "Content-Type: application/json"};
  request.body = body;
  request.ca_file = options.ca_file;
  request.limits.whole = options.limit;
  request.limits.connect = options.limit;
  request.body_cap = 1u << 20;
  // An error status must come back as an answer, so that the test below can log it as, say, "HTTP
  // 503".
  request.error_status_fails = false;
  auto answer = net::fetch(request);
  if (!answer) {
    failure = answer.error();
  } else {
    status = answer->status;
    if (status < 200 || status > 299) failure = "HTTP " + std::to_string(status);
  }
  if (failure.empty()) log->info("plantage : rapport envoy\xc3\xa9 ({})", status);
  else log->warn("plantage : rapport non envoy\xc3\xa9 ({})", failure);
  // Sent or not, a report is offered once only.
  (void)mark_treated(report);
}

}  // namespace journal
