/*
 * Translates Qt widgets, menus and actions in place through a TextTable, and fills numbered places
 * in translated texts. The first time an object is translated, its key is kept in a dynamic
 * property. Later passes, after a change of language, read that key back instead of the text it
 * was replaced with. A QTabWidget is one object holding many titles, so its tab titles keep one
 * property per index. translate_dialog walks the dialog's descendants, handing buttons, labels and
 * group boxes to translate_window and tab widgets to translate_tabs. translate_menu reaches
 * submenus through translate_action.
 */
#include "texts/ui/translate_qt.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QVariant>
#include <vector>

namespace orvel::texts {
namespace {

constexpr const char* kKeyProperty = "orvelKey";

// The key of an object: the one kept from its first translation, else its
// current text when that is a key (which is then kept).
QString key_of(QObject* object, const QString& current) {
  const QVariant kept = object->property(kKeyProperty);
  if (kept.isValid()) return kept.toString();
  // Only text beginning with the key marker is adopted as a key. Any other text gets an empty key,
  // so that plain contents are never altered.
  if (current.startsWith(QLatin1String("#:"))) {
    object->setProperty(kKeyProperty, current);
    return current;
  }
  return {};
}

// Translation of the object's key, or nothing when it has no key.
bool translated(const TextTable& table, QObject* object, const QString& current, QString& out) {
  const QString key = key_of(object, current);
  if (key.isEmpty()) return false;
  std::string text = key.toStdString();
  // The return value is ignored because on false the text stays the key, which is then shown.
  table.translate(text);  // a key without text is shown as the key
  out = QString::fromStdString(text);
  return true;
}

// A tab title is keyed per index.
void translate_tabs(const TextTable& table, QTabWidget* tabs) {
  for (int i = 0; i < tabs->count(); ++i) {
    // The property name is the base name with the tab index appended, e.g. "orvelKey0",
    // "orvelKey1", since the widget can hold only one value per name.
    const QByteArray prop = QByteArray(kKeyProperty) + QByteArray::number(i);
    QVariant kept = tabs->property(prop.constData());
    QString key = kept.isValid() ? kept.toString() : tabs->tabText(i);
    // A tab whose title is neither a kept key nor a key is left alone.
    if (!key.startsWith(QLatin1String("#:"))) continue;
    tabs->setProperty(prop.constData(), key);
    std::string text = key.toStdString();
    table.translate(text);
    tabs->setTabText(i, QString::fromStdString(text));
  }
}

void translate_action(const TextTable& table, QAction* action) {
  if (action->isSeparator()) return;
  // The submenu's items are translated first. Afterwards the pop-up takes the action's translated
  // text as its title, so both show the same words.
  if (QMenu* sub = action->menu()) translate_menu(table, sub);
  QString text;
  if (translated(table, action, action->text(), text)) action->setText(text);
  if (QMenu* sub = action->menu()) sub->setTitle(action->text());
}

}  // namespace

QString qtr(const TextTable& table, const char* key) {
  return QString::fromStdString(table.tr(key));
}

// Example: the text "Bin %1 of %2" with the args {"3", "9"} gives "Bin 3 of 9". In symbol mode the
// text is the key itself, so it has no places, and the values follow the key: "#:k 3 9".
QString qtr_args(const TextTable& table, const char* key, std::initializer_list<QString> args) {
  const QString text = qtr(table, key);
  const std::vector<QString> values(args);
  QString out;
  bool filled = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // %1 .. %99; a "%" before anything else stays as it is.
    if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1].isDigit() &&
        text[i + 1] != QLatin1Char('0')) {
      qsizetype end = i + 1;
      int number = 0;
      // A place reads at most two digits, so "%123" becomes the twelfth value followed by a
      // literal "3".
      while (end < text.size() && text[end].isDigit() && end < i + 3) {
        number = number * 10 + text[end].digitValue();
        ++end;
      }
      // The number is at least 1 because the first digit is never 0. A place beyond the args falls
      // through, and its "%" and digits are copied as text.
      if (number <= static_cast<int>(values.size())) {
        out += values[static_cast<std::size_t>(number - 1)];
        filled = true;
        // The index is set to end - 1 because the loop's ++i then lands on the first character
        // after the digits.
        i = end - 1;
        continue;
      }
    }
    out += text[i];
  }
  // This also applies when the text has places but every one of them was beyond the args.
  if (!filled) {
    for (const QString& v : values) out += QLatin1Char(' ') + v;
  }
  return out;
}

// Buttons, labels and group boxes are tested before the window title, because those widgets show
// their own text rather than a title.
void translate_window(const TextTable& table, QWidget* window) {
  QString text;
  if (auto* b = qobject_cast<QAbstractButton*>(window)) {
    if (translated(table, b, b->text(), text)) b->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(window)) {
    if (translated(table, l, l->text(), text)) l->setText(text);
  } else if (auto* g = qobject_cast<QGroupBox*>(window)) {
    if (translated(table, g, g->title(), text)) g->setTitle(text);
  } else if (translated(table, window, window->windowTitle(), text)) {
    window->setWindowTitle(text);
  }
}

void translate_menu(const TextTable& table, QMenu* menu) {
  for (QAction* a : menu->actions()) translate_action(table, a);
}

void translate_menu(const TextTable& table, QMenuBar* bar) {
  for (QAction* a : bar->actions()) translate_action(table, a);
}

// The property is overwritten before the text is set, so every later translation pass starts from
// the new key.
void rekey_action(const TextTable& table, QAction* action, const char* key) {
  action->setProperty(kKeyProperty, QString::fromUtf8(key));
  action->setText(qtr(table, key));
}

void translate_dialog(const TextTable& table, QWidget* dialog) {
  translate_window(table, dialog);
  // findChildren searches recursively, so controls on tab pages and inside group boxes are reached
  // too. Widgets of any other type keep their contents.
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
        qobject_cast<QGroupBox*>(w)) {
      translate_window(table, w);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      translate_tabs(table, tabs);
    }
  }
}

}  // namespace orvel::texts
