#pragma once
// Messages (events between systems): each type has a double buffer that the
// framework swaps once a frame, so a message stays readable during the frame
// it was sent in and the next one. Readers keep a cursor (one per system).
#include <algorithm>
#include <cstdint>
#include <deque>

namespace ecs {

class MessagesBase {
public:
  virtual ~MessagesBase() = default;
  // Drops the messages of the frame before and starts a new buffer.
  virtual void update() = 0;
};

template <typename M>
class MessageRange;

template <typename M>
class Messages final : public MessagesBase {
public:
  void send(M m) {
    newer_.push_back(std::move(m));
    ++next_id_;
  }

  // Id that the next message sent will get; a cursor at this value has read
  // everything.
  std::uint64_t end_id() const { return next_id_; }
  std::uint64_t oldest_id() const { return older_start_; }
  std::size_t size() const { return older_.size() + newer_.size(); }
  bool empty() const { return size() == 0; }

  // Messages from id `from` on (ids older than what is kept are skipped).
  MessageRange<M> since(std::uint64_t from) const;

  void update() override {
    older_ = std::move(newer_);
    newer_.clear();
    older_start_ = newer_start_;
    newer_start_ = next_id_;
  }

  // The message with this id; id must be in [oldest_id(), end_id()).
  const M& at(std::uint64_t id) const {
    return id >= newer_start_ ? newer_[id - newer_start_] : older_[id - older_start_];
  }

private:
  std::deque<M> older_;
  std::deque<M> newer_;
  std::uint64_t older_start_ = 0;
  std::uint64_t newer_start_ = 0;
  std::uint64_t next_id_ = 0;
};

// The messages between two ids, oldest first. Messages sent after the range
// was made are not in it.
template <typename M>
class MessageRange {
public:
  class iterator {
  public:
    using value_type = M;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Messages<M>* m, std::uint64_t id) : m_(m), id_(id) {}
    const M& operator*() const { return m_->at(id_); }
    const M* operator->() const { return &m_->at(id_); }
    iterator& operator++() {
      ++id_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++id_;
      return old;
    }
    bool operator==(const iterator& o) const { return id_ == o.id_; }

  private:
    const Messages<M>* m_ = nullptr;
    std::uint64_t id_ = 0;
  };

  MessageRange() = default;
  MessageRange(const Messages<M>* m, std::uint64_t from, std::uint64_t to)
      : m_(m), from_(from), to_(to) {}

  iterator begin() const { return iterator(m_, from_); }
  iterator end() const { return iterator(m_, to_); }
  std::size_t size() const { return static_cast<std::size_t>(to_ - from_); }
  bool empty() const { return from_ == to_; }
  const M& front() const { return m_->at(from_); }
  const M& back() const { return m_->at(to_ - 1); }

private:
  const Messages<M>* m_ = nullptr;
  std::uint64_t from_ = 0;
  std::uint64_t to_ = 0;
};

template <typename M>
MessageRange<M> Messages<M>::since(std::uint64_t from) const {
  return MessageRange<M>(this, std::max(from, older_start_), next_id_);
}

}  // namespace ecs
