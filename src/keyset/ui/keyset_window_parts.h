#pragma once

// The parts of the keyset window, for keyset_window.cpp and its test: the
// document (the session's keyset as the window sees it), the key button,
// the two panes and the MDI frame.

#include <QMdiSubWindow>
#include <QScrollArea>
#include <QString>
#include <cstdint>
#include <vector>

#include "keyset/keys.h"
#include "keyset/keyset.h"
#include "status/ui/led_button.h"
#include "texts/text_table.h"

class QFont;
class QMenu;
class QSplitter;

namespace orvel::shell {
class CMainFrame;
}

namespace orvel::keyset {

// The lamp in words for a screen reader: "lamp off", "lamp green, steady",
// "lamp red, blinking". A lamp showing its off colour all the time reads as
// off.
QString lamp_words(const texts::TextTable& table, const status::Lamp& lamp);

// The font a key family is drawn with, from the settings (section: the
// family's font name, value "Font").
QFont key_font(platform::SettingsStore& store, KeyFamily family);

// The window's view of the session's keyset: it tells the panes when a lamp
// changed. The keyset keeps the lamps for the whole run, so a window opened
// later reads them all here.
class CDudiDoc final : public QObject, private KeysetObserver {
  Q_OBJECT

 public:
  explicit CDudiDoc(Keyset& keyset, QObject* parent = nullptr);
  ~CDudiDoc() override;

  KeyLamp lamp(int number) const { return keyset_.lamp(number); }
  // A key pressed on screen: its code goes to the ZEX.
  void press(std::uint8_t code) { keyset_.press(code); }

 signals:
  void lampChanged(int lamp);

 private:
  void keyset_lamp_changed(int lamp) override { emit lampChanged(lamp); }

  Keyset& keyset_;
};

// One key of the keyset: a lamp button with its key's code. A dial key
// sends when the left button is released over it; a fixed or flexible key
// when the left button goes down, and again on a double click. Space or
// Return presses the focused key once. The right button released over the
// key asks for its menu, as does the menu key.
class CDudiKey final : public status::LedButton {
  Q_OBJECT

 public:
  // `caption`: a fixed text or a message key.
  CDudiKey(status::BlinkClocks& clocks, const KeyDef& def, QString caption,
           QWidget* parent = nullptr);

  const KeyDef& def() const { return def_; }
  KeyFamily family() const { return def_.family; }
  std::uint8_t code() const { return def_.code; }

  // The caption and the lamp's words in the current language.
  void retranslate(const texts::TextTable& table);
  // Shows a lamp of the keyset (the off colour is always "off").
  void show_lamp(const KeyLamp& lamp, const texts::TextTable& table);

 signals:
  // The key's code is to be sent.
  void keyPressed(std::uint8_t code);
  void menuRequested(const QPoint& global);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void left_down();
  void update_words(const texts::TextTable& table);

  KeyDef def_;
  QString caption_key_;
  bool held_ = false;  // the left button went down on the key and is still down
};

// A pane of keys at the fixed places of their table, in a scroll area of
// the pane's size.
class CDudiPane : public QScrollArea {
  Q_OBJECT

 public:
  CDudiPane(const KeyRect& size, QWidget* parent = nullptr);

  const std::vector<CDudiKey*>& keys() const { return keys_; }
  // The key of a code, or nullptr.
  CDudiKey* key_of_code(std::uint8_t code) const;

 protected:
  CDudiKey* add_key(status::BlinkClocks& clocks, const KeyDef& def, const QString& caption);

 private:
  std::vector<CDudiKey*> keys_;
};

// The 24 flexible keys, four columns of six rows.
class CDudiFlexibleView final : public CDudiPane {
  Q_OBJECT

 public:
  explicit CDudiFlexibleView(status::BlinkClocks& clocks, QWidget* parent = nullptr);
  // Flexible key 1..24, or nullptr.
  CDudiKey* key(int number) const;
};

// The dial pad and the fixed feature keys.
class CDudiDialpadView final : public CDudiPane {
  Q_OBJECT

 public:
  explicit CDudiDialpadView(status::BlinkClocks& clocks, QWidget* parent = nullptr);
};

// The keyset window in the main window's area: the flexible keys on top,
// the dial pad below, split in two rows; the dial pad has the focus. It
// shows the keyset's lamps and sends the keys pressed; it saves its
// placement under "DUDI Frame" and leaves its slot when it closes.
class CDudiFrame final : public QMdiSubWindow {
  Q_OBJECT

 public:
  static constexpr const char* kSection = "DUDI Frame";
  static constexpr int kFlexiblePaneHeight = 127;

  explicit CDudiFrame(shell::CMainFrame& frame);
  ~CDudiFrame() override;

  CDudiDoc* doc() const { return doc_; }
  CDudiFlexibleView* flexible_view() const { return flexible_; }
  CDudiDialpadView* dialpad_view() const { return dialpad_; }
  QSplitter* splitter() const { return splitter_; }
  // The key of a code in either pane, or nullptr.
  CDudiKey* key_of_code(std::uint8_t code) const;

  void retranslate();
  // Gives the keyboard focus to the dial pad.
  void focus_dialpad();
  // The pop-up menu of a key family ("DUDI_DIAL", ...), as the right button
  // opens it (tests).
  QMenu* build_key_menu(KeyFamily family);
  // Asks for the font of a family and applies it to every keyset window.
  void choose_font(KeyFamily family);
  // Stores the font of a family and redraws its keys in every keyset window.
  void set_family_font(KeyFamily family, const QFont& font);
  // Draws the keys of a family with the font stored for it.
  void reload_font(KeyFamily family);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void show_lamp(int lamp);
  void connect_keys(CDudiPane* pane);
  std::vector<CDudiKey*> all_keys() const;

  shell::CMainFrame& frame_;
  CDudiDoc* doc_;
  QSplitter* splitter_;
  CDudiFlexibleView* flexible_;
  CDudiDialpadView* dialpad_;
};

}  // namespace orvel::keyset
