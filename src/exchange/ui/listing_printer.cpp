/*
 * Prints a listing page by page through a QPainter on the given printer. A fixed-pitch font is
 * sized from the printable height, page_geometry() turns its metrics into rows, columns, pitch and
 * offset, and lay_out_pages() splits the listing into pages of text lines and rules. Each page is
 * drawn in three passes, the shaded bands, the text, then the rules and edges, and its number is
 * centred on the last row.
 */
#include "exchange/ui/listing_printer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "exchange/print_layout.h"

namespace orvel::exchange {

bool print_listing(QPrinter& printer, const std::string& listing, ListingTable table,
                   const std::function<void(int page)>& page_done, QString& error) {
  QPainter p;
  if (!p.begin(&printer)) {
    error = QStringLiteral("the printer cannot be used");
    return false;
  }
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  const int width = area.width(), height = area.height();
  QFont font(QStringLiteral("Courier"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  // The pixel size never falls below 1, whatever font_height_for() gives.
  font.setPixelSize(std::max(1, font_height_for(height)));
  p.setFont(font);
  const QFontMetrics metrics(font, &printer);
  const PageGeometry g =
      page_geometry(width, height, metrics.height(), metrics.leading(), metrics.averageCharWidth());
  const std::vector<Page> pages = lay_out_pages(listing, table, g.rows);

  // Line widths are given in units of a 300-dpi printer's dots.
  const double unit = std::max(1.0, printer.resolution() / 300.0);
  const double cw = g.char_width;
  const auto x_of = [&](double column) { return (g.first_column + column) * cw; };
  // With a character width of 10 and a first_column of 5, box_left is (5 + 0.75) * 10 = 57.5
  // pixels.
  const double box_left = x_of(0.75), box_right = x_of(79.25);
  const auto top = [&](int row) { return double(row) * g.line_pitch; };
  // With a line pitch of 20, row 3 spans 60 to 80; its lower half is 70 to 80, its upper half 60
  // to 70.
  const auto span = [&](int row, Rule::Part part) {
    const double t = top(row), m = t + g.line_pitch / 2.0, b = t + g.line_pitch;
    switch (part) {
      case Rule::Part::kLowerHalf:
        return std::pair(m, b);
      case Rule::Part::kUpperHalf:
        return std::pair(t, m);
      case Rule::Part::kWhole:
        break;
    }
    return std::pair(t, b);
  };

  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    // Only pages after the first need newPage(); a failure ends the painter before returning.
    if (i > 0 && !printer.newPage()) {
      error = QStringLiteral("page %1 could not be started").arg(page.number);
      p.end();
      return false;
    }
    // The grey band first, under the text and the rules.
    for (const Rule& r : page.rules) {
      if (r.kind != Rule::Kind::kShade) continue;
      const auto [y0, y1] = span(r.row, r.part);
      p.fillRect(QRectF(box_left, y0, box_right - box_left, y1 - y0), QColor(192, 192, 192));
    }
    p.setPen(Qt::black);
    for (const PageLine& line : page.lines) {
      p.drawText(QPointF(x_of(0), top(line.row) + metrics.ascent()),
                 QString::fromStdString(line.text));
    }
    for (const Rule& r : page.rules) {
      const double mid = top(r.row) + g.line_pitch / 2.0;
      switch (r.kind) {
        case Rule::Kind::kBoxRule:
          p.setPen(QPen(Qt::black, 4 * unit));
          p.drawLine(QPointF(box_left, mid), QPointF(box_right, mid));
          break;
        case Rule::Kind::kSectionRule:
          p.setPen(QPen(Qt::black, 3 * unit));
          p.drawLine(QPointF(box_left, mid), QPointF(box_right, mid));
          break;
        case Rule::Kind::kEdges: {
          const auto [y0, y1] = span(r.row, r.part);
          p.setPen(QPen(Qt::black, 4 * unit));
          p.drawLine(QPointF(box_left, y0), QPointF(box_left, y1));
          p.drawLine(QPointF(box_right, y0), QPointF(box_right, y1));
          break;
        }
        case Rule::Kind::kSeparator: {
          const auto [y0, y1] = span(r.row, r.part);
          // A separator stands in the middle of the cell of column r.column.
          const double x = x_of(r.column + 0.5);
          p.setPen(QPen(Qt::black, 2 * unit));
          p.drawLine(QPointF(x, y0), QPointF(x, y1));
          break;
        }
        case Rule::Kind::kShade:
          break;
      }
    }
    const QString number = QString::number(page.number);
    p.setPen(Qt::black);
    p.drawText(
        QPointF((g.columns / 2.0 - number.size() / 2.0) * cw, top(g.rows - 1) + metrics.ascent()),
        number);
    // The callback hears of a page only after its number is drawn.
    if (page_done) page_done(page.number);
  }
  // end() finishes the document, and a failure there is still reported.
  if (!p.end()) {
    error = QStringLiteral("the document could not be finished");
    return false;
  }
  return true;
}

}  // namespace orvel::exchange
