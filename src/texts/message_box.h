#pragma once

#include <string_view>

#include "platform/user_notifier.h"
#include "texts/text_table.h"

namespace orvel::texts {

// Translates both keys and shows the box through `notifier` (a modal one
// for the operator's own commands, a deferred one for what received bytes
// and timers cause).
inline platform::Answer message_box(platform::UserNotifier& notifier, Language& language,
                                    std::string_view text_key, std::string_view caption_key,
                                    platform::BoxStyle style) {
  const TextTable table(language);
  return notifier.message_box(table.tr(text_key), table.tr(caption_key), style);
}

}  // namespace orvel::texts
