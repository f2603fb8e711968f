/*
 * Builds the paging dialog. Each entry of paging_buttons() gets a button: picture buttons go in a
 * top row with painted icons, the others in a second row. Below them is a list of the console's
 * paging zones. A click, or a zone chosen, calls page(), which starts paging once through the
 * session's builder and accepts the dialog. The pictures and the zone icon are painted at run time
 * by drawing helpers that share one speaker shape. TipTimer replaces Qt's tool tips on the watched
 * controls, showing each after a fixed delay and keeping it while the mouse stays.
 */
#include "keyset/ui/paging_dialog.h"

#include <QBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include "keyset/mini_keyset.h"
#include "shell/ui/main_frame.h"
#include "texts/ui/translate_qt.h"

namespace orvel::keyset {
namespace {

// The picture helpers below draw in this 50×40 pixel space; the house and globe coordinates assume
// it.
constexpr QSize kPictureSize(50, 40);
constexpr int kZoneIconSize = 16;
constexpr int kPictureCount = 3;
// A tip stays while the mouse rests on its control.
constexpr int kTipStaysMs = 24 * 60 * 60 * 1000;

// A loudspeaker facing right: the driver at `left`, the cone opening to
// `mouth_x`, `height` high at its mouth, centred on `mid_y`.
void draw_speaker(QPainter& p, qreal left, qreal mid_y, qreal mouth_x, qreal height,
                  const QColor& colour) {
  // The driver takes 38% of the length and 40% of the mouth's height. For the pictures, (21 − 2) ×
  // 0.38 ≈ 7.2 wide and 30 × 0.4 = 12 high.
  const qreal driver_w = (mouth_x - left) * 0.38;
  const qreal driver_h = height * 0.4;
  QPainterPath speaker;
  speaker.addRect(QRectF(left, mid_y - driver_h / 2, driver_w, driver_h));
  QPolygonF cone;
  cone << QPointF(left + driver_w, mid_y - driver_h / 2) << QPointF(mouth_x, mid_y - height / 2)
       << QPointF(mouth_x, mid_y + height / 2) << QPointF(left + driver_w, mid_y + driver_h / 2);
  speaker.addPolygon(cone);
  speaker.closeSubpath();
  p.setPen(QPen(colour.darker(150), 1.0));
  p.setBrush(colour);
  // simplified() merges the rectangle and the cone into one outline, so no seam is stroked where
  // they meet.
  p.drawPath(speaker.simplified());
}

// Sound waves: arcs of the given radii round (x, y), opening to the right.
void draw_waves(QPainter& p, QPointF centre, std::initializer_list<qreal> radii,
                const QColor& colour, qreal width) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  for (qreal r : radii) {
    // drawArc takes angles in sixteenths of a degree. A start of −40° and a span of 80° cover 40°
    // either side of the rightward horizontal, around the speaker's mouth.
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
  }
}

// A house: paging inside the building.
void draw_house(QPainter& p, const QColor& colour) {
  p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPolygonF roof;
  // The house sits right of the speaker's mouth at x 21, spanning x 30 to 49. The door is filled,
  // the walls only stroked.
  roof << QPointF(30, 21) << QPointF(39.5, 11) << QPointF(49, 21);
  p.drawPolyline(roof);
  p.drawRect(QRectF(32.5, 20, 14, 14));
  p.setBrush(colour);
  p.drawRect(QRectF(37.5, 27, 4, 7));
}

// A globe: paging out of the building.
void draw_globe(QPainter& p, const QColor& colour) {
  p.setPen(QPen(colour, 1.8));
  p.setBrush(Qt::NoBrush);
  const QRectF globe(31.5, 11, 17, 17);
  p.drawEllipse(globe);
  p.drawEllipse(QRectF(36.5, 11, 7, 17));
  p.drawLine(QPointF(31.5, 19.5), QPointF(48.5, 19.5));
  p.drawLine(QPointF(40, 11), QPointF(40, 28));
}

// Shows its controls' tool tips after kTipDelayMs, at the first rest and
// again after another tip, and keeps them until the mouse leaves. Qt's own
// tips (later, and hidden after a while) are held back.
class TipTimer final : public QObject {
 public:
  explicit TipTimer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(CPagingDialog::kTipDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (current_) {
        // The tip is tied to the control's rect, so Qt hides it once the cursor leaves that rect.
        // kTipStaysMs only stops it expiring while the cursor rests.
        QToolTip::showText(QCursor::pos(), tips_.value(current_), current_, current_->rect(),
                           kTipStaysMs);
      }
    });
  }
  void watch(QWidget* w, const QString& tip) {
    tips_.insert(w, tip);
    w->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Enter:
        current_ = w;
        timer_.start();
        break;
      case QEvent::Leave:
        // Only a Leave from the current control cancels. A Leave from another control leaves the
        // pending or shown tip alone.
        if (current_ == w) {
          timer_.stop();
          current_ = nullptr;
          QToolTip::hideText();
        }
        break;
      // Swallowing the ToolTip event keeps Qt's own delayed tip from appearing. The timer shows
      // the text kept in tips_ instead.
      case QEvent::ToolTip:
        return true;
      default:
        break;
    }
    return false;
  }

 private:
  QTimer timer_;
  // A QPointer, so a control destroyed while hovered reads as null and the timeout shows nothing.
  QPointer<QWidget> current_;
  QHash<const QObject*, QString> tips_;
};

}  // namespace

QPixmap paging_picture(int index) {
  // There are only three pictures; any other index gives a null pixmap.
  if (index < 0 || index >= kPictureCount) return {};
  QPixmap pixmap(kPictureSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor speaker(70, 70, 80);
  // Every picture shares the same speaker. Only the waves and the sign beside them differ by
  // index.
  draw_speaker(p, 2, 20, 21, 30, speaker);
  switch (index) {
    case 0:  // everyone: waves all round the room
      draw_waves(p, {21, 20}, {7, 13, 19, 25}, QColor(0, 90, 200), 2.4);
      break;
    case 1:
      draw_waves(p, {21, 20}, {6}, QColor(0, 130, 60), 2.2);
      draw_house(p, QColor(0, 130, 60));
      break;
    default:
      draw_waves(p, {21, 20}, {6}, QColor(200, 110, 0), 2.2);
      draw_globe(p, QColor(200, 110, 0));
      break;
  }
  return pixmap;
}

QPixmap zone_pixmap() {
  QPixmap pixmap(kZoneIconSize, kZoneIconSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw_speaker(p, 0.5, 8, 8.5, 12, QColor(70, 70, 80));
  draw_waves(p, {8.5, 8}, {3.5, 6.5}, QColor(0, 90, 200), 1.4);
  return pixmap;
}

CPagingDialog::CPagingDialog(shell::Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("pagingDialog"));
  const texts::TextTable table(session_.language());
  setWindowTitle(texts::qtr(table, "#:Paging"));
  auto* tips = new TipTimer(this);

  auto* layout = new QVBoxLayout(this);
  auto* pictures = new QHBoxLayout;
  auto* zones_row = new QHBoxLayout;
  layout->addLayout(pictures);
  layout->addLayout(zones_row);
  // Counts only picture buttons, so the first three get pictures 0, 1 and 2. A fourth would get a
  // null pixmap from paging_picture.
  int picture = 0;
  for (const PagingButton& def : paging_buttons()) {
    const QString caption = texts::qtr(table, def.caption);
    QAbstractButton* b = nullptr;
    if (def.picture) {
      auto* tool = new QToolButton(this);
      tool->setIcon(QIcon(paging_picture(picture++)));
      tool->setIconSize(kPictureSize);
      tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      tool->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      tool->setText(caption);
      pictures->addWidget(tool);
      b = tool;
    } else {
      auto* push = new QPushButton(caption, this);
      push->setAutoDefault(false);
      zones_row->addWidget(push);
      b = push;
    }
    // The same text feeds TipTimer, because the ToolTip event itself is swallowed.
    b->setToolTip(QString::fromUtf8(def.tip));
    tips->watch(b, b->toolTip());
    // Every button pages its own feature with parameter 0; only zones pass a parameter.
    connect(b, &QAbstractButton::clicked, this,
            [this, feature = def.feature] { page(feature, 0); });
    buttons_.push_back(b);
  }

  zones_ = new QListWidget(this);
  zones_->setObjectName(QStringLiteral("zones"));
  zones_->setAccessibleName(texts::qtr(table, "#:paging_zone_list"));
  zones_->setToolTip(QString::fromUtf8(kZoneListTip));
  zones_->setIconSize(QSize(kZoneIconSize, kZoneIconSize));
  zones_->setSelectionMode(QAbstractItemView::SingleSelection);
  const QIcon icon(zone_pixmap());
  // Rows for zones 1 up to the console's count; the list stays empty when the count is zero or
  // less.
  for (int zone = 1; zone <= session_.console().paging_zones(); ++zone) {
    zones_->addItem(new QListWidgetItem(icon, QString::fromStdString(zone_caption(zone))));
  }
  // The rows and the space below them tell the same.
  tips->watch(zones_, zones_->toolTip());
  // Mouse events over the rows and the empty space reach the viewport, not the list, so both are
  // watched.
  tips->watch(zones_->viewport(), zones_->toolTip());
  connect(zones_, &QListWidget::itemSelectionChanged, this, &CPagingDialog::zone_chosen);
  layout->addWidget(zones_);
}

CPagingDialog::~CPagingDialog() = default;

void CPagingDialog::page(int feature, int parameter) {
  // Only the first call sends. A further click or selection change before the dialog closes does
  // nothing.
  if (started_) return;
  started_ = true;
  // A message that cannot be sent is dropped; the dialog closes all the same.
  start_paging(session_.builder(), feature, parameter);
  accept();
}

void CPagingDialog::zone_chosen() {
  // The signal also fires when the selection is cleared, which leaves no zone to page.
  const QList<QListWidgetItem*> chosen = zones_->selectedItems();
  if (chosen.isEmpty()) return;
  // Row index = zone - 1.
  page(kZoneFeature, zones_->row(chosen.front()));
}

void open_paging_dialog(shell::CMainFrame& frame) {
  // The dialog lives on the stack; exec() blocks until page() accepts it or the user closes it.
  CPagingDialog dialog(frame.session(), &frame);
  frame.register_dialog(&dialog);
  dialog.exec();
}

}  // namespace orvel::keyset
