#pragma once

// The controls of a window that a screen reader (and GUI automation over
// AT-SPI) cannot name: buttons, line edits, combo boxes and item views whose
// accessible name is empty. Header only: the widget tests link Qt, the
// other users of the support library do not.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace orvel::testing {

inline QStringList unnamed_controls(QWidget* w) {
  QStringList out;
  for (QWidget* child : w->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child) ||
                         qobject_cast<QComboBox*>(child) || qobject_cast<QAbstractItemView*>(child);
    // A combo box's own line edit is named by the box.
    if (!control || !child->isVisibleTo(w) || qobject_cast<QLineEdit*>(child->parent())) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(child);
    if (!a || a->text(QAccessible::Name).trimmed().isEmpty()) {
      out << QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ') +
                 child->objectName();
    }
  }
  return out;
}

}  // namespace orvel::testing
