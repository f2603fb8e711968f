#pragma once

// A main window over a session on fake timers, with its ports closed (what
// the session sends shows in its trace), recorded message boxes, settings in
// memory and the source tree's language file: the ground the windows of the
// live status are tried on.

#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"
#include "shell/session.h"
#include "shell/ui/main_frame.h"

namespace orvel::status::testing {

struct WindowRig {
  platform::MemorySettingsStore store;
  platform::FakeClock clock;
  platform::FakeUiPoster poster;
  platform::RecordingNotifier notifier;
  texts::Language language{texts::Language::Places{ORVEL_SOURCE_DIR "/lang", "/nonexistent"}};
  QTemporaryDir dir;
  std::unique_ptr<shell::Session> session;
  std::unique_ptr<shell::CMainFrame> frame;

  explicit WindowRig(bool keep_databases = true) {
    shell::SessionOptions options;
    options.keep_databases = keep_databases;
    options.database_folder = dir.filePath(QStringLiteral("Database")).toStdString();
    session = std::make_unique<shell::Session>(
        shell::SessionServices{store, clock, poster, notifier, clock, language}, options);
    frame = std::make_unique<shell::CMainFrame>(*session);
    session->initialise();
  }
  virtual ~WindowRig() {
    frame.reset();
    session.reset();
  }
  WindowRig(const WindowRig&) = delete;
  WindowRig& operator=(const WindowRig&) = delete;

  // A payload from the ZEX, and what it posts.
  void receive(const std::vector<std::uint8_t>& payload) {
    session->on_link_packet(payload);
    poster.drain();
  }
  void advance(int ms) {
    clock.advance(ms);
    poster.drain();
  }
};

}  // namespace orvel::status::testing
