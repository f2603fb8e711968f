// Arbitrary keyset commands of the ZEX: lamp groups, lamp bits, display
// control and display bytes, with the call clock and blink run in between.
// Checked: no crash or sanitizer report; the display's fields hold only
// printable characters and never more than the display; every lamp keeps a
// colour of the table and a pattern of 0..14.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "keyset/keyset.h"
#include "link/message_builder.h"
#include "link/packet_sender.h"
#include "link/trace.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct NullSender : orvel::link::PacketSender {
  bool send_packet(const std::uint8_t*, std::size_t) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvel;
  platform::FakeUiPoster poster;
  platform::FakeClock clock;
  link::Trace trace{poster};
  NullSender sender;
  link::MessageBuilder builder{sender, trace};
  keyset::Keyset keyset{clock, builder, trace};

  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    const std::uint8_t command = data[i];
    // Commands 0xF0..0xFF (ignored by the keyset) let time pass instead.
    if (command >= 0xF0) {
      clock.advance((command & 0x0F) * 250);
      if (command == 0xFF) keyset.clear_display();
      continue;
    }
    keyset.command(command, data[i + 1], data[i + 2]);
  }

  for (const std::string& field : keyset.display().fields()) {
    check(field.size() <= 48);
    for (char c : field) {
      const auto b = static_cast<unsigned char>(c);
      check(b >= 0x20 && b <= 0x7F);
    }
  }
  for (int n = 1; n <= keyset::kLampCount; ++n) {
    const keyset::KeyLamp l = keyset.lamp(n);
    check(l.colour == 0 || l.colour == 2 || l.colour == 3);
    check(l.pattern >= 0 && l.pattern <= 14);
  }
  return 0;
}
