// The export dialog on the offscreen platform over a session with its
// directories: the derived file name, Start without a choice, a written
// file and its message, a SYLK refusal, and the names a screen reader reads.

#include "exchange/ui/export_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "directories/phone_number.h"
#include "directories/speed_bin.h"
#include "support/unnamed_controls.h"
#include "texts/text_table.h"
#include "window_rig.h"

using namespace orvel;
using exchange::CDBExportDlg;

class ExportDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // The export command is enabled with nobody logged on.
  void derivesTheNameAndWritesTheFile() {
    status::testing::WindowRig rig;
    exchange::add_export_command(*rig.frame);
    rig.frame->update_commands();
    QVERIFY(rig.frame->action(shell::Command::kDbExport)->isEnabled());  // logged off
    directories::CPhoneNoSet numbers(rig.session->phone_numbers()->database());
    // A non-Latin-1-safe-free name plus a memo holding a semicolon, both exported below.
    QVERIFY(numbers.add({0, "Zoë", "030 1", "a;b"}));

    CDBExportDlg dialog(*rig.session);
    // Until a database is chosen, the file name stays "*.*" and Browse is disabled. The folder
    // defaults to the session's database folder, with backup and sorting both on.
    QCOMPARE(dialog.file_name()->text(), QStringLiteral("*.*"));
    QVERIFY(!dialog.browse_button()->isEnabled());
    QCOMPARE(dialog.folder_field()->text(), QString::fromStdString(rig.session->database_folder()));
    QVERIFY(dialog.backup_box()->isChecked());
    QVERIFY(dialog.sorting_box()->isChecked());
    QCOMPARE(orvel::testing::unnamed_controls(&dialog), QStringList{});

    // Start without a database refuses and tells the operator to choose one.
    QVERIFY(!dialog.start());
    const texts::TextTable table(rig.language);
    QCOMPARE(rig.notifier.boxes.back().text, table.tr("#:xp_select_db_target"));

    // Index 1 picks the phone numbers, giving "PhoneDB.*". Format index 0 is SYLK, which completes
    // the name as PhoneDB.slk and enables Browse.
    dialog.database_box()->setCurrentIndex(1);
    QCOMPARE(dialog.file_name()->text(), QStringLiteral("PhoneDB.*"));
    dialog.format_box()->setCurrentIndex(0);
    QCOMPARE(dialog.file_name()->text(), QStringLiteral("PhoneDB.slk"));
    QVERIFY(dialog.browse_button()->isEnabled());

    QTemporaryDir out;
    dialog.folder_field()->setText(out.path());
    QVERIFY(dialog.start());
    QVERIFY(rig.notifier.boxes.back().text.find(table.tr("#:xp_db_export_finished")) == 0);
    QFile written(out.filePath(QStringLiteral("PhoneDB.slk")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("K\"Zo\xEB\""));

    // A character SYLK cannot hold: said, nothing changed.
    QVERIFY(numbers.add({0, "Ωmega", "1", ""}));
    // The refused export must also leave no PhoneDB.sl_ backup, so the earlier file stays as it
    // was.
    QVERIFY(!dialog.start());
    QVERIFY(rig.notifier.boxes.back().text.find("Ω") != std::string::npos);
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("PhoneDB.sl_"))));
    // Format index 1 is text, which keeps "Ωmega" as UTF-8 where SYLK could not.
    dialog.format_box()->setCurrentIndex(1);
    QVERIFY(dialog.start());
    QFile text(out.filePath(QStringLiteral("PhoneDB.txt")));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(text.readAll()).contains(QStringLiteral("Ωmega")));

    // A folder that cannot hold the file.
    dialog.folder_field()->setText(out.filePath(QStringLiteral("missing")));
    // A folder that does not exist makes Start fail with the cannot-create message.
    QVERIFY(!dialog.start());
    QVERIFY(rig.notifier.boxes.back().text.find(table.tr("#:xp_cannot_create_target_file")) == 0);
  }
};

QTEST_MAIN(ExportDialogTest)
#include "export_dialog_test.moc"
