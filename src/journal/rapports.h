#pragma once
// Handling crash reports after the fact: marking, offering at start and the
// upload to the web service.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace journal {

namespace fs = std::filesystem;

// Renames a report to its handled name: every ".txt" of the name becomes
// "-traite.txt". An existing file of that name is never replaced (" (2)" ...
// is added before "-traite.txt" instead). The rename's error is returned.
core::Status mark_treated(const fs::path& report);
// The handled name of a report file name.
std::string treated_name(std::string_view name);

// What the main window does with pending reports at its first frame.
struct Offer {
  std::optional<fs::path> report;  // the newest pending report to offer, if any
  bool send_now = false;           // send it without waiting for the button
};
// In the development layout reports are offered only when KELVARO_PLANTAGE is
// set, and sent at once when it is "envoyer"; elsewhere the newest one is
// always offered and sent only when the user asks.
Offer offer_report(const fs::path& journal_folder, bool development_layout,
                   const std::optional<std::string>& plantage_env);
Offer offer_report();  // the run's journal folder, layout and environment

// A report's second line, the panic message (lines split at "\n", a
// trailing "\r" removed); none when the text has fewer than two lines or
// ends with its first line break.
std::optional<std::string_view> second_line(std::string_view text);

// The JSON body of an upload: app_version, os, message (the report's second
// line, at most 500 characters; "plantage" when it has none) and details
// (the whole report, at most 20000 characters).
std::string report_body(std::string_view report_text, std::string_view os);

// The web service's API base ("…/api/v1"): the environment variable
// KELVARO_SERVICE, else the build setting KELVARO_SERVICE_URL; "/api/v1" is
// added when the address does not end with it.
std::string service_api();
// A certificate file to trust for the service (KELVARO_SERVICE_CA), used by
// tests that run a service of their own; none means the system's store.
std::optional<std::string> service_ca_file();

struct SendOptions {
  std::string url;                                  // full address of the upload
  std::chrono::milliseconds limit{20000};           // whole request
  std::optional<std::string> ca_file;               // extra trust anchor
};

// Body of the upload thread: POSTs the report as JSON ("Accept:
// application/json") over HTTPS only, with the certificate checked; logs
// "plantage : rapport envoyé (STATUS)" for a 2xx answer, else "plantage :
// rapport non envoyé (DETAIL)"; then marks the report handled either way.
void send_report(const fs::path& report);
void send_report(const fs::path& report, const SendOptions& options);
// send_report on a worker thread of its own (what the "envoyer" button and
// KELVARO_PLANTAGE=envoyer start); false when no thread could be started.
bool send_report_async(const fs::path& report);

}  // namespace journal
