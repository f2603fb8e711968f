/*
 * Wires a Keyset to a fake clock and a recording sender through a trace and message builder, so
 * tests can feed ZEX commands and then read lamps, display fields, timers and sent packets.
 * LampLog listens for the rig's whole life.
 */
#pragma once

// A keyset over a recording packet sender and a fake clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "keyset/keyset.h"
#include "link/message_builder.h"
#include "link/trace.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "status/sent_messages.h"

namespace orvel::keyset::testing {

using status::testing::Bytes;
using status::testing::RecordingSender;

struct LampLog : KeysetObserver {
  std::vector<int> lamps;
  int display_changes = 0;
  void keyset_lamp_changed(int lamp) override { lamps.push_back(lamp); }
  void keyset_display_changed() override { ++display_changes; }
};

struct KeysetRig {
  platform::FakeUiPoster poster;
  platform::FakeClock clock;
  // Members are built in declaration order, and each one here takes references to those above it,
  // so this order must stay.
  link::Trace trace{poster};
  RecordingSender sender;
  link::MessageBuilder builder{sender, trace};
  Keyset keyset{clock, builder, trace};
  LampLog log;

  KeysetRig() { keyset.add_observer(&log); }
  ~KeysetRig() { keyset.remove_observer(&log); }

  // Display bytes as the ZEX sends them: two per command 0x4F.
  void display(std::initializer_list<int> bytes) { display(std::vector<int>(bytes)); }
  void display(const std::vector<int>& bytes) {
    std::vector<std::uint8_t> b(bytes.begin(), bytes.end());
    // {0xC7, 0, 'A'}, for example, becomes the commands (0xC7, 0) and ('A', 0x00).
    if (b.size() % 2) b.push_back(0x00);  // ignored outside a sequence
    for (std::size_t i = 0; i < b.size(); i += 2) keyset.command(0x4F, b[i], b[i + 1]);
  }
  // Index 0..2 into the display's three fields, unchecked.
  const std::string& field(int i) const {
    return keyset.display().fields()[static_cast<std::size_t>(i)];
  }
  bool clock_running() const { return keyset.clock_running(); }
  bool blink_running() const { return keyset.blink_running(); }
};

}  // namespace orvel::keyset::testing
