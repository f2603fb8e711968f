#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/user_notifier.h"

namespace orvel::platform {

// Records every message box instead of showing it, and answers from a queue
// of prepared answers (OK, or the first button, when none is queued).
class RecordingNotifier final : public UserNotifier {
 public:
  struct Box {
    std::string text;
    std::string caption;
    BoxStyle style;
  };

  Answer message_box(const std::string& text, const std::string& caption, BoxStyle style) override {
    boxes.push_back(Box{text, caption, style});
    if (!answers.empty()) {
      Answer a = answers.front();
      answers.pop_front();
      return a;
    }
    return style.buttons == Buttons::kYesNo || style.buttons == Buttons::kYesNoCancel ? Answer::kYes
                                                                                      : Answer::kOk;
  }
  void beep() override { ++beeps; }
  void bring_to_front() override { ++raised; }

  std::vector<Box> boxes;
  std::deque<Answer> answers;
  int beeps = 0;
  int raised = 0;
};

}  // namespace orvel::platform
