#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "link/port_settings.h"
#include "link/serial_port.h"
#include "platform/settings_store.h"
#include "texts/text_table.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace orvel::link {

// The modal port settings dialog: the seven values of one port. Its texts
// are message keys until translate_dialog() replaces them; the choice texts,
// "8" and the flow control names are the program's fixed texts.
class PortSettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  // The titles of the two ports' dialogs.
  static constexpr const char* kMainTitleKey = "#:portDlg_title_main";
  static constexpr const char* kSubTitleKey = "#:portDlg_title_sub";

  // Lists are filled in table order and `stored` is selected. The port list
  // offers COM1..COM4, then `devices` (paths of serial devices present), and
  // takes a typed device path or "tcp:HOST:PORT"; it is as wide as its
  // longest entry, so that a path shows whole. It is disabled while the
  // port is open, since an open port keeps its device, and a line below it
  // says so.
  PortSettingsDialog(const PortSettings& stored, bool port_open,
                     const std::vector<std::string>& devices, const char* title_key = kMainTitleKey,
                     QWidget* parent = nullptr);

  // The values shown now.
  PortSettings chosen() const;

 private:
  QComboBox* port_;
  QLabel* port_locked_;
  QComboBox* baud_;
  QComboBox* parity_;
  QComboBox* stop_bits_;
  QCheckBox* dtr_dsr_;
  QCheckBox* rts_cts_;
  QCheckBox* xon_xoff_;
};

// Shows the dialog for `port` over `parent`, translated. OK writes all seven
// values to the port's section of `store` and, when the port is open,
// applies them to the device at once. Returns false only when the user
// confirmed, the port is open and the device refused the new settings (the
// caller then shows the setting failure message); Cancel changes nothing.
// The folders the dialog lists serial devices from (tests give others).
struct DeviceFolders {
  std::string dev_dir = "/dev";
  std::string sys_tty_dir = "/sys/class/tty";
};

bool run_port_settings_dialog(QWidget* parent, SerialPort& port, platform::SettingsStore& store,
                              texts::Language& language, const DeviceFolders& folders = {});

}  // namespace orvel::link
