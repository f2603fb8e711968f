// Arbitrary bytes as a key string. A valid string yields only key codes of
// the key letters, and its messages carry every key in order, at most 61 to
// a message; the builder sends exactly those messages. An invalid string
// sends nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "link/key_string.h"
#include "link/message_builder.h"
#include "platform/fake/fake_ui_poster.h"

namespace {

using orvel::link::PacketSender;

struct RecordingSender : PacketSender {
  std::vector<std::vector<std::uint8_t>> packets;
  bool send_packet(const std::uint8_t* bytes, std::size_t count) override {
    packets.emplace_back(bytes, bytes + count);
    return true;
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

bool is_key_letter_code(std::uint8_t code) {
  return (code >= 0x90 && code <= 0x9F) || (code >= 0x62 && code <= 0x6C);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view keys(reinterpret_cast<const char*>(data), size);
  const auto codes = orvel::link::key_codes(keys);

  orvel::platform::FakeUiPoster poster;
  orvel::link::Trace trace(poster);
  RecordingSender sender;
  orvel::link::MessageBuilder builder(sender, trace);
  const bool sent = builder.send_key_string(keys);
  check(sent == codes.has_value());
  if (!codes) {
    check(sender.packets.empty());
    return 0;
  }

  for (const std::uint8_t code : *codes) check(is_key_letter_code(code));
  check(orvel::link::translate_key_string(keys)->size() == codes->size());

  const auto messages = orvel::link::key_messages(*codes);
  check(messages == sender.packets);
  std::vector<std::uint8_t> joined;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto& m = messages[i];
    check(m.size() >= 3 && m.size() <= 63);
    check(m[0] == 0x81 && m[1] == m.size() - 2);
    if (i + 1 < messages.size()) check(m[1] == 61);
    joined.insert(joined.end(), m.begin() + 2, m.end());
  }
  check(joined == *codes);
  return 0;
}
