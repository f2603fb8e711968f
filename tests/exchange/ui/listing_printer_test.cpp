// The graphic print of listings to PDF files, read back with pdftotext:
// exactly one page for one page's worth of lines, the page numbers, the
// listing's text; and one page rendered with pdftoppm for a look at the
// ruling and the shading (the PNG is left in the build folder).

#include "exchange/ui/listing_printer.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "exchange/print_layout.h"

using namespace orvel;
using exchange::ListingTable;

namespace {

QString pdf_text(const QString& pdf) {
  QProcess tool;
  tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  tool.waitForFinished(20000);
  return QString::fromUtf8(tool.readAllStandardOutput());
}

int pdf_pages(const QString& pdf) {
  QProcess tool;
  tool.start(QStringLiteral("pdfinfo"), {pdf});
  tool.waitForFinished(20000);
  for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n')) {
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  }
  return -1;
}

// The rows a page of an A4 PDF printer holds.
int rows_of_a4() {
  // The printer is set up as print_to sets up its own (high resolution, PDF output) but without a
  // file name, so the paint rectangle and font metrics here come from the same kind of device the
  // printed pages use.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  QFont font(QStringLiteral("Courier"));
  font.setStyleHint(QFont::Monospace);
  // The font's pixel size comes from font_height_for applied to the paint area's height, and its
  // metrics are measured on the printer rather than the screen, so the row count is in the
  // printer's pixels.
  font.setPixelSize(exchange::font_height_for(area.height()));
  const QFontMetrics m(font, &printer);
  return exchange::page_geometry(area.width(), area.height(), m.height(), m.leading(),
                                 m.averageCharWidth())
      .rows;
}

// Prints `listing` into the file `pdf` under the job name of `table` and returns print_listing's
// result; the error text is dropped. When `pages` is given, it collects each page number the
// callback reports, in order.
bool print_to(const QString& pdf, const std::string& listing, ListingTable table,
              QList<int>* pages = nullptr) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setDocName(QString::fromStdString(exchange::listing_job_name(table)));
  QString error;
  return exchange::print_listing(
      printer, listing, table,
      [pages](int page) {
        // The pointer is captured by value and may be null, so the check is needed for calls that
        // pass no list.
        if (pages) pages->append(page);
      },
      error);
}

}  // namespace

class ListingPrinterTest : public QObject {
  Q_OBJECT

 private slots:
  void onePagesWorthIsOnePageAndMoreIsTwo() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
      QSKIP("poppler-utils missing");
    }
    QTemporaryDir dir;
    const int rows = rows_of_a4();
    // Guards the arithmetic below: with fewer rows, rows - 7 lines would be too few or negative
    // for a meaningful page.
    QVERIFY(rows > 20);
    std::string listing;
    for (int i = 0; i < rows - 7; ++i) listing += " line " + std::to_string(i) + "\r\n";
    const QString one = dir.filePath(QStringLiteral("one.pdf"));
    QList<int> pages;
    QVERIFY(print_to(one, listing, ListingTable::kPhoneNumbers, &pages));
    QCOMPARE(pages, QList<int>{1});
    QCOMPARE(pdf_pages(one), 1);
    const QString text = pdf_text(one);
    QVERIFY(text.contains(QStringLiteral("line 0")));
    QVERIFY(text.contains(QStringLiteral("line %1").arg(rows - 8)));
    // A line holding nothing but "1" between whitespace: the page number printed on the page.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\n\\s+1\\s*\\n"))));

    const QString two = dir.filePath(QStringLiteral("two.pdf"));
    pages.clear();
    // One line more than the first listing, expected to spill onto a second page, so the callback
    // reports 1 and then 2.
    QVERIFY(print_to(two, listing + " the last\r\n", ListingTable::kPhoneNumbers, &pages));
    QCOMPARE(pages, (QList<int>{1, 2}));
    QCOMPARE(pdf_pages(two), 2);
    QVERIFY(pdf_text(two).contains(QStringLiteral("the last")));
  }

  void aStationListingWithItsRulingRenderedForALook() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
      QSKIP("poppler-utils missing");
    }
    // Two station rows, one with a non-ASCII first name, an apostrophe and a two-line field, one
    // mostly empty. The lambda turns each text key into its text by dropping the key's first two
    // characters.
    const std::string listing = exchange::station_listing(
        {{"3", "103", "DESK", "Zoë", "", "O'Neill", "030 1", "", "", "zoe@example.com", "", "", "",
          "", "line one\nline two"},
         {"4", "104", "LOBBY", "", "", "", "", "", "", "", "", "", "", "", ""}},
        [](std::string_view key) { return std::string(key.substr(2)); });
    // The path is relative, so the PDF, and the PNG after it, land in the working directory and
    // are kept after the test.
    const QString pdf = QStringLiteral("station_listing.pdf");
    QVERIFY(print_to(pdf, listing, ListingTable::kStations));
    const QString text = pdf_text(pdf);
    QVERIFY(text.contains(QStringLiteral("< Station Database >")));
    QVERIFY(text.contains(QStringLiteral("Zoë O'Neill")));
    QVERIFY(text.contains(QStringLiteral("line two")));
    // Renders only the first page (-singlefile) at 60 dpi into station_listing.png.
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"),
              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
               QStringLiteral("-singlefile"), pdf, QStringLiteral("station_listing")});
    QVERIFY(ppm.waitForFinished(20000));
    QVERIFY(QFile::exists(QStringLiteral("station_listing.png")));
  }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ListingPrinterTest)
#include "listing_printer_test.moc"
