#pragma once
// Hand-over between threads: a multi-producer channel that a system drains
// once a frame, and a mutex-protected slot for a worker's single result.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace core {

namespace detail {
template <typename T>
struct ChannelState {
  std::mutex m;
  std::condition_variable arrived;  // an item came or the last sender went
  std::deque<T> items;
  int senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

template <typename T>
class Receiver;

// Sending end; copies share the channel. The channel counts as closed for the
// receiver once every sender is gone.
template <typename T>
class Sender {
public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {
    if (s_) { std::lock_guard l(s_->m); ++s_->senders; }
  }
  Sender(const Sender& o) : Sender(o.s_) {}
  Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
  Sender& operator=(Sender o) noexcept { std::swap(s_, o.s_); return *this; }
  ~Sender() {
    if (!s_) return;
    std::lock_guard l(s_->m);
    if (--s_->senders == 0) s_->arrived.notify_all();
  }

  // False when the receiver is gone (the value is dropped).
  bool send(T value) const {
    if (!s_) return false;
    std::lock_guard l(s_->m);
    if (!s_->receiver_alive) return false;
    s_->items.push_back(std::move(value));
    s_->arrived.notify_one();
    return true;
  }
  bool receiver_alive() const {
    if (!s_) return false;
    std::lock_guard l(s_->m);
    return s_->receiver_alive;
  }

private:
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <typename T>
class Receiver {
public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept { close(); s_ = std::move(o.s_); return *this; }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  std::optional<T> try_recv() {
    if (!s_) return std::nullopt;
    std::lock_guard l(s_->m);
    if (s_->items.empty()) return std::nullopt;
    T v = std::move(s_->items.front());
    s_->items.pop_front();
    return v;
  }
  // Waits for the next item; nothing once every sender is gone and nothing is
  // left (for a worker thread that sleeps until it has work).
  std::optional<T> recv() {
    if (!s_) return std::nullopt;
    std::unique_lock l(s_->m);
    s_->arrived.wait(l, [&] { return !s_->items.empty() || s_->senders == 0; });
    if (s_->items.empty()) return std::nullopt;
    T v = std::move(s_->items.front());
    s_->items.pop_front();
    return v;
  }
  // Everything queued so far, oldest first.
  std::vector<T> drain() {
    std::vector<T> out;
    if (!s_) return out;
    std::lock_guard l(s_->m);
    out.reserve(s_->items.size());
    for (auto& v : s_->items) out.push_back(std::move(v));
    s_->items.clear();
    return out;
  }
  // Every sender is gone and nothing is left to receive.
  bool closed() const {
    if (!s_) return true;
    std::lock_guard l(s_->m);
    return s_->senders == 0 && s_->items.empty();
  }

private:
  void close() {
    if (!s_) return;
    std::lock_guard l(s_->m);
    s_->receiver_alive = false;
    s_->items.clear();
  }
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto s = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(s), Receiver<T>(s)};
}

// One value handed from a worker to the frame loop: the worker puts, a
// system takes it once.
template <typename T>
class ResultSlot {
public:
  void put(T value) {
    std::lock_guard l(m_);
    v_ = std::move(value);
  }
  std::optional<T> take() {
    std::lock_guard l(m_);
    std::optional<T> out = std::move(v_);
    v_.reset();
    return out;
  }
  bool ready() const {
    std::lock_guard l(m_);
    return v_.has_value();
  }

private:
  mutable std::mutex m_;
  std::optional<T> v_;
};

}  // namespace core
