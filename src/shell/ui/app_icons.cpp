/*
 * Paints the console's own icons at run time instead of loading them. icon_of hands a paint
 * function to drawn() once for each size in kSizes, and drawn() scales a 100 x 100 canvas onto a
 * transparent pixmap of that size. The finished icon then goes through with_faded_disabled(),
 * which copies its normal, active and selected pixmaps and adds a disabled one made by faded().
 */
#include "shell/ui/app_icons.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvel::shell {
namespace {

// Each icon gets one pixmap for each of these eight sizes.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A pixmap of `size` x `size`, transparent, drawn by `paint` on a 100 x 100
// canvas.
template <typename Paint>
QPixmap drawn(int size, Paint paint) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The paint functions therefore work in 100-unit coordinates: at 16 pixels the factor is 0.16,
  // so the case's 88-unit width becomes about 14 pixels.
  p.scale(size / 100.0, size / 100.0);
  paint(p, size);
  return pixmap;
}

void paint_console(QPainter& p, int size) {
  // The case.
  p.setPen(QPen(QColor(0x1b, 0x2a, 0x3a), 4));
  p.setBrush(QColor(0x2e, 0x4a, 0x66));
  p.drawRoundedRect(QRectF(6, 10, 88, 80), 12, 12);
  // The display line.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xa8, 0xe0, 0x7a));
  p.drawRoundedRect(QRectF(16, 20, 68, 18), 4, 4);
  // The four dark segments on the display line are drawn only at 32 pixels and above.
  if (size >= 32) {
    p.setBrush(QColor(0x3c, 0x6a, 0x2a));
    for (int i = 0; i < 4; ++i) p.drawRect(QRectF(21 + i * 12, 26, 8, 6));
  }
  // Two rows of keys, one lamp lit in each.
  const QColor key(0xe8, 0xec, 0xf0);
  const QColor lit(0xf5, 0xa6, 0x23);
  // At 4 columns the pitch is 17 units and each key is 13 wide. At 3 columns it is about 22.7
  // units, with keys about 18.7 wide.
  const int columns = size >= 32 ? 4 : 3;
  const double pitch = 68.0 / columns;
  for (int row = 0; row < 2; ++row) {
    for (int c = 0; c < columns; ++c) {
      // The second key of the top row and the last key of the bottom row are lit, whatever the
      // column count.
      const bool on = (row == 0 && c == 1) || (row == 1 && c == columns - 1);
      p.setBrush(on ? lit : key);
      p.drawRoundedRect(QRectF(16 + c * pitch + 2, 48 + row * 20, pitch - 4, 14), 3, 3);
    }
  }
}

void paint_help(QPainter& p, int /*size*/) {
  p.setPen(QPen(QColor(0x1a, 0x4f, 0x8f), 4));
  p.setBrush(QColor(0x2f, 0x7d, 0xd1));
  p.drawEllipse(QRectF(6, 6, 88, 88));
  QFont font(QStringLiteral("Sans"));
  font.setBold(true);
  font.setPixelSize(66);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(6, 4, 88, 92), Qt::AlignCenter, QStringLiteral("?"));
}

template <typename Paint>
QIcon icon_of(Paint paint) {
  QIcon icon;
  for (const int size : kSizes) icon.addPixmap(drawn(size, paint));
  return with_faded_disabled(icon);
}

QPixmap faded(const QPixmap& pixmap) {
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(line[x]);
      // Lighter and at a third of the opacity: clearly not clickable on a
      // light or a dark bar.
      const int light = 128 + grey / 2;
      // For example, grey 200 at full opacity gives light 228 with alpha 85.
      line[x] = qRgba(light, light, light, qAlpha(line[x]) / 3);
    }
  }
  QPixmap out = QPixmap::fromImage(image);
  // The ratio is carried over so that the faded pixmap keeps the same logical size as the one it
  // came from.
  out.setDevicePixelRatio(pixmap.devicePixelRatio());
  return out;
}

}  // namespace

QIcon application_icon() { return icon_of(paint_console); }

QIcon help_icon() { return icon_of(paint_help); }

QIcon with_faded_disabled(const QIcon& icon) {
  QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
  // An icon that lists no sizes is still asked for pixmaps at three common sizes.
  if (sizes.isEmpty()) sizes = {QSize(16, 16), QSize(24, 24), QSize(32, 32)};
  QIcon out;
  for (const QSize& size : sizes) {
    const QPixmap normal = icon.pixmap(size, QIcon::Normal, QIcon::Off);
    // A size for which the icon gives no pixmap is left out of the result.
    if (normal.isNull()) continue;
    out.addPixmap(normal, QIcon::Normal, QIcon::Off);
    out.addPixmap(icon.pixmap(size, QIcon::Active, QIcon::Off), QIcon::Active, QIcon::Off);
    out.addPixmap(icon.pixmap(size, QIcon::Selected, QIcon::Off), QIcon::Selected, QIcon::Off);
    out.addPixmap(faded(normal), QIcon::Disabled, QIcon::Off);
  }
  return out;
}

}  // namespace orvel::shell
