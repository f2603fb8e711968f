/*
 * Opens and reopens the two directory windows of the main frame, and keeps the speed-bin window
 * behind the phone book's opening state. View commands reach open_speed_bins and
 * open_phone_numbers through handlers registered with the frame. Both bring an open window forward
 * or create one through show_*, which places the window and records it in its main-window slot.
 * The frame's slots are what the window getters read to find an open window, and a QPointer tracks
 * the re-initialisation dialog. Download signals reopen windows whose section says they were open,
 * and save that open count when the data windows close.
 */
#include "directories/ui/directory_windows.h"

#include <QMdiArea>
#include <string>

#include "directories/ui/phone_number_window.h"
#include "directories/ui/speed_bin_window.h"
#include "settings/ui/qt_settings_values.h"
#include "settings/window_placement.h"
#include "shell/ui/main_frame.h"
#include "texts/message_box.h"

namespace orvel::directories {

DirectoryWindows::DirectoryWindows(shell::CMainFrame& frame) : frame_(frame) {
  // The QPointer makes a handler that outlives this object do nothing instead of touching a
  // deleted object.
  frame_.set_command_handler(shell::Command::kViewSpeedBinDb,
                             [self = QPointer<DirectoryWindows>(this)] {
                               if (self) self->open_speed_bins();
                             });
  frame_.set_command_handler(shell::Command::kViewPhoneNoDb,
                             [self = QPointer<DirectoryWindows>(this)] {
                               if (self) self->open_phone_numbers();
                             });
  connect(&frame_, &shell::CMainFrame::downloadCompleted, this, [this] {
    const platform::SettingsStore& store = frame_.session().store();
    // The windows that were open come back as they were: the operator is
    // choosing the speed bins' initialisation in the progress dialog, and
    // the open list follows what it brings.
    if (!speed_bin_window() && settings::should_reopen(store, CPhoneBookFrame::kSection) &&
        !frame_.session().phone_book().busy()) {
      show_speed_bins();
    }
    // The speed-bin window also waits while the phone book is busy; the phone-number window
    // reopens regardless.
    if (!phone_number_window() && settings::should_reopen(store, CPhoneNoFrame::kSection)) {
      show_phone_numbers();
    }
  });
  // An open window is wanted again; one closed after a completed download
  // is not; an aborted download leaves the wish as it was.
  connect(&frame_, &shell::CMainFrame::dataWindowsClosing, this, [this](bool download_finished) {
    platform::SettingsStore& store = frame_.session().store();
    // An open window saves 1. A closed window saves 0 only after a finished download; after an
    // aborted one nothing is saved, so the stored value stays as it was.
    const auto save = [&](const char* section, bool open) {
      if (open || download_finished) settings::save_open_count(store, section, open ? 1 : 0);
    };
    save(CPhoneBookFrame::kSection, speed_bin_window() != nullptr);
    save(CPhoneNoFrame::kSection, phone_number_window() != nullptr);
  });
}

DirectoryWindows::~DirectoryWindows() = default;

CPhoneBookFrame* DirectoryWindows::speed_bin_window() const {
  // qobject_cast gives null for an empty slot or for a window of another type.
  return qobject_cast<CPhoneBookFrame*>(frame_.window(shell::kSlotSpeedBin));
}

CPhoneNoFrame* DirectoryWindows::phone_number_window() const {
  return qobject_cast<CPhoneNoFrame*>(frame_.window(shell::kSlotPhoneNo));
}

CSpeedBinReinitDialog* DirectoryWindows::reinit_dialog() const {
  // A dialog that closed waits for the event loop to be deleted.
  return reinit_ && reinit_->isVisible() ? reinit_.data() : nullptr;
}

void DirectoryWindows::open_speed_bins() {
  // An open window wins over everything else. Next, an open re-initialisation dialog is raised
  // instead of opening a second one.
  if (CPhoneBookFrame* open = speed_bin_window()) {
    open->come_forward();
    return;
  }
  if (CSpeedBinReinitDialog* asking = reinit_dialog()) {
    asking->raise();
    return;
  }
  shell::Session& session = frame_.session();
  const texts::TextTable table(session.language());
  // Depending on the opening state, the code refuses with a note, warns and then opens, asks the
  // operator, or opens directly.
  switch (session.phone_book().opening()) {
    case CPhoneBookDB::Opening::kStillInitialising:
      texts::message_box(session.notifier(), session.language(), "#:pbi_still_init_speed_db",
                         "#:information", {platform::Buttons::kOk, platform::Icon::kInformation});
      return;
    case CPhoneBookDB::Opening::kWarnThenOpen:
      session.notifier().message_box(table.tr("#:pbw_speed_db_not_connected") + "\n\n" +
                                         table.tr("#:pbw_aware_of_inconsistencies"),
                                     table.tr("#:warning_title"),
                                     {platform::Buttons::kOk, platform::Icon::kExclamation});
      // After the warning, the window opens as it does in the kOpen case.
      show_speed_bins();
      return;
    case CPhoneBookDB::Opening::kOfferReinit:
      offer_reinitialisation();
      return;
    case CPhoneBookDB::Opening::kOpen:
      show_speed_bins();
      return;
  }
}

void DirectoryWindows::offer_reinitialisation() {
  shell::Session& session = frame_.session();
  auto* dialog = new CSpeedBinReinitDialog(session.language(),
                                           session.phone_book().previous_init_status(), &frame_);
  // Shared by both answers: a ticked box clears the phone book's failed flags.
  const auto answered = [this](bool do_not_show_again) {
    if (do_not_show_again) frame_.session().phone_book().clear_failed_flags();
  };
  connect(dialog, &CSpeedBinReinitDialog::initialiseChosen, this, [this, answered](bool quiet) {
    answered(quiet);
    // The progress dialog's speed-bin group runs it; no window opens.
    frame_.open_speed_bin_initialisation();
  });
  connect(dialog, &CSpeedBinReinitDialog::skipChosen, this, [this, answered](bool quiet) {
    answered(quiet);
    show_speed_bins();
  });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  frame_.register_dialog(dialog);
  // Kept so that reinit_dialog can find the dialog while it is visible; the QPointer becomes null
  // once the dialog is deleted.
  reinit_ = dialog;
  dialog->show();
}

void DirectoryWindows::open_phone_numbers() {
  if (CPhoneNoFrame* open = phone_number_window()) {
    open->come_forward();
    return;
  }
  show_phone_numbers();
}

void DirectoryWindows::show_speed_bins() {
  // Does nothing when a window already fills the slot or the frame has no MDI area.
  if (speed_bin_window() || !frame_.mdi_area()) return;
  auto* window = new CPhoneBookFrame(frame_);
  place(window, CPhoneBookFrame::kSection, true);
  // The slot is filled after placing, and the frame's close handler clears it again.
  frame_.set_window(shell::kSlotSpeedBin, window);
}

void DirectoryWindows::show_phone_numbers() {
  if (phone_number_window() || !frame_.mdi_area()) return;
  auto* window = new CPhoneNoFrame(frame_);
  place(window, CPhoneNoFrame::kSection, false);
  frame_.set_window(shell::kSlotPhoneNo, window);
}

void DirectoryWindows::place(QMdiSubWindow* window, const char* section, bool speed_bins) {
  // The window joins the area before its geometry is set, so restored and default rectangles are
  // relative to the area.
  frame_.mdi_area()->addSubWindow(window);
  settings::WidgetPlacement placement(window);
  const auto restored =
      settings::restore_placement(frame_.session().store(), section, placement, false);
  // Any outcome other than kApplied falls back to the frame's default rectangle for that window.
  if (restored.outcome != settings::RestoreResult::kApplied) {
    const settings::DefaultRects& rects = frame_.default_rects();
    window->setGeometry(settings::to_qrect(speed_bins ? rects.speed_bin : rects.phone_number));
  }
  window->show();
}

}  // namespace orvel::directories
