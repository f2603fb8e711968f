/*
 * Implements the main window. It holds an MDI area for child windows, menus and actions built from
 * the command and menu tables, a toolbar, status panes, and a dock of read-only LCD lines.
 * update_commands recomputes every action's enabled and checked state from frame_state through
 * command_state, and it runs after nearly every change. run_command dispatches built-in commands
 * itself and passes the rest to handlers set by set_command_handler. As the session's and keyset's
 * observer, the frame opens CLogStatusDialog for downloads and mirrors the keyset display in the
 * LCD lines. Closing asks the session to log off first; teardown then runs once and saves the
 * window placement.
 */
#include "shell/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "link/key_string.h"
#include "link/ui/port_settings_dialog.h"
#include "settings/ui/qt_settings_values.h"
#include "shell/help_location.h"
#include "shell/ui/app_icons.h"
#include "shell/ui/help_window.h"
#include "shell/ui/language_dialog.h"
#include "shell/ui/log_status_dialog.h"
#include "texts/ui/translate_qt.h"

namespace orvel::shell {
namespace {

// An OK box with an exclamation icon, used when no help index is found.
constexpr platform::BoxStyle kExclamation{platform::Buttons::kOk, platform::Icon::kExclamation};

QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CMainFrame::CMainFrame(Session& session, FrameOptions options, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      store_(session.store()),
      notifier_(session.notifier()),
      language_(session.language()),
      options_(std::move(options)) {
  setObjectName(QStringLiteral("MainFrame"));

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("mdiArea"));
  setCentralWidget(mdi_);
  // Activating another child window can change which commands apply, so the state is recomputed.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { update_commands(); });
  setDockOptions(dockOptions() | QMainWindow::AllowTabbedDocks);
  build_menus();
  build_tool_bar();
  build_status_bar();
  build_lcd_bar();

  // Ctrl+Shift+F12 opens the test sheet, which exists only when a factory has been set.
  auto* sheet = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), this);
  connect(sheet, &QShortcut::activated, this, &CMainFrame::open_test_sheet);

  resize(1024, 768);
  retranslate();
  // Observers are added only after all the bars exist, because their callbacks touch them.
  session_.add_observer(this);
  session_.keyset().add_observer(this);
  // This fills the LCD lines and format items with what the keyset display holds now, not only
  // with later changes.
  keyset_display_changed();
  update_commands();
}

CMainFrame::~CMainFrame() {
  // The bars and windows below are destroyed by QWidget's destructor, after
  // this one: their signals must not reach a CMainFrame that is gone.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  session_.remove_observer(this);
  session_.keyset().remove_observer(this);
}

// ---- construction of the bars and menus ----

void CMainFrame::build_menus() {
  for (const MenuInfo& m : menu_table()) {
    auto* menu = new QMenu(QString::fromLatin1(m.key), this);
    menu->setObjectName(QString::fromLatin1(m.key));
    // menus_ is indexed by the FrameMenu value and actions_ by the Command value.
    menus_[static_cast<int>(m.menu)] = menu;
    // The state may have changed since the last look (an answer, a timer).
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::update_commands);
  }
  for (const CommandInfo& c : command_table()) {
    QMenu* menu = menus_[static_cast<int>(c.menu)];
    if (c.separator_before) menu->addSeparator();
    auto* action = new QAction(QString::fromLatin1(c.key), this);
    action->setObjectName(QString::fromLatin1(c.key));
    action->setCheckable(c.checkable);
    // A checkable item shows its check box in the menu, never its toolbar
    // icon: an icon takes the check box's place, and the View menu would
    // mix items that show whether their window is open with items that
    // do not.
    if (c.checkable) action->setIconVisibleInMenu(false);
    const Command id = c.command;
    // Every action goes through run_command, which checks the enabling rule again before acting.
    connect(action, &QAction::triggered, this, [this, id] { run_command(id); });
    menu->addAction(action);
    actions_[static_cast<int>(id)] = action;
  }
  // The date and time format pop-up closes the programming menu.
  QMenu* programming = menus_[static_cast<int>(FrameMenu::kProgramming)];
  programming->addSeparator();
  // The date and time format menu becomes a submenu of Programming, so the loop below leaves it
  // out of the menu bar.
  programming->addMenu(menus_[static_cast<int>(FrameMenu::kDateTimeFormat)]);
  for (const MenuInfo& m : menu_table()) {
    if (m.menu == FrameMenu::kDateTimeFormat) continue;
    menuBar()->addMenu(menus_[static_cast<int>(m.menu)]);
  }
  action(Command::kExit)->setShortcut(QKeySequence::Quit);
  action(Command::kHelpTopics)->setShortcut(QKeySequence::HelpContents);
}

void CMainFrame::build_tool_bar() {
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName(QStringLiteral("toolBar"));
  toolbar_->setWindowTitle(QStringLiteral("#:toolbar_title"));
  struct Button {
    Command command;
    QStyle::StandardPixmap icon;  // SP_CustomBase: drawn by the console
  };
  const Button buttons[] = {
      {Command::kLogOn, QStyle::SP_DialogYesButton},
      {Command::kLogOff, QStyle::SP_DialogNoButton},
      {Command::kZexConnect, QStyle::SP_DriveNetIcon},
      {Command::kZexDisconnect, QStyle::SP_BrowserStop},
      {Command::kCount, QStyle::SP_CustomBase},
      {Command::kViewKeyset, QStyle::SP_ComputerIcon},
      {Command::kViewStation, QStyle::SP_FileDialogListView},
      {Command::kViewTrunk, QStyle::SP_FileDialogDetailedView},
      {Command::kViewQueue, QStyle::SP_FileDialogContentsView},
      {Command::kCount, QStyle::SP_CustomBase},
      {Command::kHelpTopics, QStyle::SP_CustomBase},
      {Command::kAbout, QStyle::SP_MessageBoxInformation},
  };
  for (const Button& b : buttons) {
    // Entries with Command::kCount are not commands: they mark a separator.
    if (b.command == Command::kCount) {
      toolbar_->addSeparator();
      continue;
    }
    QAction* a = action(b.command);
    // A button is disabled exactly when its command is (it is the command's
    // action); its icon must also look so.
    a->setIcon(b.icon == QStyle::SP_CustomBase
                   ? help_icon()
                   : with_faded_disabled(style()->standardIcon(b.icon)));
    toolbar_->addAction(a);
  }
  addToolBar(Qt::TopToolBarArea, toolbar_);
  // This keeps the View menu's toolbar check in step however the bar was shown or hidden.
  connect(toolbar_, &QToolBar::visibilityChanged, this, [this] { update_commands(); });
}

void CMainFrame::build_status_bar() {
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    panes_[i] = new QLabel(this);
    panes_[i]->setObjectName(QStringLiteral("statusPane%1").arg(i));
    panes_[i]->setFrameShape(QFrame::StyledPanel);
    statusBar()->addPermanentWidget(panes_[i]);
  }
}

void CMainFrame::build_lcd_bar() {
  lcd_dock_ = new QDockWidget(QStringLiteral("#:lcd_screen_title"), this);
  lcd_dock_->setObjectName(QStringLiteral("lcdScreenBar"));
  lcd_dock_->setAllowedAreas(Qt::AllDockWidgetAreas);
  auto* body = new QWidget(lcd_dock_);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(1);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  for (std::size_t i = 0; i < lcd_lines_.size(); ++i) {
    auto* line = new QLineEdit(body);
    // Object names count from 1: lcdLine1, lcdLine2 and so on.
    line->setObjectName(QStringLiteral("lcdLine%1").arg(i + 1));
    line->setReadOnly(true);
    // A display, not an input: it takes the focus only when clicked (to
    // select and copy its text), never at start or by Tab.
    line->setFocusPolicy(Qt::ClickFocus);
    line->setFont(mono);
    layout->addWidget(line);
    lcd_lines_[i] = line;
  }
  lcd_dock_->setWidget(body);
  addDockWidget(Qt::TopDockWidgetArea, lcd_dock_);
  connect(lcd_dock_, &QDockWidget::visibilityChanged, this, [this] { update_commands(); });
}

// ---- start-up ----

void CMainFrame::show_with_saved_placement() {
  settings::WidgetPlacement placement(this);
  const auto result = settings::restore_placement(store_, kPlacementSection, placement, true);
  // Without an applied saved placement, the window opens maximised.
  if (result.outcome == settings::RestoreResult::kApplied) {
    settings::WidgetPlacement::show_with(this, result.show_cmd);
  } else {
    showMaximized();
  }
  // The keyboard starts in the area of the child windows, where the live
  // status windows open.
  mdi_->setFocus(Qt::OtherFocusReason);
}

// ---- language ----

void CMainFrame::retranslate() {
  const texts::TextTable table(language_);
  update_title();
  texts::translate_menu(table, menuBar());
  update_format_items();
  toolbar_->setWindowTitle(texts::qtr(table, "#:toolbar_title"));
  // The button that shows the buttons a narrow window hides has no text of
  // its own: a screen reader would read nothing.
  if (auto* more = toolbar_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
    more->setAccessibleName(texts::qtr(table, "#:toolbar_more_btn"));
  }
  lcd_dock_->setWindowTitle(texts::qtr(table, "#:lcd_screen_title"));
  const char* line_keys[] = {"#:lcd_line1", "#:lcd_line2", "#:lcd_line3"};
  for (std::size_t i = 0; i < lcd_lines_.size(); ++i) {
    lcd_lines_[i]->setAccessibleName(texts::qtr(table, line_keys[i]));
  }
  if (progress_) progress_->retranslate();
  for (QMdiSubWindow* sub : mdi_->subWindowList()) texts::translate_window(table, sub);
  update_commands();
  emit languageChanged();
}

void CMainFrame::apply_language(int mode) {
  // A mode outside the known range is ignored: nothing is changed or stored.
  if (mode < texts::kModeSymbol || mode > texts::kModeLanguage2) return;
  language_.set_mode(mode);
  texts::store_language_mode(store_, mode);
  // Choosing a language reads the file again, even one replaced within the
  // same second.
  language_.reload();
  retranslate();
}

void CMainFrame::show_language_dialog() {
  CLanguageDialog dialog(language_.mode(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  const int mode = dialog.chosen_mode();
  // A negative mode from the dialog changes nothing.
  if (mode >= 0) apply_language(mode);
}

void CMainFrame::post_title_update() {
  // The update runs later through the session's poster. The weak_ptr to alive_ lets the queued
  // call skip update_title once this frame is gone.
  session_.poster().post([this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) update_title();
  });
}

void CMainFrame::update_title() {
  setWindowTitle(texts::qtr(texts::TextTable(language_), "#:main_window_WINTITLE"));
}

// ---- enabling ----

FrameState CMainFrame::frame_state() const {
  FrameState s;
  s.logged_on = session_.is_logged_on();
  s.main_open = session_.main_open();
  s.sub_open = session_.sub_open();
  s.can_program = session_.can_program();
  s.download_finished = download_finished_;
  s.toolbar_visible = !toolbar_->isHidden();
  s.statusbar_visible = !statusBar()->isHidden();
  s.lcd_visible = !lcd_dock_->isHidden();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // Each open slot sets its bit: with slots 0 and 2 open, open_windows is 0b101, or 5.
    if (windows_[slot]) s.open_windows |= 1u << slot;
  }
  for (int c = 0; c < kCommandCount; ++c) {
    // A command counts as available exactly when a handler is registered for it.
    if (handlers_[c]) s.available |= command_bit(static_cast<Command>(c));
  }
  return s;
}

void CMainFrame::update_commands() {
  // Signals can call this while the constructor is still building the bars; it does nothing until
  // both the toolbar and the LCD dock exist.
  if (!toolbar_ || !lcd_dock_) return;  // still being built
  const FrameState s = frame_state();
  for (int c = 0; c < kCommandCount; ++c) {
    const CommandState cs = command_state(static_cast<Command>(c), s);
    actions_[c]->setEnabled(cs.enabled);
    if (actions_[c]->isCheckable()) actions_[c]->setChecked(cs.checked);
  }
  const texts::TextTable table(language_);
  panes_[0]->setText(texts::qtr(table, s.logged_on ? "#:sb_logged_on" : "#:sb_logged_off"));
  panes_[1]->setText(
      texts::qtr(table, s.main_open ? "#:sb_main_port_open" : "#:sb_main_port_closed"));
  panes_[2]->setText(texts::qtr(table, s.sub_open ? "#:sb_sub_port_open" : "#:sb_sub_port_closed"));
  const int own = session_.console().own_station();
  // The own station is zero-padded to three digits, so 7 shows as "007". The pane is empty, and so
  // hidden, when the user is logged off or the station is negative.
  panes_[3]->setText(own >= 0 && s.logged_on
                         ? texts::qtr_args(table, "#:sb_own_station",
                                           {QStringLiteral("%1").arg(own, 3, 10, QLatin1Char('0'))})
                         : QString());
  panes_[3]->setVisible(!panes_[3]->text().isEmpty());
}

void CMainFrame::set_command_handler(Command command, std::function<void()> handler) {
  handlers_[static_cast<int>(command)] = std::move(handler);
  // Registering or clearing a handler changes the available commands, so the state is recomputed
  // at once.
  update_commands();
}

void CMainFrame::set_window(WindowSlot slot, QMdiSubWindow* window) {
  // A slot outside 0..kSlotCount-1 is ignored.
  if (slot < 0 || slot >= kSlotCount) return;
  windows_[slot] = window;
  if (window) {
    // Queued: while `destroyed` is emitted the window is no QMdiSubWindow
    // any more, and the slot's pointer is cleared only after it.
    connect(window, &QObject::destroyed, this, &CMainFrame::update_commands, Qt::QueuedConnection);
  }
  update_commands();
}

QMdiSubWindow* CMainFrame::window(WindowSlot slot) const {
  return slot >= 0 && slot < kSlotCount ? windows_[slot].data() : nullptr;
}

void CMainFrame::register_dialog(QDialog* dialog) {
  // Each registered dialog gets a callback that accepts it if it still exists. A negative ticket
  // means it was not added, so no removal is connected.
  const long ticket = dialogs_.add([d = QPointer<QDialog>(dialog)] {
    if (d) d->accept();
  });
  if (ticket < 0) return;
  // Both finishing and destruction remove the ticket, so a dialog that is destroyed without
  // finishing is also dropped.
  connect(dialog, &QDialog::finished, this, [this, ticket] { dialogs_.remove(ticket); });
  connect(dialog, &QObject::destroyed, this, [this, ticket] { dialogs_.remove(ticket); });
}

// ---- commands ----

void CMainFrame::run_command(Command command) {
  // The keyboard and the toolbar reach commands too: check the rule again.
  update_commands();
  // Disabled commands do nothing, however they were reached.
  if (!action(command)->isEnabled()) return;
  switch (command) {
    case Command::kExit:
      close();
      break;
    case Command::kLogOn:
      log_on();
      break;
    case Command::kLogOff:
      log_off();
      break;
    case Command::kZexConnect:
      connect_main();
      break;
    case Command::kZexDisconnect:
      disconnect_main();
      break;
    case Command::kZexPortSettings:
      main_port_settings();
      break;
    case Command::kSubConnect:
      connect_sub();
      break;
    case Command::kSubDisconnect:
      disconnect_sub();
      break;
    case Command::kSubPortSettings:
      sub_port_settings();
      break;
    case Command::kDateFormat:
      session_.date_format_command();
      break;
    case Command::kTimeFormat:
      session_.time_format_command();
      break;
    case Command::kLanguage:
      show_language_dialog();
      break;
    case Command::kViewToolbar:
      // Each View item flips its bar: it shows a hidden bar and hides a shown one.
      toolbar_->setVisible(toolbar_->isHidden());
      break;
    case Command::kViewStatusbar:
      statusBar()->setVisible(statusBar()->isHidden());
      break;
    case Command::kViewLcdScreen:
      lcd_dock_->setVisible(lcd_dock_->isHidden());
      break;
    case Command::kCascade:
      mdi_->cascadeSubWindows();
      break;
    case Command::kTile:
      mdi_->tileSubWindows();
      break;
    case Command::kArrangeIcons:
      arrange_icons();
      break;
    case Command::kHelpTopics:
      show_help();
      break;
    case Command::kAbout:
      show_about();
      break;
    default:
      // Any other command runs its registered handler; without one, nothing happens.
      if (auto& h = handlers_[static_cast<int>(command)]) h();
      break;
  }
  // The command may have changed the state, so it is recomputed.
  update_commands();
}

bool CMainFrame::connect_main() { return session_.connect_main(); }

bool CMainFrame::connect_sub() { return session_.connect_sub(); }

void CMainFrame::disconnect_main() { session_.disconnect_main(); }

void CMainFrame::disconnect_sub() { session_.disconnect_sub(); }

void CMainFrame::main_port_settings() {
  link::PacketLink& link = session_.packet_link();
  if (!link::run_port_settings_dialog(this, link.main_port(), store_, language_)) {
    // A failed settings dialog is reported with the port's last failure.
    session_.report_port_failure("#:comport_setting_fail", link.main_port().last_failure());
  }
  update_commands();
}

void CMainFrame::sub_port_settings() {
  link::PacketLink& link = session_.packet_link();
  if (!link::run_port_settings_dialog(this, link.sub_port(), store_, language_)) {
    session_.report_port_failure("#:comport_setting_fail", link.sub_port().last_failure());
  }
  update_commands();
}

void CMainFrame::log_on() {
  if (session_.is_logged_on()) return;
  // The child windows' default places follow the area they open in.
  default_rects_ =
      settings::DefaultRects::from_client(settings::from_qrect(mdi_->viewport()->rect()));
  session_.log_on();
}

void CMainFrame::log_off() { session_.log_off(); }

void CMainFrame::arrange_icons() {
  // Minimised child windows in a row along the bottom of the area.
  int x = 0;
  const int bottom = mdi_->viewport()->height();
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (!sub->isMinimized()) continue;
    sub->move(x, bottom - sub->height());
    x += sub->width();
  }
}

void CMainFrame::show_about() {
  const texts::TextTable table(language_);
  const QString text = texts::qtr_args(
      table, "#:about_orvel_text",
      {QApplication::applicationVersion().isEmpty() ? QStringLiteral("0.1")
                                                    : QApplication::applicationVersion()});
  QMessageBox box(this);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.setWindowTitle(texts::qtr(table, "#:about_orvel_title"));
  box.setIconPixmap(application_icon().pixmap(48, 48));
  box.setText(text);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void CMainFrame::show_help() {
  // A second request raises the open help window instead of opening another.
  if (help_) {
    help_->show();
    help_->raise();
    help_->activateWindow();
    return;
  }
  const std::string system_dir =
      options_.data_dir.empty() ? texts::default_system_dir() : options_.data_dir;
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  const std::string index = find_help_index(cwd, system_dir);
  const texts::TextTable table(language_);
  if (index.empty()) {
    std::string text = table.tr("#:help_not_found");
    // The warning lists each searched folder on its own line.
    for (const std::string& folder : help_folders(cwd, system_dir)) text += "\n" + folder;
    notifier_.message_box(text, table.tr("#:warning_title"), kExclamation);
    return;
  }
  auto* help = new CHelpWindow(qstr(index));
  help->setWindowTitle(texts::qtr(table, "#:help_WINTITLE"));
  help->place_on(screen());
  help_ = help;
  help->show();
}

void CMainFrame::open_test_sheet() {
  if (test_sheet_) {
    test_sheet_->show();
    test_sheet_->raise();
    return;
  }
  // Without a factory, or when the factory returns null, the shortcut does nothing.
  if (!test_sheet_factory_) return;
  QWidget* sheet = test_sheet_factory_(*this);
  if (!sheet) return;
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  test_sheet_ = sheet;
  sheet->show();
}

void CMainFrame::set_lcd_line(int line, const QString& text) {
  // Lines outside the dock's range are ignored, and lcd_line returns an empty string for them.
  if (line >= 0 && line < static_cast<int>(lcd_lines_.size())) lcd_lines_[line]->setText(text);
}

QString CMainFrame::lcd_line(int line) const {
  return line >= 0 && line < static_cast<int>(lcd_lines_.size()) ? lcd_lines_[line]->text()
                                                                 : QString();
}

// ---- SessionObserver ----

void CMainFrame::echo_reply(const std::vector<std::uint8_t>& payload) {
  // The payload's bytes are copied into the QByteArray carried by the signal.
  emit echoReplyReceived(
      QByteArray(reinterpret_cast<const char*>(payload.data()), static_cast<int>(payload.size())));
}

void CMainFrame::download_started() {
  // An open progress dialog is reused; otherwise a new one is made whose log-off button sends the
  // builder's log-off request.
  if (!progress_) {
    auto* dialog = new CLogStatusDialog(language_, &session_.phone_book(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &CLogStatusDialog::logOffRequested, this,
            [this] { session_.builder().log_off_req(); });
    progress_ = dialog;
  }
  progress_->show();
}

void CMainFrame::download_ended() {
  if (progress_) progress_->close();
}

void CMainFrame::download_progress(const std::string& text_key, int percent) {
  if (progress_) progress_->set_progress(text_key, percent);
}

void CMainFrame::status_display_cleared() {
  for (QLineEdit* line : lcd_lines_) line->clear();
}

void CMainFrame::keyset_display_changed() {
  const auto& fields = session_.keyset().display().fields();
  for (std::size_t i = 0; i < lcd_lines_.size() && i < fields.size(); ++i) {
    // Each byte of a field becomes one character. A line is set only when its text differs, and
    // only as many lines as both lists hold are touched.
    const QString text = QString::fromLatin1(fields[i].data(), static_cast<int>(fields[i].size()));
    if (lcd_lines_[i]->text() != text) lcd_lines_[i]->setText(text);
  }
  update_format_items();
}

void CMainFrame::update_format_items() {
  const texts::TextTable table(language_);
  const auto& display = session_.keyset().display();
  // The date item offers the other date format once one was seen; before
  // that it asks the ZEX to show date and time. The time item likewise;
  // before a time was seen it toggles all the same.
  const char* date_key = display.date_format() == keyset::kDateDayFirst ? "#:dtf_date_mdy_MENU"
                         : display.date_format() == keyset::kDateMonthFirst
                             ? "#:dtf_date_dmy_MENU"
                             : "#:dtf_initialize_dt_MENU";
  // A 12-hour display offers the 24-hour item, a 24-hour display offers the 12-hour item, and with
  // neither seen, the plain time format item is shown.
  const char* time_key = display.time_format() == keyset::kTime12Hour   ? "#:dtf_time_hour24_MENU"
                         : display.time_format() == keyset::kTime24Hour ? "#:dtf_time_hour12_MENU"
                                                                        : "#:time_format_MENU(&T)";
  if (QAction* a = action(Command::kDateFormat)) texts::rekey_action(table, a, date_key);
  if (QAction* a = action(Command::kTimeFormat)) texts::rekey_action(table, a, time_key);
}

void CMainFrame::data_windows_closing() {
  close_data_windows();
  for (QLineEdit* line : lcd_lines_) line->clear();
}

void CMainFrame::close_data_windows() {
  // Receivers get the download flag before it is reset here.
  emit dataWindowsClosing(download_finished_);
  download_finished_ = false;
  // closing_data_windows_ is true only while the loop closes the windows.
  closing_data_windows_ = true;
  for (auto& w : windows_) {
    if (w) w->close();
  }
  closing_data_windows_ = false;
  update_commands();
}

void CMainFrame::open_speed_bin_initialisation() {
  // Nothing opens while logged off or while the phone book is busy.
  if (!session_.is_logged_on() || session_.phone_book().busy()) return;
  if (!progress_) {
    auto* dialog = new CLogStatusDialog(language_, &session_.phone_book(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    progress_ = dialog;
    // A new dialog shows only the speed-bin group; an open one keeps its layout and only enables
    // the controls.
    dialog->speed_bins_only();
  } else {
    progress_->enable_speed_bins();
  }
  progress_->show();
  progress_->raise();
}

void CMainFrame::download_completed() {
  if (progress_) progress_->enable_speed_bins();
  download_finished_ = true;
  update_commands();
  emit downloadCompleted();
}

void CMainFrame::own_station_changed() { post_title_update(); }

void CMainFrame::session_closed() {
  // With finishing_ set, closeEvent no longer asks the session, so the close goes through.
  finishing_ = true;
  close();
}

bool CMainFrame::end_open_dialogs() {
  bool ended = false;
  // The active modal dialog is accepted first, then every registered one; the result is true if
  // either ended anything.
  if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    modal->accept();
    ended = true;
  }
  if (dialogs_.end_all() > 0) ended = true;
  return ended;
}

// ---- closing ----

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Logged on, the session logs off first and tells session_closed() once
  // the ZEX has answered or its time is up.
  if (!finishing_ && !session_.request_close()) {
    // Ignoring the event keeps the window open while the session logs off.
    event->ignore();
    return;
  }
  teardown();
  event->accept();
  emit closed();
}

void CMainFrame::teardown() {
  // torn_down_ makes teardown run only once, even if the window is closed again.
  if (torn_down_) return;
  torn_down_ = true;
  // The data windows remember whether they were open only when the
  // download had finished; otherwise what was saved at the last log-off
  // stands.
  if (download_finished_) close_data_windows();
  session_.shut_down();
  if (help_) help_->close();
  if (test_sheet_) test_sheet_->close();
  settings::WidgetPlacement placement(this);
  // The placement is saved last, after the session has shut down and the help and test windows are
  // closed.
  settings::save_placement(store_, kPlacementSection, placement);
}

}  // namespace orvel::shell
