#pragma once
// A MIDI back end tests script: the inputs present, openings that fail with
// a given text, the list failing as a whole, and bytes injected into an open
// input (delivered on the caller's thread, as a system callback would be on
// its own).
//
//   auto fake = std::make_shared<platform::midi::FakeBackend>();
//   fake->set_inputs({"Pads", "Faders"});
//   fake->send("Pads", {0x90, 60, 100});   // false while "Pads" is not open
#include <map>
#include <mutex>
#include <optional>

#include "platform/midi/backend.h"

namespace platform::midi {

class FakeBackend final : public Backend {
public:
  core::Result<std::vector<std::string>> list() override;
  core::Result<std::unique_ptr<Input>> open(std::string_view name, OnBytes on_bytes) override;

  void set_inputs(std::vector<std::string> names);
  // Opening that input fails with the text (none: it opens again).
  void fail_open(const std::string& name, std::optional<std::string> error);
  // The list fails with the text (none: it works again).
  void fail_list(std::optional<std::string> error);
  // Runs before each open, after the name was found (a test may unplug the
  // input there).
  void before_open(std::function<void(const std::string&)> hook);

  // Delivers the bytes to every open input of that name; false when none is open.
  bool send(const std::string& name, std::vector<std::uint8_t> bytes);
  // Names of the inputs open now, in opening order.
  std::vector<std::string> open_inputs() const;
  // How many times each name was opened successfully.
  int openings(const std::string& name) const;

private:
  struct Open;
  class FakeInput;
  // Shared with the open inputs, which may outlive the back end.
  struct State {
    mutable std::mutex mutex;
    std::vector<std::string> inputs;
    std::map<std::string, std::string> open_errors;
    std::optional<std::string> list_error;
    std::function<void(const std::string&)> before_open;
    std::map<std::string, int> openings;
    std::vector<std::shared_ptr<Open>> open;
  };
  std::shared_ptr<State> s_ = std::make_shared<State>();
};

}  // namespace platform::midi
