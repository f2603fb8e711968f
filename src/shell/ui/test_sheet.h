#pragma once

// The developer test sheet: a modeless dialog with the trace options, an echo
// test over the link and direct requests to the ZEX (information requests, a
// CO ring test, one speed bin read or written). It is no part of the user
// menus; the main window opens it from a developer shortcut.

#include <QDialog>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "link/message_builder.h"
#include "link/trace.h"
#include "link/ui/trace_window.h"
#include "platform/settings_store.h"
#include "status/table_events.h"
#include "texts/text_table.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace orvel::shell {

// Sends the bytes as an echo request (a type-14 frame); false when it could
// not be queued. In the program: PacketLink::send_echo_request.
using EchoSender = std::function<bool(std::span<const std::uint8_t> bytes)>;

// What the test sheet works on; every reference must outlive the sheet.
struct TestSheetServices {
  link::Trace& trace;
  link::TraceWindows& trace_windows;
  QMdiArea* trace_area;  // where trace windows open
  link::MessageBuilder& builder;
  EchoSender send_echo;
  status::DiagnosticOptions& options;
  texts::Language& language;
};

class CTestSheet final : public QDialog {
  Q_OBJECT

 public:
  explicit CTestSheet(TestSheetServices services, QWidget* parent = nullptr);

  // Appends the text of an echo reply to the echo page's list.
  void append_echo_reply(const QString& text);
  // The same for the reply's bytes as they came (taken as UTF-8).
  void append_echo_reply(std::span<const std::uint8_t> payload);
  // Texts of the current language (after a change of language), and the
  // switches' current states.
  void retranslate();

 signals:
  // The sheet was closed (it is then hidden; the owner deletes it).
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  QWidget* make_trace_page();
  QWidget* make_echo_page();
  QWidget* make_zex_page();
  void refresh_states();
  void update_trace_button();
  // Shows whether the last request was queued.
  void report_sent(bool sent);

  void toggle_trace();
  void send_echo();
  void send_co_ring();
  void read_speed_bin();
  void write_speed_bin();

  TestSheetServices s_;

  QTabWidget* tabs_;
  // Trace page.
  QPushButton* trace_button_;
  QPushButton* font_button_;
  QCheckBox* dump_sent_;
  QCheckBox* dump_received_;
  QCheckBox* keyset_commands_;
  QCheckBox* keyset_events_;
  QCheckBox* station_state_view_;
  QCheckBox* co_state_view_;
  // Echo page.
  QLineEdit* echo_text_;
  QPushButton* echo_send_;
  QListWidget* echo_replies_;
  // ZEX page.
  QSpinBox* ring_line_;
  QLineEdit* ring_bytes_[3];
  QPushButton* ring_send_;
  QSpinBox* bin_;
  QComboBox* bin_kind_;
  QSpinBox* bin_line_;
  QLineEdit* bin_digits_;
  QLineEdit* bin_name_;
  QPushButton* bin_read_;
  QPushButton* bin_write_;
  QLabel* result_;
};

}  // namespace orvel::shell
