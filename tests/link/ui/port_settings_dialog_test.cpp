// The port settings dialog run as the main window runs it: stored values
// shown, each port's own title, the devices present listed whole, the port
// list locked on an open port with the reason said, OK storing and applying,
// Cancel changing nothing.

#include "link/ui/port_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "link/port_settings.h"
#include "link/serial_port.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"
#include "support/pty_pair.h"

using namespace orvel;
using namespace orvel::link;

namespace {

// Records each baud an open port reports through on_port_settings; received bytes are ignored.
class Owner final : public SerialPortOwner {
 public:
  void on_received(SerialPort&, const std::uint8_t*, std::size_t) override {}
  void on_port_settings(SerialPort&, int baud) override { bauds.push_back(baud); }
  std::vector<int> bauds;  // user-interface thread only
};

// A device that takes every configuration but the fastest rate.
class PickyDevice final : public platform::SerialDevice {
 public:
  // Accepts any configuration except a baud of 256000, which it refuses with reason kConfig. So
  // the port opens, and only choosing "256k" in the dialog fails.
  bool configure(const platform::SerialConfig& c, platform::DeviceError& e) override {
    if (c.baud != 256000) return true;
    e.reason = platform::DeviceError::Reason::kConfig;
    return false;
  }
  std::string notes() const override { return {}; }
  void set_dtr(bool) override {}
  void purge() override {}
  std::size_t bytes_waiting() const override { return 0; }
  // Blocks until interrupt() sets the flag and then reports only kInterrupted, so this device
  // never yields data to a waiting reader.
  Wait wait_readable() override {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return interrupted_; });
    return Wait::kInterrupted;
  }
  // The flag is set under the lock before the notify, so a waiter that checks the predicate cannot
  // miss the wake-up.
  void interrupt() override {
    {
      std::lock_guard lock(mutex_);
      interrupted_ = true;
    }
    cv_.notify_all();
  }
  // No bytes are ever read; write claims every byte it was given.
  long read(std::uint8_t*, std::size_t) override { return 0; }
  long write(const std::uint8_t*, std::size_t count) override { return static_cast<long>(count); }
  void clear_error() override {}

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool interrupted_ = false;
};

// Hands out a new PickyDevice for any name, so open() succeeds with no real device behind it.
class PickyOpener final : public platform::SerialDeviceOpener {
 public:
  std::unique_ptr<platform::SerialDevice> open(const std::string&,
                                               platform::DeviceError&) override {
    return std::make_unique<PickyDevice>();
  }
};

// Finds the PortSettingsDialog that is currently shown among the top-level windows. Returns null
// if none is visible yet.
PortSettingsDialog* open_dialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<PortSettingsDialog*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

// All of a combo box's item texts, in list order.
QStringList items(QComboBox* combo) {
  QStringList list;
  for (int i = 0; i < combo->count(); ++i) list << combo->itemText(i);
  return list;
}

}  // namespace

class PortSettingsDialogTest : public QObject {
  Q_OBJECT

 private:
  platform::RecordingNotifier notifier_;
  platform::FakeUiPoster poster_;
  // Loaded once in initTestCase; run and text_of both translate through it.
  std::unique_ptr<texts::Language> language_;

  // Runs the dialog for `port`; `act` sees it open and ends it.
  bool run(SerialPort& port, platform::SettingsStore& store,
           const std::function<void(PortSettingsDialog&)>& act, const DeviceFolders& folders = {}) {
    // The zero-delay timer is queued before the blocking dialog call and fires from the event loop
    // that call runs, so open_dialog finds the dialog already shown.
    bool acted = false;
    QTimer::singleShot(0, [&] {
      PortSettingsDialog* dialog = open_dialog();
      // Without a dialog, act never runs, acted stays false and a warning follows.
      if (dialog == nullptr) return;
      act(*dialog);
      acted = true;
      // A failing QCOMPARE returns from act early with the dialog still open; rejecting it here
      // lets run_port_settings_dialog return.
      if (dialog->isVisible()) dialog->reject();  // a failed check must not hang the test
    });
    // The tests show this returning true on both Cancel and OK, and false when the open device
    // refuses the new settings.
    const bool result = run_port_settings_dialog(nullptr, port, store, *language_, folders);
    if (!acted) qWarning("the dialog was not found open");
    return result;
  }

  static void click(PortSettingsDialog& d, const char* button) {
    d.findChild<QPushButton*>(QLatin1String(button))->click();
  }
  static QComboBox* combo(PortSettingsDialog& d, const char* name) {
    return d.findChild<QComboBox*>(QLatin1String(name));
  }
  static QCheckBox* check(PortSettingsDialog& d, const char* name) {
    return d.findChild<QCheckBox*>(QLatin1String(name));
  }
  static QLabel* locked_text(PortSettingsDialog& d) {
    return d.findChild<QLabel*>(QStringLiteral("portLockedText"));
  }
  // The tests compare against this text and also check it does not begin with "#:", the form the
  // keys themselves have.
  QString text_of(const char* key) const {
    return QString::fromStdString(texts::TextTable(*language_).tr(key));
  }

 private slots:
  void initTestCase() {
    // Texts come from the source tree's lang folder; the second place given does not exist.
    language_ = std::make_unique<texts::Language>(
        texts::Language::Places{std::string(ORVEL_SOURCE_DIR) + "/lang", "/nonexistent"});
  }

  void stored_values_are_shown_in_table_order_and_cancel_changes_nothing() {
    platform::MemorySettingsStore store;
    PortSettings stored;
    stored.port_number = "COM3";
    stored.baud_rate = "19.2k";
    stored.parity = "Odd";
    stored.stop_bits = "2";
    stored.dtr_dsr = true;
    stored.xon_xoff = true;
    QVERIFY(stored.store(store, kMainPortSection));
    // Counted after the stored values are written, so any write made by the dialog would show as a
    // larger log.
    const std::size_t writes = store.write_log().size();
    Owner owner;
    SerialPort port(&owner, kMainPortSection, store);

    bool checked = false;
    const bool result = run(port, store, [&](PortSettingsDialog& d) {
      QCOMPARE(d.windowTitle(), text_of(PortSettingsDialog::kMainTitleKey));
      QVERIFY(!d.windowTitle().startsWith(QLatin1String("#:")));
      QComboBox* port_list = combo(d, "portCombo");
      QVERIFY(port_list->isEnabled());
      QVERIFY(!locked_text(d)->isVisible());
      QCOMPARE(port_list->currentText(), QStringLiteral("COM3"));
      QCOMPARE(items(port_list).mid(0, 4), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
      QCOMPARE(items(combo(d, "baudCombo")),
               (QStringList{"110", "300", "600", "1200", "2400", "4800", "9600", "14.4k", "19.2k",
                            "38.4k", "56k", "128k", "256k"}));
      QCOMPARE(combo(d, "baudCombo")->currentText(), QStringLiteral("19.2k"));
      QCOMPARE(items(combo(d, "parityCombo")),
               (QStringList{"None", "Even", "Odd", "Mark", "Space"}));
      QCOMPARE(combo(d, "parityCombo")->currentText(), QStringLiteral("Odd"));
      QCOMPARE(items(combo(d, "stopBitsCombo")), (QStringList{"1", "1.5", "2"}));
      QCOMPARE(combo(d, "stopBitsCombo")->currentText(), QStringLiteral("2"));
      QVERIFY(check(d, "dtrDsrCheck")->isChecked());
      QVERIFY(!check(d, "rtsCtsCheck")->isChecked());
      QVERIFY(check(d, "xonXoffCheck")->isChecked());
      QCOMPARE(check(d, "rtsCtsCheck")->text(), QStringLiteral("RTS/CTS"));

      // An edit made before Cancel must be discarded, not stored.
      combo(d, "baudCombo")->setCurrentIndex(0);
      click(d, "cancelButton");
      checked = true;
    });
    QVERIFY(checked);
    // Cancel still makes the run report true.
    QVERIFY(result);
    QCOMPARE(store.write_log().size(), writes);
    QCOMPARE(PortSettings::load(store, kMainPortSection), stored);
  }

  void ok_writes_all_seven_values() {
    platform::MemorySettingsStore store;
    Owner owner;
    SerialPort port(&owner, kSubPortSection, store);
    bool done = false;
    const bool result = run(port, store, [&](PortSettingsDialog& d) {
      // The leading and trailing spaces typed here are absent from the stored port number expected
      // below.
      combo(d, "portCombo")->setEditText(QStringLiteral(" tcp:10.0.0.5:4001 "));
      combo(d, "baudCombo")->setCurrentText(QStringLiteral("56k"));
      combo(d, "parityCombo")->setCurrentText(QStringLiteral("Mark"));
      combo(d, "stopBitsCombo")->setCurrentText(QStringLiteral("1.5"));
      check(d, "dtrDsrCheck")->setChecked(true);
      check(d, "rtsCtsCheck")->setChecked(true);
      check(d, "xonXoffCheck")->setChecked(true);
      click(d, "okButton");
      done = true;
    });
    QVERIFY(done);
    QVERIFY(result);
    // One write for each of the seven values: port, baud, parity, stop bits and the three
    // flow-control checks.
    QCOMPARE(store.write_log().size(), std::size_t{7});
    PortSettings expected;
    expected.port_number = "tcp:10.0.0.5:4001";
    expected.baud_rate = "56k";
    expected.parity = "Mark";
    expected.stop_bits = "1.5";
    expected.dtr_dsr = expected.rts_cts = expected.xon_xoff = true;
    QCOMPARE(PortSettings::load(store, kSubPortSection), expected);
    // The port was never opened, so OK stores the values but nothing reports a baud.
    QVERIFY(owner.bauds.empty());  // a closed port applies nothing
  }

  void an_open_port_keeps_its_device_and_takes_the_new_settings_at_once() {
    test::PtyPair pty;
    platform::MemorySettingsStore store;
    // The pty's slave path is stored as the port number, so open() reaches a real terminal device.
    store.write_string(kMainPortSection, kKeyPortNumber, pty.slave_path());
    Owner owner;
    SerialPort port(&owner, kMainPortSection, store);
    QVERIFY2(port.open(), port.last_error().c_str());

    bool done = false;
    const bool result = run(port, store, [&](PortSettingsDialog& d) {
      QVERIFY(!combo(d, "portCombo")->isEnabled());
      // The list is grey for a reason, and the dialog says which.
      QVERIFY(locked_text(d)->isVisible());
      QCOMPARE(locked_text(d)->text(), text_of("#:portDlg_port_locked"));
      QVERIFY(!locked_text(d)->text().startsWith(QLatin1String("#:")));
      QCOMPARE(combo(d, "portCombo")->currentText(), QString::fromStdString(pty.slave_path()));
      combo(d, "baudCombo")->setCurrentText(QStringLiteral("38.4k"));
      click(d, "okButton");
      done = true;
    });
    QVERIFY(done);
    QVERIFY(result);
    // 9600 is reported when the port opens with no baud stored, and 38400 when OK applies "38.4k"
    // to the already open port.
    QCOMPARE(owner.bauds, (std::vector<int>{9600, 38400}));
    // The port list was locked, so the stored port number is the one the port was opened with.
    QCOMPARE(PortSettings::load(store, kMainPortSection).port_number, pty.slave_path());
    QVERIFY(port.is_open());
  }

  // The two ports' dialogs cannot be told apart by their fields: the title
  // says which port is being set.
  void each_port_has_its_own_title() {
    platform::MemorySettingsStore store;
    Owner owner;
    SerialPort main_port(&owner, kMainPortSection, store);
    SerialPort sub_port(&owner, kSubPortSection, store);
    QString main_title, sub_title;
    // Neither act closes the dialog, so run's reject ends each one.
    run(main_port, store, [&](PortSettingsDialog& d) { main_title = d.windowTitle(); });
    run(sub_port, store, [&](PortSettingsDialog& d) { sub_title = d.windowTitle(); });
    QCOMPARE(main_title, text_of(PortSettingsDialog::kMainTitleKey));
    QCOMPARE(sub_title, text_of(PortSettingsDialog::kSubTitleKey));
    QVERIFY(main_title != sub_title);
    QVERIFY(!sub_title.startsWith(QLatin1String("#:")));
  }

  // A /dev of serial devices and others: the serial ones follow COM1..COM4
  // whole, a stored port that is not present is listed too, and the list is
  // wide enough for its longest path.
  void devices_present_are_listed_whole_after_the_com_ports() {
    QTemporaryDir dev, sys;
    const QString by_id =
        QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3VQ-if00-port0");
    QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
    // Every node is an empty file. In the expected list, "null" and "tty0" are absent, and so is
    // ttyS1, whose sys type below is "0".
    for (const char* node : {"ttyS0", "ttyS1", "ttyUSB0", "ttyACM10", "ttyACM2", "null", "tty0"}) {
      QFile f(dev.filePath(QLatin1String(node)));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The by-id path is a link to ttyUSB0, and both are expected in the list.
    QVERIFY(QFile::link(dev.filePath(QStringLiteral("ttyUSB0")), dev.filePath(by_id)));
    // ttyS1 has no UART behind it.
    for (const auto& [node, type] : {std::pair{"ttyS0", "4"}, std::pair{"ttyS1", "0"}}) {
      QVERIFY(QDir(sys.path()).mkpath(QLatin1String(node)));
      QFile f(sys.filePath(QLatin1String(node) + QStringLiteral("/type")));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(type);
    }

    platform::MemorySettingsStore store;
    store.write_string(kMainPortSection, kKeyPortNumber, "tcp:terminal-server.example:4001");
    Owner owner;
    SerialPort port(&owner, kMainPortSection, store);
    bool checked = false;
    run(
        port, store,
        [&](PortSettingsDialog& d) {
          QComboBox* list = combo(d, "portCombo");
          const QString root = dev.path() + QLatin1Char('/');
          const QString longest = root + by_id;
          // Skips COM1..COM4. The by-id path comes first, ttyACM2 comes before ttyACM10, and the
          // stored address that is not present comes last.
          QCOMPARE(items(list).mid(4),
                   (QStringList{longest, root + "ttyACM2", root + "ttyACM10", root + "ttyS0",
                                root + "ttyUSB0", "tcp:terminal-server.example:4001"}));
          QCOMPARE(list->currentText(), QStringLiteral("tcp:terminal-server.example:4001"));
          QVERIFY(list->isEditable());
          // The drop-down must be wider than the longest path's pixel width, so no entry is shown
          // cut.
          QVERIFY2(list->sizeHint().width() > list->fontMetrics().horizontalAdvance(longest),
                   qPrintable(QString::number(list->sizeHint().width())));
          checked = true;
        },
        DeviceFolders{dev.path().toStdString(), sys.path().toStdString()});
    QVERIFY(checked);
  }

  void settings_the_open_device_refuses_make_the_dialog_fail() {
    platform::MemorySettingsStore store;
    PickyOpener opener;
    Owner owner;
    // The opener is injected, so open() gets a PickyDevice.
    SerialPort port(&owner, kMainPortSection, store, opener);
    QVERIFY(port.open());
    const bool result = run(port, store, [&](PortSettingsDialog& d) {
      combo(d, "baudCombo")->setCurrentText(QStringLiteral("256k"));
      click(d, "okButton");
    });
    // The device refused 256000, so the dialog reports failure, the port keeps the config failure
    // key, and it stays open.
    QVERIFY(!result);
    QCOMPARE(port.last_failure().key, std::string("#:comport_err_config"));
    QVERIFY(port.is_open());
  }
};

QTEST_MAIN(PortSettingsDialogTest)
#include "port_settings_dialog_test.moc"
