// A thread-safe first-in first-out queue of window messages. Worker threads
// post; the thread that runs the window takes the messages off and handles
// them, so every change to what the window shows happens on that one thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace vantrel {

template <typename Message>
class MessageQueue {
 public:
  // Any thread. The wake handler, when set, runs on the posting thread after
  // the message is queued, so a toolkit loop can be told to pump. It runs
  // under the queue's lock: once SetWakeHandler has replaced it, no call of
  // the old handler is still in flight, and its owner may go away.
  void Post(Message message) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(std::move(message));
      if (wake_) wake_();
    }
    ready_.notify_one();
  }

  std::optional<Message> TryTake() {
    std::lock_guard<std::mutex> lock(mutex_);
    return PopLocked();
  }

  // True once a message is waiting, or false after timeoutMs.
  bool WaitPending(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return !messages_.empty(); });
  }

  void SetWakeHandler(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
  }

 private:
  std::optional<Message> PopLocked() {
    if (messages_.empty()) return std::nullopt;
    Message m = std::move(messages_.front());
    messages_.pop_front();
    return m;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Message> messages_;
  std::function<void()> wake_;
};

}  // namespace vantrel
