/*
 * Lists and opens ALSA inputs through RtMidi, matching ports by published name rather than by
 * index. One scanner client is kept between listings, while each open input owns a client of its
 * own together with the sink its callback reads. Exceptions caught in listing or opening are
 * returned as error text.
 */
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <mutex>

#include "platform/midi/backend.h"

namespace platform::midi {

std::string published_name(std::string_view n) {
  // A trailing " <client>:<port>" of digits goes.
  std::size_t end = n.size();
  auto digits = [&](std::size_t& at) {
    const std::size_t stop = at;
    while (at > 0 && n[at - 1] >= '0' && n[at - 1] <= '9') --at;
    return at < stop;
  };
  // Read from the end: "Clavier MIDI 1 20:0" loses "0", ":", "20" and the space, giving "Clavier
  // MIDI 1". "Pad 1" has no colon before its digits and is returned whole.
  std::size_t at = end;
  if (digits(at) && at > 0 && n[at - 1] == ':') {
    --at;
    if (digits(at) && at > 0 && n[at - 1] == ' ') return std::string(n.substr(0, at - 1));
  }
  return std::string(n);
}

namespace {

// The callback's state lives apart from the RtMidiIn so that a message
// arriving while the input closes finds it still alive.
struct Sink {
  OnBytes on_bytes;
};

void deliver(double, std::vector<unsigned char>* message, void* user) {
  if (message == nullptr || user == nullptr) return;
  try {
    // The span borrows RtMidi's buffer, so a consumer that keeps the bytes must copy them.
    static_cast<Sink*>(user)->on_bytes(std::span<const std::uint8_t>(message->data(), message->size()));
  } catch (...) {
    // A consumer's failure never reaches the system's MIDI thread.
  }
}

void quiet(RtMidiError::Type, const std::string&, void*) {}

class RtInput final : public Input {
public:
  RtInput(std::unique_ptr<RtMidiIn> in, std::unique_ptr<Sink> sink) : in_(std::move(in)), sink_(std::move(sink)) {}
  ~RtInput() override {
    // An exception leaving a destructor would end the program.
    try {
      in_->cancelCallback();
      in_->closePort();
    } catch (...) {
    }
    in_.reset();  // stops the input's thread before the sink goes
  }

private:
  // Members are destroyed in reverse order, so without the reset in the destructor the sink would
  // go before the client that uses it.
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<Sink> sink_;
};

std::unique_ptr<RtMidiIn> make_client() {
  auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "kelvaro");
  in->setErrorCallback(quiet, nullptr);  // errors come back as exceptions or results
  return in;
}

class RtBackend final : public Backend {
public:
  core::Result<std::vector<std::string>> list() override {
    try {
      std::lock_guard lock(mutex_);
      if (!scanner_) scanner_ = make_client();
      std::vector<std::string> names;
      const unsigned n = scanner_->getPortCount();
      for (unsigned i = 0; i < n; ++i) {
        std::string name = scanner_->getPortName(i);
        if (!name.empty()) names.push_back(published_name(name));
      }
      return names;
    } catch (const std::exception& e) {
      // Unwinding has already released the lock taken in the try block, so it can be taken again.
      // Dropping the scanner makes the next listing start with a new client.
      std::lock_guard lock(mutex_);
      scanner_.reset();
      return core::err(e.what());
    } catch (...) {
      std::lock_guard lock(mutex_);
      scanner_.reset();
      return core::err("erreur inconnue");
    }
  }

  core::Result<std::unique_ptr<Input>> open(std::string_view name, OnBytes on_bytes) override {
    try {
      auto in = make_client();
      const unsigned n = in->getPortCount();
      for (unsigned i = 0; i < n; ++i) {
        // Ports that differ only in their numbers compare equal here; the lowest index is opened.
        if (published_name(in->getPortName(i)) != name) continue;
        auto sink = std::make_unique<Sink>(Sink{std::move(on_bytes)});
        // Leaves out system exclusive, timing and active sensing messages.
        in->ignoreTypes(true, true, true);
        // Moving the unique_ptr into the RtInput later leaves the Sink at the same address, so
        // this pointer stays valid.
        in->setCallback(deliver, sink.get());
        in->openPort(i, "kelvaro");
        return std::unique_ptr<Input>(std::make_unique<RtInput>(std::move(in), std::move(sink)));
      }
      return core::err("entrée introuvable");
    } catch (const std::exception& e) {
      return core::err(e.what());
    } catch (...) {
      return core::err("erreur inconnue");
    }
  }

private:
  std::mutex mutex_;
  std::unique_ptr<RtMidiIn> scanner_;
};

}  // namespace

std::shared_ptr<Backend> system_backend() { return std::make_shared<RtBackend>(); }

}  // namespace platform::midi
