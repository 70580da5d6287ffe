// Channels between threads. A channel closes when its last Sender or its Receiver goes away:
// a receiver then drains what is left and sees the end; a sender is told the receiver is gone.
// Workers report to the UI only through channels, which the UI polls with try_recv.
//
// Capacity 0 means unbounded. On a bounded channel `send` waits for room and `try_send`
// refuses when full; the caller decides the overflow policy (drop newest, count a drop).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vesperine {

enum class SendResult { Sent, Full, Closed };

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(size_t cap) : capacity(cap) {}
  // guarded by mutex
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> items;
  size_t senders = 1;
  bool receiver_alive = true;
  const size_t capacity;  // 0 = unbounded

  bool full_locked() const { return capacity != 0 && items.size() >= capacity; }
};

}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  void reset() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) state_->readable.notify_all();
    }
    state_.reset();
  }

  // Waits for room on a bounded channel. False when the receiver is gone.
  bool send(T value) {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    state_->writable.wait(lock, [&] { return !state_->receiver_alive || !state_->full_locked(); });
    if (!state_->receiver_alive) return false;
    state_->items.push_back(std::move(value));
    state_->readable.notify_one();
    return true;
  }

  SendResult try_send(T value) {
    if (!state_) return SendResult::Closed;
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return SendResult::Closed;
    if (state_->full_locked()) return SendResult::Full;
    state_->items.push_back(std::move(value));
    state_->readable.notify_one();
    return SendResult::Sent;
  }

  bool receiver_gone() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

  size_t queued() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

enum class RecvStatus { Received, Empty, Closed, TimedOut };

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->items.clear();
      state_->writable.notify_all();
    }
    state_.reset();
  }

  // Blocks; nullopt once every sender is gone and nothing is left.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
    return pop_locked();
  }

  // Non-blocking.
  std::optional<T> try_recv(RecvStatus* status = nullptr) {
    if (!state_) return set(status, RecvStatus::Closed), std::nullopt;
    std::lock_guard lock(state_->mutex);
    if (state_->items.empty()) {
      set(status, state_->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty);
      return std::nullopt;
    }
    set(status, RecvStatus::Received);
    return pop_locked();
  }

  std::optional<T> recv_for(std::chrono::duration<double> timeout, RecvStatus* status = nullptr) {
    if (!state_) return set(status, RecvStatus::Closed), std::nullopt;
    std::unique_lock lock(state_->mutex);
    const bool ready = state_->readable.wait_for(
        lock, timeout, [&] { return !state_->items.empty() || state_->senders == 0; });
    if (!ready) return set(status, RecvStatus::TimedOut), std::nullopt;
    if (state_->items.empty()) return set(status, RecvStatus::Closed), std::nullopt;
    set(status, RecvStatus::Received);
    return pop_locked();
  }

  bool senders_gone() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0;
  }

  size_t queued() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
  }

 private:
  static void set(RecvStatus* status, RecvStatus value) {
    if (status) *status = value;
  }
  std::optional<T> pop_locked() {
    if (state_->items.empty()) return std::nullopt;
    T value = std::move(state_->items.front());
    state_->items.pop_front();
    state_->writable.notify_one();
    return value;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity == 0 ? 1 : capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>(0);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace vesperine
