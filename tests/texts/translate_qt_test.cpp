// Translation of real Qt menus, dialogs and the main window.

#include "texts/ui/translate_qt.h"

#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"

using namespace orvel;
using namespace orvel::texts;

// QtTest runs each private slot as a test, and initTestCase runs once before all of them, so every
// test shares the language file and the Language object.
class TranslateQtTest : public QObject {
  Q_OBJECT

 private:
  // Holds the language file and is removed together with it when the test object is destroyed.
  QTemporaryDir dir_;
  platform::RecordingNotifier notifier_;
  platform::FakeUiPoster poster_;
  std::unique_ptr<Language> language_;

 private slots:
  void initTestCase() {
    // Binary mode writes the bytes unchanged; the German text here is already UTF-8.
    std::ofstream(dir_.filePath("ORVELLLS.TXT").toStdString(), std::ios::binary)
        << "LLS\n"
           "#:file_MENU(&F) \"&File\" \"&Datei\"\n"
           "#:exit_MENU(&X) \"E&xit\" \"&Beenden\"\n"
           "#:view_MENU(&V) \"&View\" \"&Ansicht\"\n"
           "#:view_toolbar_MENU(&T) \"&Toolbar\" \"&Symbolleiste\"\n"
           "#:ok_btn \"OK\" \"OK\"\n"
           "#:cancel_btn \"Cancel\" \"Abbrechen\"\n"
           "#:portDlg_title \"Port settings\" \"Anschlusseinstellungen\"\n"
           "#:port_label \"Port:\" \"Anschluss:\"\n"
           "#:main_window_WINTITLE \"Orvel for ZEX\" \"Orvel f\xC3\xBCr ZEX\"\n";
    // The system place does not exist, so only the file in the temporary directory can be found.
    language_ =
        std::make_unique<Language>(Language::Places{dir_.path().toStdString(), "/nonexistent"});
  }

  void menus_translate_recursively_and_again_after_a_language_change() {
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("#:file_MENU(&F)"));
    QAction* exit = file->addAction(QStringLiteral("#:exit_MENU(&X)"));
    file->addSeparator();
    QMenu* view = file->addMenu(QStringLiteral("#:view_MENU(&V)"));
    QAction* toolbar = view->addAction(QStringLiteral("#:view_toolbar_MENU(&T)"));
    // This key is not in the file, so the action keeps its key as its text.
    QAction* unknown = view->addAction(QStringLiteral("#:no_text_MENU(&N)"));

    language_->set_mode(kModeLanguage1);
    // A fresh TextTable is made for each pass so that it uses the mode that was just set.
    translate_menu(TextTable(*language_), &bar);
    QCOMPARE(file->title(), QStringLiteral("&File"));
    QCOMPARE(exit->text(), QStringLiteral("E&xit"));
    QCOMPARE(view->title(), QStringLiteral("&View"));
    QCOMPARE(toolbar->text(), QStringLiteral("&Toolbar"));
    QCOMPARE(unknown->text(), QStringLiteral("#:no_text_MENU(&N)"));

    // The menus already show English text at this point, yet they still turn German, so the first
    // pass must not have lost the keys.
    language_->set_mode(kModeLanguage2);
    translate_menu(TextTable(*language_), &bar);
    QCOMPARE(file->title(), QStringLiteral("&Datei"));
    QCOMPARE(toolbar->text(), QStringLiteral("&Symbolleiste"));

    // Symbol mode brings the keys back as the shown text.
    language_->set_mode(kModeSymbol);
    translate_menu(TextTable(*language_), &bar);
    QCOMPARE(file->title(), QStringLiteral("#:file_MENU(&F)"));
    QCOMPARE(exit->text(), QStringLiteral("#:exit_MENU(&X)"));
  }

  void dialogs_translate_caption_and_labelled_controls_but_not_fields() {
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("#:portDlg_title"));
    auto* label = new QLabel(QStringLiteral("#:port_label"), &dlg);
    auto* ok = new QPushButton(QStringLiteral("#:ok_btn"), &dlg);
    auto* group = new QGroupBox(QStringLiteral("#:cancel_btn"), &dlg);
    // A line edit's text is the user's data, so it stays untranslated even though it equals a key.
    auto* edit = new QLineEdit(QStringLiteral("#:ok_btn"), &dlg);
    language_->set_mode(kModeLanguage2);
    translate_dialog(TextTable(*language_), &dlg);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Anschlusseinstellungen"));
    QCOMPARE(label->text(), QStringLiteral("Anschluss:"));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(group->title(), QStringLiteral("Abbrechen"));
    QCOMPARE(edit->text(), QStringLiteral("#:ok_btn"));
  }
};

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TranslateQtTest)
#include "translate_qt_test.moc"
