/*
 * Keeps the keyset's lamps and display from the commands it receives and sends key presses back
 * through the message builder. handle traces a message and passes its three command bytes to
 * command, which either decodes lamp settings with lamps_of_command and applies each through
 * set_lamp, or changes the display. Each display change, from a command, clear_display or a timer
 * tick, runs inside change_display, which tells observers only when the fields or the formats
 * differ afterwards; set_lamp likewise tells them only when a lamp really changes.
 */
#include "keyset/keyset.h"

#include "link/message_builder.h"
#include "link/trace.h"

namespace orvel::keyset {
namespace {

constexpr std::uint8_t kDisplayControl = 0x42;
constexpr std::uint8_t kLampBits = 0x4E;
constexpr std::uint8_t kDisplayChars = 0x4F;
constexpr std::uint8_t kRed = 2;
constexpr std::uint8_t kGreen = 3;
constexpr int kPatternKeep = 15;
constexpr int kPatternOffIfSteady = 16;

}  // namespace

// Commands 0..0x3F address four lamps: the low five bits pick the group, bit 0x20 picks green, and
// each nibble is a pattern, with 0xF skipping its lamp. Command 0x21 with a 0xF3 and b 0x1F gives
// first 5, lamp 6 pattern 1 and lamp 7 pattern 3, all green.
std::vector<LampSetting> lamps_of_command(std::uint8_t command, std::uint8_t a, std::uint8_t b) {
  std::vector<LampSetting> out;
  if (command <= 0x3F) {
    const std::uint8_t colour = (command & 0x20) ? kGreen : kRed;
    const int first = 4 * (command & 0x1F) + 1;
    const int nibbles[4] = {b & 0x0F, b >> 4, a & 0x0F, a >> 4};
    for (int i = 0; i < 4; ++i) {
      if (nibbles[i] != 0x0F) out.push_back({first + i, {colour, nibbles[i]}});
    }
  } else if (command == kLampBits) {
    const std::uint8_t colour = (a & 0x80) ? kGreen : kRed;
    const int form = (a >> 4) & 0x07;
    // Form 1 sets one lamp: a 0x11 and b 0x23 give lamp 1 * 16 + 2 + 1 = 19, red, pattern 3. Other
    // forms than 0 and 1 give nothing.
    if (form == 1) {
      if ((b & 0x0F) != 0x0F) out.push_back({(a & 0x0F) * 16 + (b >> 4) + 1, {colour, b & 0x0F}});
    } else if (form == 0) {
      // Eight lamps at once: a set bit lights its lamp, a clear one puts it
      // out.
      const int first = (a & 0x0F) * 8 + 1;
      for (int bit = 0; bit < 8; ++bit) {
        out.push_back({first + bit, {colour, (b >> bit) & 1 ? 1 : 0}});
      }
    }
  }
  return out;
}

Keyset::Keyset(platform::TimerService& timers, link::MessageBuilder& builder, link::Trace& trace)
    : TimerClient(timers), builder_(builder), trace_(trace), display_(*this) {}

Keyset::~Keyset() { kill_all(); }

void Keyset::handle(const link::IncomingMessage& /*info*/, std::span<const std::uint8_t> m) {
  // Byte 0 is not used; the three bytes after it are the command and its two arguments.
  if (m.size() < 4) return;
  trace_.trace(link::kTraceKeysetCommand, "MY_SINGLE_DUDI_COMMAND:%02x.%02x.%02x.", m[1], m[2],
               m[3]);
  command(m[1], m[2], m[3]);
}

void Keyset::command(std::uint8_t command, std::uint8_t a, std::uint8_t b) {
  if (command <= 0x3F || command == kLampBits) {
    for (const LampSetting& s : lamps_of_command(command, a, b)) {
      set_lamp(s.lamp, s.value.colour, s.value.pattern);
    }
  } else if (command == kDisplayControl) {
    change_display([&] { display_.display_control(a); });
  } else if (command == kDisplayChars) {
    change_display([&] {
      display_.feed(a);
      display_.feed(b);
    });
  }
}

KeyLamp Keyset::lamp(int number) const {
  if (number < 1 || number > kLampCount) return {};
  return lamps_[static_cast<std::size_t>(number - 1)];
}

// Lamp numbers from a command can reach 256; those past kLampCount are ignored here.
void Keyset::set_lamp(int number, std::uint8_t colour, int pattern) {
  if (number < 1 || number > kLampCount) return;
  KeyLamp& l = lamps_[static_cast<std::size_t>(number - 1)];
  KeyLamp next{colour, pattern};
  // Pattern 15 changes only the colour; pattern 16 sets the pattern to 0 when it was 1 and
  // otherwise keeps it.
  if (pattern == kPatternKeep) next.pattern = l.pattern;
  if (pattern == kPatternOffIfSteady) next.pattern = l.pattern == 1 ? 0 : l.pattern;
  if (next == l) return;
  l = next;
  observers_.for_each([&](KeysetObserver& o) { o.keyset_lamp_changed(number); });
}

bool Keyset::press(std::uint8_t code) { return builder_.my_single_dudi_event(code); }

void Keyset::clear_display() {
  change_display([&] { display_.clear(); });
}

template <typename F>
void Keyset::change_display(F&& change) {
  // The state is copied before the change so that observers hear of it only when the change made a
  // visible difference.
  const auto before = display_.fields();
  const int date = display_.date_format();
  const int time = display_.time_format();
  change();
  if (before != display_.fields() || date != display_.date_format() ||
      time != display_.time_format()) {
    observers_.for_each([](KeysetObserver& o) { o.keyset_display_changed(); });
  }
}

// Any other label is ignored.
void Keyset::on_timer(int label) {
  if (label == kClockTimer) {
    change_display([&] { display_.clock_tick(); });
  } else if (label == kBlinkTimer) {
    change_display([&] { display_.blink_tick(); });
  }
}

void Keyset::start_clock() { start(kClockTimer, kClockMs); }
void Keyset::stop_clock() { kill(kClockTimer); }
void Keyset::start_blink() { start(kBlinkTimer, kBlinkMs); }
void Keyset::stop_blink() { kill(kBlinkTimer); }

}  // namespace orvel::keyset
