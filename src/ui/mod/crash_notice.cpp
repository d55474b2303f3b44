/*
 * Runs the crash notice as a small state machine kept in UiState: NotLooked leads to one look-up,
 * Offered draws the window each frame, and None draws nothing. The look-up always ends in None or
 * Offered, so later frames do not read the report again. An answer sends or marks the report, then
 * puts the state to None.
 */
#include "ui/mod/crash_notice.h"

#include <fstream>
#include <iterator>

#include <spdlog/spdlog.h>

#include "core/utf8.h"
#include "ui/dialogues/crash.h"
#include "ui/mod/style.h"

namespace ui {

std::string crash_summary(std::string_view text) {
  const auto line = journal::second_line(text);
  return line ? std::string(core::utf8::first_chars(*line, 300)) : std::string();
}

CrashNotice look_up_crash_notice(const journal::Offer& offer) {
  CrashNotice notice;
  notice.kind = CrashNotice::Kind::None;
  if (!offer.report) return notice;
  std::ifstream in(*offer.report, std::ios::binary);
  if (!in) return notice;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The whole text is checked before the summary is cut, so the character count works on valid
  // UTF-8.
  if (in.bad() || !core::utf8::is_valid(text)) return notice;
  notice.kind = CrashNotice::Kind::Offered;
  notice.report = *offer.report;
  notice.summary = crash_summary(text);
  notice.send_now = offer.send_now;
  return notice;
}

void crash_notice(gui::Ui& ui, UiState& state, const CrashServices& services) {
  CrashNotice& notice = state.crash_notice;
  if (notice.kind == CrashNotice::Kind::NotLooked) notice = look_up_crash_notice(services.offer());
  if (notice.kind != CrashNotice::Kind::Offered) return;
  bool send = false, decline = false;
  const std::string summary = notice.summary;
  modal_window(ui, "kelvaro s'est fermé brusquement", dialogues::Raise::Information, nullptr,
               [&] { dialogues::crash_report(ui, summary, send, decline); });
  // Acts as if the user had pressed send: the window is drawn for this one frame, and sending wins
  // over a decline.
  if (notice.send_now) send = true;
  if (send) {
    services.send(notice.report);
  } else if (decline) {
    // A failed marking is only logged; the notice still ends below.
    if (auto done = journal::mark_treated(notice.report); !done)
      spdlog::warn("plantage : rapport non marqué traité ({})", done.error());
  }
  if (send || decline) notice = CrashNotice{.kind = CrashNotice::Kind::None};
}

}  // namespace ui
