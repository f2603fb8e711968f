#pragma once

// A station table and a trunk table over a recording packet sender, a fake
// clock, a recording notifier and recorders for every outside party.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/message_builder.h"
#include "link/trace.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/recording_notifier.h"
#include "status/sent_messages.h"
#include "status/station_database.h"
#include "status/station_table.h"
#include "status/trunk_database.h"
#include "status/trunk_table.h"

namespace orvel::status::testing {

// Received-message lines, without time and mark.
struct TraceLines : link::TraceSink {
  std::vector<std::string> received;
  void trace_line(int level, const std::string& line) override {
    if (level == link::kTraceReceived) received.push_back(line.substr(line.find(']') + 1));
  }
};

struct Progress : DownloadProgress {
  std::vector<int> stations, conames, trunks;
  void station_progress(int p) override { stations.push_back(p); }
  void coname_progress(int p) override { conames.push_back(p); }
  void trunk_progress(int p) override { trunks.push_back(p); }
};

// Every change a table tells, and the record changes among them packed as
// (index << 16) | 0x8001 (number or name) or 0x8002 (state).
struct Hints : TableObserver {
  std::vector<TableChange> changes;
  std::vector<std::uint32_t> hints;
  void table_changed(const TableChange& c) override {
    changes.push_back(c);
    if (c.what == TableChange::What::kData || c.what == TableChange::What::kState) {
      hints.push_back(static_cast<std::uint32_t>(c.index) << 16 |
                      (c.what == TableChange::What::kData ? 0x8001u : 0x8002u));
    }
  }
};

struct Notice {
  int type;
  int index;
  bool add;
  bool operator==(const Notice&) const = default;
};
struct Queue : QueueNotices {
  std::vector<Notice> notices;
  void queue_notice(int type, int index, bool add, const std::string& text) override {
    EXPECT_TRUE(text.empty());
    notices.push_back({type, index, add});
  }
};

// Keys shown as "[key]" without the "#:".
inline std::string bracket_key(std::string_view key) {
  return "[" + std::string(key.substr(2)) + "]";
}

// A temporary database folder, removed afterwards.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = std::filesystem::temp_directory_path() /
           (std::string("orvel_status_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::string str() const { return path.string(); }
};

struct Rig {
  static std::int64_t seconds() { return 1'700'000'000; }

  platform::FakeUiPoster poster;
  platform::FakeClock clock;
  link::Trace trace{poster, &seconds};
  RecordingSender sender;
  link::MessageBuilder builder{sender, trace};
  platform::RecordingNotifier notifier;
  DiagnosticOptions diagnostics;
  TraceLines lines;
  Progress progress;
  Hints station_hints, trunk_hints;
  Queue queue;
  StationTable stations{services()};
  TrunkTable trunks{services(), stations};

  Rig() {
    trace.attach(&lines);
    builder.set_zex_version(0x0103);
    stations.set_trunk_table(&trunks);
    stations.set_progress(&progress);
    stations.add_observer(&station_hints);
    trunks.set_progress(&progress);
    trunks.add_observer(&trunk_hints);
    trunks.set_queue_notices(&queue);
  }
  ~Rig() { trace.detach(&lines); }

  TableServices services() {
    return TableServices{builder, trace, clock, notifier, &bracket_key, &diagnostics};
  }

  // Feeds a payload to a handler the way the dispatcher does: message after
  // message by the table of incoming messages, whole ones handed over, until
  // the end or an unknown one. Returns the lengths (kUnknownMessage for an
  // unknown code).
  std::vector<std::uint16_t> feed(link::MessageHandler& handler, const Bytes& payload) {
    std::vector<std::uint16_t> lengths;
    std::size_t offset = 0;
    while (offset < payload.size()) {
      const auto rest = std::span<const std::uint8_t>(payload).subspan(offset);
      const link::MessageAt at = link::message_at(rest);
      if (!at.info) {
        lengths.push_back(link::kUnknownMessage);
        break;
      }
      if (at.complete) handler.handle(*at.info, rest.first(at.length));
      lengths.push_back(static_cast<std::uint16_t>(at.length));
      offset += at.length;
    }
    return lengths;
  }

  std::vector<std::string> received_lines() {
    poster.drain();
    return std::exchange(lines.received, {});
  }
  // The 16-bit codes of the messages sent since the last call, one packet
  // each (packed packets give their first code).
  std::vector<std::uint16_t> sent_codes() {
    std::vector<std::uint16_t> codes;
    for (const Bytes& p : sender.packets)
      codes.push_back(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
    sender.packets.clear();
    return codes;
  }
};

}  // namespace orvel::status::testing
