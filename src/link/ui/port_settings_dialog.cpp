/*
 * Builds the modal port settings dialog from a stored PortSettings, and chosen() reads the fields
 * back into a new PortSettings. The fields are an editable port list, three choice lists filled
 * from the setting tables, a fixed data-bits label and three flow-control check boxes. All visible
 * texts are message keys that translate_dialog() replaces. run_port_settings_dialog() loads the
 * section, shows the dialog and stores the choice. It applies the new settings at once only when
 * the port is open.
 */
#include "link/ui/port_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/posix/posix_serial_device.h"
#include "texts/ui/translate_qt.h"

namespace orvel::link {
namespace {

// Rows are added in table order, so a list index equals its table row, which chosen() relies on
// when it maps indexes back to texts.
template <typename T, std::size_t N>
QComboBox* choice_list(const std::array<Choice<T>, N>& table, const std::string& stored,
                       const char* name) {
  auto* combo = new QComboBox;
  combo->setObjectName(QLatin1String(name));
  for (const auto& row : table) combo->addItem(QString::fromLatin1(row.text));
  // load() only hands over table texts; an unknown one would show the first.
  combo->setCurrentIndex(std::max(find_choice(table, stored), 0));
  return combo;
}

QCheckBox* check_box(const char* text, bool checked, const char* name) {
  auto* box = new QCheckBox(QString::fromLatin1(text));
  box->setObjectName(QLatin1String(name));
  box->setChecked(checked);
  return box;
}

}  // namespace

PortSettingsDialog::PortSettingsDialog(const PortSettings& stored, bool port_open,
                                       const std::vector<std::string>& devices,
                                       const char* title_key, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromLatin1(title_key));
  setModal(true);

  port_ = new QComboBox;
  port_->setObjectName(QStringLiteral("portCombo"));
  port_->setEditable(true);
  port_->setInsertPolicy(QComboBox::NoInsert);
  for (const char* name : kPortNames) {
    // The stored names of the first four serial ports; the tip says which
    // device each one is.
    port_->addItem(QString::fromLatin1(name));
    // The tip holds the device path that device_path_for() gives for the COM name.
    port_->setItemData(port_->count() - 1, QString::fromStdString(platform::device_path_for(name)),
                       Qt::ToolTipRole);
  }
  for (const std::string& path : devices) {
    // COM1..COM4 already stand for the first four ttyS devices.
    const bool is_com = std::any_of(kPortNames.begin(), kPortNames.end(), [&](const char* name) {
      return platform::device_path_for(name) == path;
    });
    if (!is_com) port_->addItem(QString::fromStdString(path));
  }
  const QString stored_port = QString::fromStdString(stored.port_number);
  // A stored port that is not present now (a pseudo-terminal, a terminal
  // server, an unplugged adapter) is listed too, so that it shows whole.
  if (port_->findText(stored_port) < 0 && !stored_port.isEmpty()) port_->addItem(stored_port);
  // An empty stored port is not added, so no row matches it and the first row, COM1, is selected.
  port_->setCurrentIndex(std::max(port_->findText(stored_port), 0));
  port_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // A typed path longer than the field shows whole in the tip.
  port_->setToolTip(port_->currentText());
  // The tip follows the edit text on every keystroke.
  connect(port_, &QComboBox::editTextChanged, port_, &QWidget::setToolTip);
  // The device cannot change while the port is open, because apply_settings() only reconfigures
  // the device already open. The locked-port text is shown in place of the change.
  port_->setEnabled(!port_open);
  port_locked_ = new QLabel(QStringLiteral("#:portDlg_port_locked"));
  port_locked_->setObjectName(QStringLiteral("portLockedText"));
  port_locked_->setWordWrap(true);
  port_locked_->setVisible(port_open);

  baud_ = choice_list(kBaudChoices, stored.baud_rate, "baudCombo");
  parity_ = choice_list(kParityChoices, stored.parity, "parityCombo");
  stop_bits_ = choice_list(kStopBitsChoices, stored.stop_bits, "stopBitsCombo");
  // Data bits are shown as a fixed 8 and are neither offered nor stored.
  auto* data_bits = new QLabel(QStringLiteral("8"));
  data_bits->setObjectName(QStringLiteral("dataBitsText"));

  dtr_dsr_ = check_box("DTR/DSR", stored.dtr_dsr, "dtrDsrCheck");
  rts_cts_ = check_box("RTS/CTS", stored.rts_cts, "rtsCtsCheck");
  xon_xoff_ = check_box("XON/XOFF", stored.xon_xoff, "xonXoffCheck");

  auto* group = new QGroupBox(QStringLiteral("#:portDlg_group"));
  auto* grid = new QGridLayout(group);
  int row = 0;
  // Each row's label is the buddy of its field, so the label's shortcut focuses the field.
  auto add_row = [&](const char* key, QWidget* field) {
    auto* label = new QLabel(QString::fromLatin1(key));
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };
  add_row("#:portDlg_port", port_);
  // The locked-port text takes column 1 of its own row, directly under the port list.
  grid->addWidget(port_locked_, row++, 1);
  add_row("#:portDlg_bps", baud_);
  add_row("#:portDlg_parity", parity_);
  add_row("#:portDlg_data", data_bits);
  add_row("#:portDlg_stop", stop_bits_);
  auto* flow = new QVBoxLayout;
  flow->addWidget(dtr_dsr_);
  flow->addWidget(rts_cts_);
  flow->addWidget(xon_xoff_);
  grid->addWidget(new QLabel(QStringLiteral("#:portDlg_flow")), row, 0, Qt::AlignTop);
  grid->addLayout(flow, row, 1);

  auto* ok = new QPushButton(QStringLiteral("#:ok_btn"));
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("#:cancel_btn"));
  cancel->setObjectName(QStringLiteral("cancelButton"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
}

PortSettings PortSettingsDialog::chosen() const {
  PortSettings p;
  // Surrounding spaces are trimmed from a typed port, and an empty one is stored as COM1.
  const std::string port = port_->currentText().trimmed().toStdString();
  p.port_number = port.empty() ? kDefaultPortNumber : port;
  // Indexes are clamped at 0 because currentIndex() is -1 for an empty list. Each index is mapped
  // back to its table row, so the stored text is always a table text.
  p.baud_rate = kBaudChoices[static_cast<std::size_t>(std::max(baud_->currentIndex(), 0))].text;
  p.parity = kParityChoices[static_cast<std::size_t>(std::max(parity_->currentIndex(), 0))].text;
  p.stop_bits =
      kStopBitsChoices[static_cast<std::size_t>(std::max(stop_bits_->currentIndex(), 0))].text;
  p.dtr_dsr = dtr_dsr_->isChecked();
  p.rts_cts = rts_cts_->isChecked();
  p.xon_xoff = xon_xoff_->isChecked();
  return p;
}

bool run_port_settings_dialog(QWidget* parent, SerialPort& port, platform::SettingsStore& store,
                              texts::Language& language, const DeviceFolders& folders) {
  // The title key depends on whether the port uses the main port's section.
  const bool main = port.section() == kMainPortSection;
  PortSettingsDialog dialog(
      PortSettings::load(store, port.section()), port.is_open(),
      platform::list_serial_devices(folders.dev_dir, folders.sys_tty_dir),
      main ? PortSettingsDialog::kMainTitleKey : PortSettingsDialog::kSubTitleKey, parent);
  texts::translate_dialog(texts::TextTable(language), &dialog);
  // Cancelling stores nothing and counts as success.
  if (dialog.exec() != QDialog::Accepted) return true;
  dialog.chosen().store(store, port.section());
  // A closed port needs no call here, because open() reads the stored settings itself. An open
  // port returns the result of reconfiguring it, and its failure is given by last_failure().
  return port.is_open() ? port.apply_settings() : true;
}

}  // namespace orvel::link
