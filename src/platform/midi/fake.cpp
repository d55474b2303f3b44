/*
 * Keeps the scripted inputs and errors in one mutex-guarded State, shared by the back end and its
 * open inputs. Opening adds a record to it, `send` copies out the records of a name and calls them
 * on its own thread, and destroying an input takes its record away. The hook and the callbacks run
 * without the state's mutex, so they can call back into the fake.
 */
#include "platform/midi/fake.h"

#include <algorithm>

namespace platform::midi {

struct FakeBackend::Open {
  std::string name;
  OnBytes on_bytes;
  std::mutex delivering;  // held while a callback runs, so closing waits for it
  // Read and written under `delivering`, not under the state's mutex.
  bool closed = false;
};

class FakeBackend::FakeInput final : public Input {
public:
  FakeInput(std::shared_ptr<State> owner, std::shared_ptr<Open> open) : owner_(std::move(owner)), open_(std::move(open)) {}
  ~FakeInput() override {
    {
      std::lock_guard lock(owner_->mutex);
      std::erase(owner_->open, open_);
    }
    // Waits out a running callback; the flag then stops a `send` that copied the record before the
    // erase. A callback that destroyed its own input would wait here for itself.
    std::lock_guard wait(open_->delivering);
    open_->closed = true;
  }

private:
  std::shared_ptr<State> owner_;
  std::shared_ptr<Open> open_;
};

core::Result<std::vector<std::string>> FakeBackend::list() {
  std::lock_guard lock(s_->mutex);
  if (s_->list_error) return core::err(*s_->list_error);
  return s_->inputs;
}

core::Result<std::unique_ptr<Input>> FakeBackend::open(std::string_view name, OnBytes on_bytes) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(s_->mutex);
    hook = s_->before_open;
  }
  // Runs before the lookup, so an input the hook unplugs is reported as not found.
  if (hook) hook(std::string(name));
  std::lock_guard lock(s_->mutex);
  if (std::find(s_->inputs.begin(), s_->inputs.end(), name) == s_->inputs.end()) return core::err("entrée introuvable");
  if (auto it = s_->open_errors.find(std::string(name)); it != s_->open_errors.end()) return core::err(it->second);
  auto o = std::make_shared<Open>();
  o->name = std::string(name);
  o->on_bytes = std::move(on_bytes);
  s_->open.push_back(o);
  ++s_->openings[o->name];
  return std::unique_ptr<Input>(std::make_unique<FakeInput>(s_, std::move(o)));
}

// Inputs already open stay open: `send` still reaches one whose name has left the list.
void FakeBackend::set_inputs(std::vector<std::string> names) {
  std::lock_guard lock(s_->mutex);
  s_->inputs = std::move(names);
}

void FakeBackend::fail_open(const std::string& name, std::optional<std::string> error) {
  std::lock_guard lock(s_->mutex);
  if (error)
    s_->open_errors[name] = *error;
  else
    s_->open_errors.erase(name);
}

void FakeBackend::fail_list(std::optional<std::string> error) {
  std::lock_guard lock(s_->mutex);
  s_->list_error = std::move(error);
}

void FakeBackend::before_open(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(s_->mutex);
  s_->before_open = std::move(hook);
}

bool FakeBackend::send(const std::string& name, std::vector<std::uint8_t> bytes) {
  // Shared ownership keeps these records alive if their inputs close during delivery.
  std::vector<std::shared_ptr<Open>> targets;
  {
    std::lock_guard lock(s_->mutex);
    for (const auto& o : s_->open)
      if (o->name == name) targets.push_back(o);
  }
  bool any = false;
  for (const auto& o : targets) {
    std::lock_guard d(o->delivering);
    if (o->closed) continue;
    o->on_bytes(bytes);
    any = true;
  }
  return any;
}

std::vector<std::string> FakeBackend::open_inputs() const {
  std::lock_guard lock(s_->mutex);
  std::vector<std::string> out;
  for (const auto& o : s_->open) out.push_back(o->name);
  return out;
}

int FakeBackend::openings(const std::string& name) const {
  std::lock_guard lock(s_->mutex);
  auto it = s_->openings.find(name);
  return it == s_->openings.end() ? 0 : it->second;
}

}  // namespace platform::midi
