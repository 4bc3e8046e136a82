// The part every window model shares: its workers post to one message
// queue, and the view waits on that queue and has it wake the toolkit.
#pragma once

#include <functional>
#include <utility>

#include "run/message_queue.h"
#include "ui/view.h"

namespace vantrel {

template <typename Message>
class QueuedDialog : public ModalDialog {
 public:
  bool WaitForMessage(int timeoutMs) override { return queue_.WaitPending(timeoutMs); }
  void SetWakeHandler(std::function<void()> wake) override {
    queue_.SetWakeHandler(std::move(wake));
  }

 protected:
  MessageQueue<Message> queue_;
};

}  // namespace vantrel
