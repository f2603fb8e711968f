// The import dialog on the offscreen platform over a session with its
// directories: Start without a choice, an import that replaces the open
// phone-number file (its window closed first, the file opened again), the
// report of the lines left out before the end, and a failure that leaves
// the directory usable.

#include "exchange/ui/import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "directories/phone_number.h"
#include "support/unnamed_controls.h"
#include "texts/text_table.h"
#include "window_rig.h"

using namespace orvel;
using exchange::CExcelImportDlg;

class ImportDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void importsIntoTheOpenDirectoryAndReports() {
    status::testing::WindowRig rig;
    exchange::add_import_command(*rig.frame);
    rig.frame->update_commands();
    QVERIFY(rig.frame->action(shell::Command::kExcelImport)->isEnabled());
    {
      directories::CPhoneNoSet numbers(rig.session->phone_numbers()->database());
      QVERIFY(numbers.add({0, "Old", "1", ""}));
    }
    // A window over the phone numbers: it closes for the import.
    QPointer<QMdiSubWindow> window = rig.frame->mdi_area()->addSubWindow(new QWidget);
    rig.frame->set_window(shell::kSlotPhoneNo, window);

    CExcelImportDlg dialog(*rig.frame);
    QCOMPARE(orvel::testing::unnamed_controls(&dialog), QStringList{});
    QVERIFY(dialog.backup_box()->isChecked());
    QVERIFY(!dialog.correction_box()->isChecked());
    QVERIFY(dialog.file_field()->text().endsWith(QStringLiteral("*.xls")));
    QVERIFY(!dialog.start());
    const texts::TextTable table(rig.language);
    QCOMPARE(rig.notifier.boxes.back().text, table.tr("#:xl_select_db_excel"));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("phones.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Name,PhoneNo,Memo\nZo\xC3\xAB,030,x\n,040,no name\nAnna,050,\n");
    f.close();
    dialog.database_box()->setCurrentIndex(1);
    dialog.version_box()->setCurrentIndex(CExcelImportDlg::kCsv);
    dialog.file_field()->setText(csv);
    const std::size_t boxes = rig.notifier.boxes.size();
    QVERIFY(dialog.start());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);

    QCOMPARE(rig.notifier.boxes.size(), boxes + 2);
    QCOMPARE(rig.notifier.boxes[boxes].text, table.tr("#:xl_list_of_discarded_excel_line") +
                                                 "\n\n" + table.tr("#:xl_line_number") + " : 2");
    QCOMPARE(rig.notifier.boxes[boxes + 1].text, table.tr("#:xl_excel_import_finished"));
    // The session's file is the new one.
    directories::CPhoneNoSet numbers(rig.session->phone_numbers()->database());
    QVERIFY(numbers.open_all({{"Name", false}}));
    QCOMPARE(int(numbers.record_count()), 2);
    QCOMPARE(QString::fromStdString(numbers.record().name), QStringLiteral("Anna"));
    QVERIFY(QFile::exists(QString::fromStdString(rig.session->database_folder()) +
                          QStringLiteral("/PhoneDB.bak")));

    // A workbook without the field names: said, the directory still open.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Name,Number\nA,1\n");
    f.close();
    QVERIFY(!dialog.start());
    QVERIFY(rig.notifier.boxes.back().text.find(table.tr("#:xl_field_name_not_exist_or_wrong")) ==
            0);
    QVERIFY(rig.notifier.boxes.back().text.find("PhoneNo") != std::string::npos);
    QVERIFY(rig.session->phone_numbers());
    directories::CPhoneNoSet again(rig.session->phone_numbers()->database());
    QVERIFY(again.open_all({}));
    QCOMPARE(int(again.record_count()), 2);

    // The speed bins' file is opened again after its import too.
    dialog.database_box()->setCurrentIndex(0);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("SpdNo,Name,Number,COType,CONo,Memo\n250,TAXI,030,Line,2,\n");
    f.close();
    const std::size_t before_speed = rig.notifier.boxes.size();
    QVERIFY(dialog.start());
    QVERIFY(rig.session->phone_book().file());
    // Every row valid: only the end is told.
    QCOMPARE(rig.notifier.boxes.size(), before_speed + 1);
    QCOMPARE(rig.notifier.boxes.back().text, table.tr("#:xl_excel_import_finished"));
    QStringList filters = CExcelImportDlg::name_filters([](const char* k) { return QString(k); });
    QVERIFY(filters.first().contains(QStringLiteral("*.xls")));
    QVERIFY(filters.first().contains(QStringLiteral("*.csv")));
  }
};

QTEST_MAIN(ImportDialogTest)
#include "import_dialog_test.moc"
