// Arbitrary payloads through the console's own session: the dispatcher, the
// station and trunk tables, the log-on supervision and the download, on a
// fake clock, as the link would deliver them. The input is cut into payloads
// by a length byte before each; now and then time passes (a second at a
// time, at most 24 seconds an input: enough for every supervision and
// download time-out, and a long input stays cheap). Checked: no crash,
// no sanitizer report, every record index inside its table, and the tables'
// observers told only of records that exist.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"
#include "shell/session.h"

namespace {

using namespace orvel;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Watcher : status::TableObserver {
  const status::StationTable* stations = nullptr;
  const status::TrunkTable* trunks = nullptr;
  void table_changed(const status::TableChange& c) override {
    if (c.what == status::TableChange::What::kRebuilt) return;
    const int count =
        c.table == status::TableChange::Table::kStations ? stations->count() : trunks->count();
    check(c.index >= 0 && c.index < count);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::MemorySettingsStore store;
  platform::FakeClock clock;
  platform::FakeUiPoster poster;
  platform::RecordingNotifier notifier;
  texts::Language language(texts::Language::Places{"/nonexistent", "/nonexistent"});
  shell::SessionOptions options;
  options.keep_databases = false;
  shell::Session session(shell::SessionServices{store, clock, poster, notifier, clock, language},
                         options);
  Watcher watcher;
  watcher.stations = &session.stations();
  watcher.trunks = &session.trunks();
  session.stations().add_observer(&watcher);
  session.trunks().add_observer(&watcher);

  // Logged on, with tables to write into; the rest is up to the input.
  session.on_link_packet({0x00, 0x01});
  session.on_link_packet({0x01, 0x01, 0x00, 0x08});
  session.on_link_packet({0x01, 0x02, 0x00, 0x04});

  std::size_t at = 0;
  int seconds = 0;
  while (at < size) {
    const std::size_t n = data[at++];
    if (n == 0xFF) {  // time passes: supervision, download steps, clean-up
      if (seconds++ < 24) {
        clock.advance(1000);
        poster.drain();
      }
      continue;
    }
    const std::size_t take = std::min(n, size - at);
    session.on_link_packet(std::vector<std::uint8_t>(data + at, data + at + take));
    at += take;
    poster.drain();
  }
  check(session.stations().count() >= 0 && session.trunks().count() >= 0);
  session.stations().remove_observer(&watcher);
  session.trunks().remove_observer(&watcher);
  session.shut_down();
  poster.drain();
  return 0;
}
