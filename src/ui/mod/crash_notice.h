#pragma once
// The crash notice of the main window: on the first frame the newest
// unhandled crash report is looked up (journal::offer_report, which also
// says when KELVARO_PLANTAGE=envoyer sends it unasked: only in the
// development layout); while one is offered, "kelvaro s'est fermé
// brusquement" shows it until the user sends it or declines.
//
//   ui::crash_notice(ui, state, ui::CrashServices{});   // step 18, every frame
//
// A failed look-up (no report, unreadable folder or report, a report that
// is not UTF-8 text) offers nothing and says nothing. Closing the program
// with the notice open leaves the report unhandled, offered again next time.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "gui/ui.h"
#include "journal/rapports.h"
#include "ui/state/ui_state.h"

namespace ui {

// What the notice calls; tests give their own journal folder and upload.
struct CrashServices {
  std::function<journal::Offer()> offer = [] { return journal::offer_report(); };
  // Starts the upload on a thread of its own (which marks the report handled).
  std::function<void(const std::filesystem::path&)> send = [](const std::filesystem::path& p) {
    journal::send_report_async(p);
  };
};

// The summary line of a report's text: its second line, at most 300
// characters; empty for a one-line report.
std::string crash_summary(std::string_view text);

// The look-up: the offer read into the notice (None when the offered
// report cannot be read as UTF-8 text).
CrashNotice look_up_crash_notice(const journal::Offer& offer);

// Looks up on the first call, then draws the offered notice and carries out
// its answer: "Envoyer le rapport" (or send_now) starts the upload, "Ne pas
// envoyer" renames the report "-traite.txt" at once; either answer ends the
// notice for the run.
void crash_notice(gui::Ui& ui, UiState& state, const CrashServices& services);

}  // namespace ui
