/*
 * Builds the picture chooser: a toolkit file dialog for one existing file, with a side panel
 * holding a preview area, four text lines and a checkbox. Each change of the current file reaches
 * show_preview_of, which reads the picture, fills the lines from picture_lines and hands the image
 * to the area, which draws it into the rectangle fit_centred gives inside its contents. The
 * checkbox state lives in a file-level flag, so every dialog opened later in the run starts as the
 * last one was left; unchecking clears the panel, and checking again previews the last path seen.
 */
#include "status/ui/picture_chooser.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "status/picture_info.h"

namespace orvel::status {
namespace {

// The preview's state, kept for the run.
bool g_preview_checked = true;

QString qstr(const std::string& s) { return QString::fromStdString(s); }

// "Pictures (*.bmp *.gif *.jpg ...)" from what the image readers can read.
QString pictures_filter(const QString& title) {
  // The patterns come from the formats the image readers report at run time, so the filter follows
  // the installed plugins; the format "bmp", for example, gives "*.bmp".
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  }
  return title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

CPreviewArea::CPreviewArea(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Sunken | QFrame::StyledPanel);
  setMinimumSize(160, 160);
}

void CPreviewArea::set_image(QImage image) {
  image_ = std::move(image);
  update();
}

QRect CPreviewArea::picture_rect() const {
  const QRect box = contentsRect();
  // fit_centred works in the contents box's own coordinates, hence the offset by the box's
  // top-left corner.
  const FitRect r = fit_centred(image_.width(), image_.height(), box.width(), box.height());
  return {box.left() + r.x, box.top() + r.y, r.width, r.height};
}

void CPreviewArea::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  // A null image (no file, an unreadable one, or the preview off) leaves only the sunken frame
  // painted.
  if (image_.isNull()) return;
  QPainter p(this);
  // Smooth transform so that a picture scaled to the box is filtered instead of sampled pixel by
  // pixel.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(picture_rect(), image_);
}

CPreviwDialog::CPreviwDialog(const Translate& text, const QString& caption,
                             const QString& directory, QWidget* parent)
    : QFileDialog(parent, caption, directory) {
  setObjectName(QStringLiteral("pictureChooser"));
  // The panel needs the toolkit's own dialog.
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  setNameFilters({pictures_filter(text("#:pv_pictures")), QStringLiteral("Bitmaps (*.bmp)"),
                  text("#:pv_all_files") + QStringLiteral(" (*)")});

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("previewPanel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("Preview"), panel);
  column->addWidget(title);
  area_ = new CPreviewArea(panel);
  area_->setAccessibleName(QStringLiteral("Preview"));
  column->addWidget(area_, 1);
  for (QLabel*& line : lines_) {
    line = new QLabel(panel);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(line);
  }
  preview_ = new QCheckBox(text("#:pv_show_preview"), panel);
  preview_->setObjectName(QStringLiteral("previewBox"));
  preview_->setAccessibleName(preview_->text());
  preview_->setChecked(g_preview_checked);
  column->addWidget(preview_);
  // When the dialog's layout is a grid, the panel takes a new column to the right spanning every
  // existing row; otherwise it is appended to whatever layout there is.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
  } else {
    layout()->addWidget(panel);
  }
  connect(this, &QFileDialog::currentChanged, this, &CPreviwDialog::show_preview_of);
  connect(preview_, &QCheckBox::toggled, this, &CPreviwDialog::preview_toggled);
}

CPreviwDialog::~CPreviwDialog() = default;

QStringList CPreviwDialog::lines() const {
  QStringList out;
  for (const QLabel* line : lines_) out << line->text();
  return out;
}

int CPreviwDialog::bits_per_pixel(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    case QImage::Format_Indexed8:
      // Indexed pictures are counted by their palette: 2 colours or fewer give 1 bit, up to 16
      // give 4, more give 8; a 200-colour palette, for example, gives 8.
      return image.colorCount() <= 2 ? 1 : image.colorCount() <= 16 ? 4 : 8;
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
      return 8;
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
    case QImage::Format_RGB444:
    case QImage::Format_ARGB4444_Premultiplied:
      return 16;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
      // These formats hold 24 bits of colour whatever their storage width; any format not listed,
      // such as one with an alpha channel, falls back to depth(), e.g. 32.
      return 24;
    default:
      return image.depth();
  }
}

void CPreviwDialog::show_preview_of(const QString& path) {
  // The path is kept even while the preview is off, so that checking the box later previews it.
  current_ = path;
  if (!preview_->isChecked()) return;
  QImageReader reader(path);
  // An empty path is not read; a failed read also yields a null image, which clears the panel
  // rather than leaving the previous picture shown.
  const QImage image = path.isEmpty() ? QImage() : reader.read();
  if (image.isNull()) {
    clear_preview();
    return;
  }
  const PictureLines text = picture_lines(image.width(), image.height(), bits_per_pixel(image),
                                          static_cast<std::uintmax_t>(QFileInfo(path).size()));
  lines_[0]->setText(qstr(text.width));
  lines_[1]->setText(qstr(text.height));
  lines_[2]->setText(qstr(text.colours));
  lines_[3]->setText(qstr(text.size));
  area_->set_image(image);
}

void CPreviwDialog::clear_preview() {
  area_->set_image({});
  for (QLabel* line : lines_) line->clear();
}

void CPreviwDialog::preview_toggled(bool on) {
  // Stored first, so that the next dialog of the run opens with this state.
  g_preview_checked = on;
  if (on) {
    show_preview_of(current_);
  } else {
    clear_preview();
  }
}

}  // namespace orvel::status
