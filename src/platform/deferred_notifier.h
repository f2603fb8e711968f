#pragma once

#include <string>

#include "platform/poster.h"
#include "platform/user_notifier.h"

namespace orvel::platform {

// A notifier whose message boxes wait for the user-interface thread's next
// turn: each box is posted, with its style, and shown by `shown_by` when the
// post runs; message_box() returns OK at once.
//
// Whatever received bytes or timers cause reports through this one: a modal
// box runs a nested event loop, in which later packets and timers would be
// handled while the current one is half done. Only the operator's own
// commands ask modal questions. May be called from any thread; `shown_by`
// and `poster` must outlive it and every box it posted.
class DeferredNotifier final : public UserNotifier {
 public:
  DeferredNotifier(UserNotifier& shown_by, UiPoster& poster)
      : shown_by_(shown_by), poster_(poster) {}

  Answer message_box(const std::string& text, const std::string& caption, BoxStyle style) override {
    poster_.post([&to = shown_by_, text, caption, style] { to.message_box(text, caption, style); });
    return Answer::kOk;
  }
  void beep() override {
    poster_.post([&to = shown_by_] { to.beep(); });
  }
  void bring_to_front() override {
    poster_.post([&to = shown_by_] { to.bring_to_front(); });
  }

 private:
  UserNotifier& shown_by_;
  UiPoster& poster_;
};

}  // namespace orvel::platform
