#pragma once

#include <QString>
#include <initializer_list>

#include "texts/text_table.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orvel::texts {

// The first time a widget, action or menu is translated, its key (its text,
// beginning with the key marker) is kept in the property "orvelKey", so that
// later translations (after a change of language) start again from the key
// rather than from the last text.

// Translates a key to a QString (the key itself when there is no text).
QString qtr(const TextTable& table, const char* key);

// Translates a key whose text has the places %1, %2, ... and fills them
// with `args`. A text shown as its key (symbol mode, or no text in the
// file) has no places: the values follow the key, blank-separated, so that
// symbol mode still shows them. Never QString::arg's warnings.
QString qtr_args(const TextTable& table, const char* key, std::initializer_list<QString> args);

// The window's own text: a top-level window's title, a button's, label's or
// group box's text.
void translate_window(const TextTable& table, QWidget* window);

// Every item of the menu; a pop-up's items are translated before the pop-up's
// own text; separators are skipped.
void translate_menu(const TextTable& table, QMenu* menu);
void translate_menu(const TextTable& table, QMenuBar* bar);
// Gives an action another key (a menu item whose text follows a state) and
// shows its text; later translations use the new key.
void rekey_action(const TextTable& table, QAction* action, const char* key);

// A dialog: its caption and each labelled control below it (buttons, labels,
// check boxes, group boxes, tab titles). Edit fields and lists keep their
// contents.
void translate_dialog(const TextTable& table, QWidget* dialog);

}  // namespace orvel::texts
