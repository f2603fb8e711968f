#pragma once

// The picture file chooser with a live preview beside the file list: the
// picture scaled into a box, its width, height, colours and file size. It
// reads every format Qt's image readers know (BMP, PNG, JPEG, GIF, ...).
// Whether the preview is on is remembered for the run.

#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <functional>

class QCheckBox;
class QLabel;

namespace orvel::status {

class CPreviewArea final : public QFrame {
  Q_OBJECT

 public:
  explicit CPreviewArea(QWidget* parent = nullptr);
  void set_image(QImage image);
  const QImage& image() const { return image_; }
  // Where the picture is drawn, in the area's coordinates.
  QRect picture_rect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

class CPreviwDialog final : public QFileDialog {
  Q_OBJECT

 public:
  // `text` gives the text of a message key.
  using Translate = std::function<QString(const char* key)>;
  CPreviwDialog(const Translate& text, const QString& caption, const QString& directory,
                QWidget* parent = nullptr);
  ~CPreviwDialog() override;

  // The four lines: width, height, colours, size.
  QStringList lines() const;
  QCheckBox* preview_box() const { return preview_; }
  CPreviewArea* area() const { return area_; }
  // The selection changed to `path`: previewed when the box is checked.
  void show_preview_of(const QString& path);
  // The bits per pixel a picture had in its file, as the colour line
  // names them (16 millions for true colour, nothing for one with an
  // alpha channel).
  static int bits_per_pixel(const QImage& image);

 private:
  void clear_preview();
  void preview_toggled(bool on);

  QCheckBox* preview_;
  CPreviewArea* area_;
  QLabel* lines_[4];
  QString current_;
};

}  // namespace orvel::status
