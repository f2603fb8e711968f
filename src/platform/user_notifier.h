#pragma once

#include <cstdint>
#include <string>

namespace orvel::platform {

enum class Buttons : std::uint8_t { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class Icon : std::uint8_t { kNone, kInformation, kQuestion, kExclamation, kStop };
enum class Answer : std::uint8_t { kOk, kCancel, kYes, kNo, kRetry };

struct BoxStyle {
  Buttons buttons = Buttons::kOk;
  Icon icon = Icon::kNone;
  friend constexpr bool operator==(BoxStyle, BoxStyle) = default;
};

// The plain style (OK, no icon) is the "deferred" style of message_box():
// such a box is posted to the main window and shown when the post arrives,
// so it may be requested from any thread.
inline constexpr BoxStyle kDeferredBox{};

// Message boxes, the system beep and raising the main window.
// User-interface thread only.
class UserNotifier {
 public:
  virtual ~UserNotifier() = default;
  // Shows a modal box over the main window (releasing any mouse capture
  // first) and returns the button chosen.
  virtual Answer message_box(const std::string& text, const std::string& caption,
                             BoxStyle style) = 0;
  virtual void beep() = 0;
  virtual void bring_to_front() = 0;
};

}  // namespace orvel::platform
