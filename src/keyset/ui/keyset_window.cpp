/*
 * Builds the keyset's MDI window and the controller that opens it. CDudiDoc observes the shared
 * Keyset. CDudiFrame stacks a pane of flexible keys over the dial pad, turns each CDudiKey's
 * keyPressed into a press on the doc and each lampChanged into the lamp of the matching key. Fonts
 * per key family are read from and written to settings, and captions and lamp words follow the
 * session's language. KeysetWindowController toggles the window from the main frame's commands and
 * reopens it after a download.
 */
#include "keyset/ui/keyset_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <utility>

#include "keyset/ui/keyset_window_parts.h"
#include "keyset/ui/mini_keyset_dialog.h"
#include "keyset/ui/paging_dialog.h"
#include "settings/settings.h"
#include "settings/ui/qt_settings_values.h"
#include "settings/window_placement.h"
#include "shell/ui/main_frame.h"
#include "texts/ui/translate_qt.h"

namespace orvel::keyset {
namespace {

// The key families whose fonts a new window loads.
constexpr KeyFamily kFamilies[] = {KeyFamily::kDial, KeyFamily::kFixed, KeyFamily::kFlexible};

// Message key of a lamp colour; any other value gives null, which lamp_words reads as off.
const char* colour_key(std::uint8_t colour) {
  switch (colour) {
    case status::kLampRed:
      return "#:lampcolour_red";
    case status::kLampGreen:
      return "#:lampcolour_green";
    case status::kLampBlue:
      return "#:lampcolour_blue";
    case status::kLampDark:
      return "#:lampcolour_dark";
    default:
      return nullptr;
  }
}

}  // namespace

QString lamp_words(const texts::TextTable& table, const status::Lamp& lamp) {
  const status::BlinkPattern pattern = status::blink_pattern(lamp.pattern());
  const char* colour = colour_key(lamp.on());
  // Off when the pattern never lights or the colour has no words.
  if (pattern.mask == 0 || !colour) return texts::qtr(table, "#:keylamp_off");
  // Steady when the pattern does not step or its mask lights every step; any other pattern reads
  // as blinking.
  const bool steady = pattern.step_ms == 0 || pattern.mask == 0xFFFFFFFFu;
  return texts::qtr_args(table, steady ? "#:keylamp_steady" : "#:keylamp_blinking",
                         {texts::qtr(table, colour)});
}

QFont key_font(platform::SettingsStore& store, KeyFamily family) {
  // Each family keeps its font under its own settings section, in the value "Font".
  return settings::to_qfont(settings::Settings(store, font_name(family)).get_font("Font"));
}

// ---- CDudiDoc ----

CDudiDoc::CDudiDoc(Keyset& keyset, QObject* parent) : QObject(parent), keyset_(keyset) {
  // Registers here and unregisters in the destructor; the window is its parent, so the Keyset,
  // which outlives windows, is not left holding a deleted observer.
  keyset_.add_observer(this);
}

CDudiDoc::~CDudiDoc() { keyset_.remove_observer(this); }

// ---- CDudiKey ----

CDudiKey::CDudiKey(status::BlinkClocks& clocks, const KeyDef& def, QString caption, QWidget* parent)
    : status::LedButton(clocks, def.family == KeyFamily::kDial ? 0 : kStyleLamp, parent),
      def_(def),
      caption_key_(std::move(caption)) {
  // Dial keys are built without the lamp style; every key sits at its definition's fixed rectangle
  // inside the pane's key widget.
  setGeometry(def.rect.x, def.rect.y, def.rect.width, def.rect.height);
  // Strong focus lets Tab reach every key; the pane itself takes none.
  setFocusPolicy(Qt::StrongFocus);
  // Space and Return (and a screen reader's press) send the code once.
  connect(this, &QAbstractButton::clicked, this, [this] { emit keyPressed(def_.code); });
}

void CDudiKey::retranslate(const texts::TextTable& table) {
  // caption_key_ holds a message key looked up anew in each language; the caption also names the
  // key for accessibility, and flexible keys show it as a tooltip.
  const QString caption = texts::qtr(table, caption_key_.toUtf8().constData());
  setText(caption);
  setAccessibleName(caption);
  if (def_.family == KeyFamily::kFlexible) setToolTip(caption);
  update_words(table);
}

void CDudiKey::show_lamp(const KeyLamp& lamp, const texts::TextTable& table) {
  // Shows the stored colour with the stored pattern, then rewrites the lamp's words for screen
  // readers.
  set_lamp(lamp.colour, status::kLampOff, lamp.pattern);
  update_words(table);
}

void CDudiKey::update_words(const texts::TextTable& table) {
  // A dial key has no lamp to tell of.
  if (def_.family == KeyFamily::kDial) return;
  const QString words = lamp_words(table, lamp());
  // Set only when the words differ from those already set.
  if (accessibleDescription() != words) setAccessibleDescription(words);
}

void CDudiKey::left_down() {
  // held_ records that a left press began on this key, so only such a press is finished on
  // release.
  held_ = true;
  setDown(true);
  // Families that send on press send now and nothing on release; the others wait for
  // mouseReleaseEvent.
  if (sends_on_press(def_.family)) emit keyPressed(def_.code);
}

void CDudiKey::mousePressEvent(QMouseEvent* event) {
  // The right button acts when it is released.
  if (event->button() == Qt::LeftButton) left_down();
  // None of the mouse handlers pass the event to the base class, so clicked, and the keyPressed it
  // sends, come only from the keyboard or click().
  event->accept();
}

void CDudiKey::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click: a fixed or flexible key sends again.
  if (event->button() == Qt::LeftButton) left_down();
  event->accept();
}

void CDudiKey::mouseMoveEvent(QMouseEvent* event) {
  // A held key looks pressed only while the mouse is over it: a dial key
  // released elsewhere sends nothing.
  if (held_) setDown(rect().contains(event->position().toPoint()));
  event->accept();
}

void CDudiKey::mouseReleaseEvent(QMouseEvent* event) {
  // A release off the key cancels: no menu for the right button, and a key that sends on release
  // stays silent.
  const bool over = rect().contains(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    if (over) emit menuRequested(event->globalPosition().toPoint());
  } else if (event->button() == Qt::LeftButton && held_) {
    held_ = false;
    setDown(false);
    // A key that already sent on press sends nothing here.
    if (!sends_on_press(def_.family) && over) emit keyPressed(def_.code);
  }
  event->accept();
}

void CDudiKey::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // As Space: down while held, sent once when released.
    if (!event->isAutoRepeat()) setDown(true);
    event->accept();
    return;
  }
  status::LedButton::keyPressEvent(event);
}

void CDudiKey::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // click() emits clicked, and the connection in the constructor sends the code; a key no longer
    // down sends nothing.
    if (!event->isAutoRepeat() && isDown()) click();
    event->accept();
    return;
  }
  status::LedButton::keyReleaseEvent(event);
}

void CDudiKey::contextMenuEvent(QContextMenuEvent* event) {
  // The mouse's menu comes with the right button's release; the menu key's
  // opens over the key.
  if (event->reason() != QContextMenuEvent::Mouse) {
    // The menu opens at the key's centre in global coordinates.
    emit menuRequested(mapToGlobal(rect().center()));
  }
  event->accept();
}

// ---- panes ----

CDudiPane::CDudiPane(const KeyRect& size, QWidget* parent) : QScrollArea(parent) {
  // The keys sit on a child widget of the pane's fixed size; the scroll area scrolls when it is
  // shown smaller.
  auto* keys = new QWidget;
  keys->setFixedSize(size.width, size.height);
  setWidget(keys);
  setWidgetResizable(false);
  setFrameShape(QFrame::NoFrame);
  // Tab goes from key to key, not through the pane.
  setFocusPolicy(Qt::NoFocus);
}

CDudiKey* CDudiPane::add_key(status::BlinkClocks& clocks, const KeyDef& def,
                             const QString& caption) {
  auto* key = new CDudiKey(clocks, def, caption, widget());
  // keys_ keeps creation order, which key() and focus_dialpad() rely on.
  keys_.push_back(key);
  return key;
}

CDudiKey* CDudiPane::key_of_code(std::uint8_t code) const {
  for (CDudiKey* k : keys_) {
    // The first key with the code, or null when none has it.
    if (k->code() == code) return k;
  }
  return nullptr;
}

CDudiFlexibleView::CDudiFlexibleView(status::BlinkClocks& clocks, QWidget* parent)
    : CDudiPane(kFlexiblePane, parent) {
  setObjectName(QStringLiteral("dudiFlexibleView"));
  // Flexible key n is created n-th, so key(n) finds it at index n - 1.
  for (int n = 1; n <= kFlexibleKeyCount; ++n) {
    add_key(clocks, flexible_key(n), QString::fromStdString(flexible_caption(n)));
  }
}

CDudiKey* CDudiFlexibleView::key(int number) const {
  // Numbers outside 1 to the key count give null.
  if (number < 1 || number > static_cast<int>(keys().size())) return nullptr;
  return keys()[static_cast<std::size_t>(number - 1)];
}

CDudiDialpadView::CDudiDialpadView(status::BlinkClocks& clocks, QWidget* parent)
    : CDudiPane(kDialpadPane, parent) {
  setObjectName(QStringLiteral("dudiDialpadView"));
  for (const KeyDef& def : dialpad_keys()) add_key(clocks, def, QString::fromUtf8(def.caption));
}

// ---- CDudiFrame ----

CDudiFrame::CDudiFrame(shell::CMainFrame& frame)
    : frame_(frame), doc_(new CDudiDoc(frame.session().keyset(), this)) {
  setObjectName(QStringLiteral("dudiFrame"));
  // Deleted on close, and the doc with it, which then unregisters from the Keyset.
  setAttribute(Qt::WA_DeleteOnClose);
  status::BlinkClocks& clocks = frame_.session().blink_clocks();
  splitter_ = new QSplitter(Qt::Vertical);
  flexible_ = new CDudiFlexibleView(clocks);
  dialpad_ = new CDudiDialpadView(clocks);
  splitter_->addWidget(flexible_);
  splitter_->addWidget(dialpad_);
  // The splitter keeps its panes in the reverse order among its children,
  // which is the order a screen reader lists them in: top pane first.
  flexible_->lower();
  // Neither pane can be collapsed to nothing.
  splitter_->setChildrenCollapsible(false);
  // The flexible keys keep their height; the dial pad takes what is left.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  // Start sizes: the flexible pane at its set height, the dial pad at its full height.
  splitter_->setSizes({kFlexiblePaneHeight, kDialpadPane.height});
  setWidget(splitter_);
  connect_keys(flexible_);
  connect_keys(dialpad_);
  for (KeyFamily family : kFamilies) reload_font(family);
  retranslate();  // captions and the lamps' words
  // The keyset kept the lamps while no window was open.
  for (int lamp = 1; lamp <= kLampCount; ++lamp) {
    // Only lamps that differ from the start value are replayed; the others look as a fresh key
    // already does.
    if (doc_->lamp(lamp) != KeyLamp{}) show_lamp(lamp);
  }
  // Later changes arrive through the doc's signal; a language change retranslates captions and
  // lamp words.
  connect(doc_, &CDudiDoc::lampChanged, this, &CDudiFrame::show_lamp);
  connect(&frame_, &shell::CMainFrame::languageChanged, this, &CDudiFrame::retranslate);
}

CDudiFrame::~CDudiFrame() = default;

void CDudiFrame::connect_keys(CDudiPane* pane) {
  for (CDudiKey* key : pane->keys()) {
    // Every key's presses go to the doc, one connection per key.
    connect(key, &CDudiKey::keyPressed, doc_, &CDudiDoc::press);
    // The family is captured by value; each request builds a new menu for that key's family.
    connect(key, &CDudiKey::menuRequested, this, [this, family = key->family()](const QPoint& at) {
      build_key_menu(family)->popup(at);
    });
  }
}

std::vector<CDudiKey*> CDudiFrame::all_keys() const {
  std::vector<CDudiKey*> keys = flexible_->keys();
  // Flexible keys first, then the dial pad.
  keys.insert(keys.end(), dialpad_->keys().begin(), dialpad_->keys().end());
  return keys;
}

CDudiKey* CDudiFrame::key_of_code(std::uint8_t code) const {
  // A code found on both panes resolves to the flexible key.
  if (CDudiKey* k = flexible_->key_of_code(code)) return k;
  return dialpad_->key_of_code(code);
}

void CDudiFrame::show_lamp(int lamp) {
  CDudiKey* key = nullptr;
  // Lamps 1..kFlexibleKeyCount belong to the flexible keys by number; any other lamp belongs to
  // the fixed key fixed_key_of_lamp gives, found on the dial pad by its code; a lamp with neither
  // is not shown.
  if (lamp >= 1 && lamp <= kFlexibleKeyCount) {
    key = flexible_->key(lamp);
  } else if (const KeyDef* fixed = fixed_key_of_lamp(lamp)) {
    key = dialpad_->key_of_code(fixed->code);
  }
  // The text table is built from the session's language at each call.
  if (key) key->show_lamp(doc_->lamp(lamp), texts::TextTable(frame_.session().language()));
}

void CDudiFrame::retranslate() {
  const texts::TextTable table(frame_.session().language());
  const QString title = texts::qtr(table, "#:dudi_window_WINTITLE");
  setWindowTitle(title);
  setAccessibleName(title);
  flexible_->setAccessibleName(texts::qtr(table, "#:dudi_flexible_pane"));
  dialpad_->setAccessibleName(texts::qtr(table, "#:dudi_dialpad_pane"));
  // Each key's retranslate also rewrites its lamp words in the new language.
  for (CDudiKey* key : all_keys()) key->retranslate(table);
}

void CDudiFrame::focus_dialpad() {
  // Focus goes to the first dial-pad key, if the pad has any.
  if (!dialpad_->keys().empty()) dialpad_->keys().front()->setFocus(Qt::OtherFocusReason);
}

QMenu* CDudiFrame::build_key_menu(KeyFamily family) {
  const texts::TextTable table(frame_.session().language());
  auto* m = new QMenu(this);
  // The menu deletes itself when closed, so the menus built per request do not pile up.
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->setObjectName(QString::fromLatin1(menu_name(family)));
  QMenu* properties = m->addMenu(texts::qtr(table, "#:properties_MENU"));
  properties->setObjectName(QStringLiteral("properties_MENU"));
  properties
      ->addAction(texts::qtr(table, "#:font_MENU"), this, [this, family] { choose_font(family); })
      ->setObjectName(QStringLiteral("font_MENU"));
  m->addSeparator();
  m->addAction(texts::qtr(table, "#:quit_MENU"))->setObjectName(QStringLiteral("quit_MENU"));
  return m;
}

void CDudiFrame::choose_font(KeyFamily family) {
  // The dialog belongs to the main window: a log-off while it is open may
  // close this window, which must not take the running dialog with it.
  const QPointer<CDudiFrame> self(this);
  shell::CMainFrame& frame = frame_;
  bool ok = false;
  // The family's current stored font is the dialog's starting choice.
  const QFont font = QFontDialog::getFont(&ok, key_font(frame.session().store(), family), &frame);
  // A cancelled dialog changes nothing.
  if (!ok) return;
  if (self) {
    self->set_family_font(family, font);
  } else {
    // With this window gone the font is still stored, so windows opened later use it.
    settings::Settings(frame.session().store(), font_name(family))
        .put_font("Font", settings::from_qfont(font));
  }
}

void CDudiFrame::set_family_font(KeyFamily family, const QFont& font) {
  settings::Settings(frame_.session().store(), font_name(family))
      .put_font("Font", settings::from_qfont(font));
  // Every keyset window under the main frame reloads that family, not only this one.
  for (CDudiFrame* window : frame_.findChildren<CDudiFrame*>()) window->reload_font(family);
}

void CDudiFrame::reload_font(KeyFamily family) {
  const QFont font = key_font(frame_.session().store(), family);
  for (CDudiKey* key : all_keys()) {
    // Only the keys of the given family change.
    if (key->family() == family) key->setFont(font);
  }
}

void CDudiFrame::closeEvent(QCloseEvent* event) {
  settings::WidgetPlacement placement(this);
  // The placement is stored on each close, under this window's section.
  settings::save_placement(frame_.session().store(), kSection, placement);
  // The main frame's keyset slot is cleared only while it still points to this window.
  if (frame_.window(shell::kSlotKeyset) == this) frame_.set_window(shell::kSlotKeyset, nullptr);
  QMdiSubWindow::closeEvent(event);
}

// ---- KeysetWindowController ----

KeysetWindowController::KeysetWindowController(shell::CMainFrame& frame) : frame_(frame) {
  // The guard drops the command once the controller is gone.
  frame_.set_command_handler(shell::Command::kViewKeyset,
                             [self = QPointer<KeysetWindowController>(this)] {
                               if (self) self->toggle();
                             });
  // The mini keyset and paging dialog open for the main frame alone and need no controller.
  frame_.set_command_handler(shell::Command::kViewMiniKeyset,
                             [&frame] { open_mini_keyset(frame); });
  frame_.set_command_handler(shell::Command::kPaging, [&frame] { open_paging_dialog(frame); });
  connect(&frame_, &shell::CMainFrame::downloadCompleted, this, [this] {
    // After a download the window reopens only when none is open, the attendant is logged on and
    // the stored state says to reopen it.
    if (!window() && frame_.session().is_logged_on() &&
        settings::should_reopen(frame_.session().store(), CDudiFrame::kSection)) {
      open();
    }
  });
  // Whether the window was open. An aborted download, with the window not
  // open, keeps what was stored: the window had no chance to reopen.
  connect(&frame_, &shell::CMainFrame::dataWindowsClosing, this, [this](bool download_finished) {
    if (download_finished || window()) {
      settings::save_open_count(frame_.session().store(), CDudiFrame::kSection, window() ? 1 : 0);
    }
  });
}

KeysetWindowController::~KeysetWindowController() = default;

void KeysetWindowController::toggle() {
  if (QMdiSubWindow* open = window()) {
    // The close event stores the placement and clears the slot.
    open->close();
    return;
  }
  // The keys go to the ZEX as the attendant's: only while logged on.
  if (frame_.session().is_logged_on()) open();
}

void KeysetWindowController::open() {
  QMdiArea* area = frame_.mdi_area();
  // Without an MDI area no window opens.
  if (!area) return;
  if (QMdiSubWindow* open = window()) {
    // Opening again only brings the existing window forward.
    area->setActiveSubWindow(open);
    return;
  }
  auto* window = new CDudiFrame(frame_);
  area->addSubWindow(window);
  settings::WidgetPlacement placement(window);
  const auto restored =
      settings::restore_placement(frame_.session().store(), CDudiFrame::kSection, placement, false);
  // Any outcome other than applied gives the main frame's default keyset rectangle.
  if (restored.outcome != settings::RestoreResult::kApplied) {
    window->setGeometry(settings::to_qrect(frame_.default_rects().keyset));
  }
  window->show();
  window_ = window;
  // window_ and the main frame's slot both point to the new window; its closeEvent clears the
  // slot.
  frame_.set_window(shell::kSlotKeyset, window);
  window->focus_dialpad();
}

QMdiSubWindow* KeysetWindowController::window() const {
  // A window that closed waits for its deletion: it is gone already.
  return window_ && !window_->isHidden() ? window_.data() : nullptr;
}

}  // namespace orvel::keyset

// The parts' own signals and slots.
#include "moc_keyset_window_parts.cpp"
