/*
 * Builds a fixed-size dialog with three exclusive radio buttons for the language mode, preselected
 * from the mode it is given. chosen_mode() maps the checked button back to that mode's number.
 * Because the buttons share one QButtonGroup, at most one of them is checked at any time.
 */
#include "shell/ui/language_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "texts/text_table.h"

namespace orvel::shell {

CLanguageDialog::CLanguageDialog(int mode, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LanguageDialog"));
  setWindowTitle(QStringLiteral("Language Setting"));
  local_ = new QRadioButton(QStringLiteral("&Local"));
  local_->setObjectName(QStringLiteral("localButton"));
  english_ = new QRadioButton(QStringLiteral("&Poor English"));
  english_->setObjectName(QStringLiteral("englishButton"));
  symbol_ = new QRadioButton(QStringLiteral("&Symbol"));
  symbol_->setObjectName(QStringLiteral("symbolButton"));
  auto* group = new QButtonGroup(this);
  // QButtonGroup is exclusive by default, so checking one choice unchecks the others.
  for (QRadioButton* b : {local_, english_, symbol_}) group->addButton(b);
  switch (mode) {
    case texts::kModeLanguage2:
      local_->setChecked(true);
      break;
    case texts::kModeLanguage1:
      english_->setChecked(true);
      break;
    case texts::kModeSymbol:
      symbol_->setChecked(true);
      break;
    default:
      // Any value other than 0, 1 or 2 leaves every button unchecked.
      break;  // forced symbol mode: no choice made yet
  }
  auto* buttons = new QDialogButtonBox;
  auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setDefault(true);
  auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(local_);
  layout->addWidget(english_);
  layout->addWidget(symbol_);
  layout->addWidget(buttons);
  // Three choices and two buttons: the dialog is as large as they need and
  // neither grows nor maximises.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // CustomizeWindowHint makes the window manager use only the listed hints, so the dialog gets a
  // title bar, a system menu and a close button, without maximise, minimise or context-help
  // buttons.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) &
                 ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowContextHelpButtonHint));
}

int CLanguageDialog::chosen_mode() const {
  if (local_->isChecked()) return texts::kModeLanguage2;
  if (english_->isChecked()) return texts::kModeLanguage1;
  if (symbol_->isChecked()) return texts::kModeSymbol;
  // This is reached only when the dialog started with no preselection and the user checked
  // nothing.
  return -1;
}

}  // namespace orvel::shell
