// The Orvel attendant console: builds the objects and wires them.
//
// Start-up order: the program's icon, one instance per user and display (a
// second start raises the first window and ends), the settings, the
// language mode, the main window with its ports closed, the "Database"
// folder with the databases, and the main window at its saved place.
// Nothing connects by itself.
//
// ORVEL_SETTINGS_FILE names another settings file (demonstrations, tests).
// ORVEL_AUTO_LOGON=1 is for the start-up benchmark only: the console logs on
// as soon as its window is shown and reports on standard error when the
// window was shown and when the download completed.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "directories/ui/directory_windows.h"
#include "exchange/ui/database_printer.h"
#include "exchange/ui/export_dialog.h"
#include "exchange/ui/import_dialog.h"
#include "keyset/ui/keyset_window.h"
#include "keyset/ui/mini_keyset_dialog.h"
#include "link/ui/trace_window.h"
#include "mail/ui/mail_controller.h"
#include "platform/posix/process_age.h"
#include "platform/posix/system_clock.h"
#include "platform/qt/qt_notifier.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/qt_timer_service.h"
#include "platform/qt/qt_ui_poster.h"
#include "programming/ui/programming_controller.h"
#include "shell/session.h"
#include "shell/ui/app_icons.h"
#include "shell/ui/main_frame.h"
#include "shell/ui/single_instance.h"
#include "shell/ui/test_sheet.h"
#include "status/ui/db_window.h"
#include "status/ui/queue_window.h"
#include "status/ui/status_window.h"
#include "texts/text_table.h"

namespace {

bool have_display() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

bool env_on(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string(v) != "0";
}

}  // namespace

int main(int argc, char** argv) {
  if (!have_display()) {
    std::fprintf(stderr,
                 "orvel: no display is available (DISPLAY is not set).\n"
                 "Run it on a desktop session, or under a virtual display:\n"
                 "  xvfb-run -a -s \"-screen 0 1280x1024x24\" %s\n",
                 argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setOrganizationName(orvel::platform::QtSettingsStore::kOrganisation);
  QApplication::setApplicationName(orvel::platform::QtSettingsStore::kApplication);
  QApplication::setApplicationVersion(QStringLiteral("0.1.0"));

  QApplication::setWindowIcon(orvel::shell::application_icon());

  orvel::shell::SingleInstance instance;
  if (!instance.acquire()) {
    // Say where: the first console may be on a screen this user cannot see.
    const QString where = instance.scope().isEmpty()
                              ? QStringLiteral("without a display")
                              : QStringLiteral("on display %1").arg(instance.scope());
    const QString pid = instance.owner_pid() > 0
                            ? QStringLiteral(" (process %1)").arg(instance.owner_pid())
                            : QString();
    std::fprintf(stderr,
                 "orvel: the console is running already %s%s; its window was raised.\n"
                 "One console runs per user and display.\n",
                 qPrintable(where), qPrintable(pid));
    return 0;
  }

  // ORVEL_SETTINGS_FILE keeps a demonstration's settings apart from the user's.
  std::unique_ptr<orvel::platform::QtSettingsStore> store;
  if (const char* path = std::getenv("ORVEL_SETTINGS_FILE"); path && *path) {
    store = std::make_unique<orvel::platform::QtSettingsStore>(QString::fromLocal8Bit(path));
  } else {
    store = std::make_unique<orvel::platform::QtSettingsStore>();
  }

  orvel::platform::QtTimerService timers;
  orvel::platform::QtUiPoster poster;
  orvel::platform::QtNotifier notifier;
  orvel::platform::SystemClock clock;
  orvel::texts::Language language;
  language.set_mode(orvel::texts::load_language_mode(*store));
  // A missing or invalid language file is said once, when the window is up.
  orvel::platform::DeferredNotifier deferred(notifier, poster);
  language.set_failure_reporter([&deferred](const std::string& text, const std::string& caption) {
    deferred.message_box(text, caption,
                         {orvel::platform::Buttons::kOk, orvel::platform::Icon::kStop});
  });

  orvel::shell::SessionOptions options;
  options.database_folder = QDir::current().filePath(QStringLiteral("Database")).toStdString();
  orvel::shell::Session session(
      orvel::shell::SessionServices{*store, timers, poster, notifier, clock, language}, options);
  orvel::shell::CMainFrame frame(session);
  notifier.set_main_window(&frame);
  QObject::connect(&instance, &orvel::shell::SingleInstance::raiseRequested, &frame,
                   [&notifier] { notifier.bring_to_front(); });
  QObject::connect(&frame, &orvel::shell::CMainFrame::closed, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  // The developer test sheet (Ctrl+Shift+F12) and the trace windows it opens.
  orvel::link::TraceWindows trace_windows(session.trace(), *store, language);
  frame.set_test_sheet_factory([&](orvel::shell::CMainFrame& f) -> QWidget* {
    auto* sheet = new orvel::shell::CTestSheet(
        orvel::shell::TestSheetServices{
            session.trace(), trace_windows, f.mdi_area(), session.builder(),
            [&session](std::span<const std::uint8_t> bytes) {
              return session.packet_link().send_echo_request(bytes.data(), bytes.size());
            },
            session.diagnostics(), language},
        &f);
    QObject::connect(&f, &orvel::shell::CMainFrame::echoReplyReceived, sheet,
                     [sheet](const QByteArray& payload) {
                       sheet->append_echo_reply(std::span<const std::uint8_t>(
                           reinterpret_cast<const std::uint8_t*>(payload.constData()),
                           static_cast<std::size_t>(payload.size())));
                     });
    // A change of language re-translates the open sheet too.
    QObject::connect(&f, &orvel::shell::CMainFrame::languageChanged, sheet,
                     &orvel::shell::CTestSheet::retranslate);
    return sheet;
  });
  // The windows of the live status: a lamp per station and CO line, and the
  // calls waiting for the attendant.
  orvel::status::StatusWindows status_windows(frame);
  orvel::status::QueueWindowController queue_window(frame, session.call_queue());
  // The keyset window, the mini keyset and paging; an idle CO line taken in
  // the CO window opens the mini keyset beside its button.
  orvel::keyset::KeysetWindowController keyset_window(frame);
  // The attendant programming commands and dialogs.
  orvel::programming::ProgrammingController programming(frame, &clock);
  // The speed-bin and phone-number windows.
  orvel::directories::DirectoryWindows directory_windows(frame);
  // File > Excel import and File > Export: the directories from workbooks,
  // and to SYLK or text files.
  orvel::exchange::add_import_command(frame);
  orvel::exchange::add_export_command(frame);
  // File > Print: the databases' listings, as text or with their ruling.
  orvel::exchange::DatabasePrinter database_printer(frame);
  // Mail to a station's user, and the mail server.
  orvel::mail::KeychainPasswordStore passwords;
  orvel::mail::MailController mail(frame, passwords);
  orvel::status::StatusWindowHooks status_hooks;
  status_hooks.mini_keyset = orvel::keyset::mini_keyset_beside_hook(frame);
  programming.add_station_hooks(status_hooks);
  mail.add_station_hooks(status_hooks);
  // The station and CO database windows and their record editors; their
  // commands exist once the session has opened the database files.
  std::unique_ptr<orvel::status::DbWindows> db_windows;
  status_hooks.station_record = [&db_windows](int station) {
    if (db_windows) db_windows->edit_station(station);
  };
  status_hooks.trunk_record = [&db_windows](int line) {
    if (db_windows) db_windows->edit_trunk(line);
  };
  status_windows.set_hooks(std::move(status_hooks));
  session.initialise();
  db_windows = std::make_unique<orvel::status::DbWindows>(frame);
  frame.show_with_saved_placement();

  if (env_on("ORVEL_AUTO_LOGON")) {
    QTimer::singleShot(0, &frame, [&frame] {
      std::fprintf(stderr, "orvel: main window shown %.1f ms after start\n",
                   orvel::platform::ms_since_process_start());
      frame.log_on();
    });
    QObject::connect(&frame, &orvel::shell::CMainFrame::downloadCompleted, &frame, [&language] {
      std::fprintf(stderr, "orvel: all system information received %.1f ms after start\n",
                   orvel::platform::ms_since_process_start());
      std::fprintf(stderr, "orvel: language file read %llu times\n",
                   static_cast<unsigned long long>(language.file_reads()));
    });
  }
  return app.exec();
}
