#include "status/ui/led_button.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <array>

namespace orvel::status {
namespace {

constexpr QColor kFace(192, 192, 192);
constexpr QColor kWhite(255, 255, 255);
constexpr QColor kBlack(0, 0, 0);
constexpr QColor kGrey(128, 128, 128);

constexpr int kLampWidth = 12;
constexpr int kLampHeight = 14;
constexpr int kLampCentreX = 10;
constexpr int kLampSpace = 14;    // taken from the caption's left side
constexpr int kCaptionInset = 3;  // on every side of the caption
constexpr int kPressedShift = 2;

QColor qcolor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

// A one-pixel ring of `r`: `light` along the top and left, `dark` along the
// bottom and right (the dark lines take the two far corners).
void draw_ring(QPainter& p, const QRect& r, const QColor& light, const QColor& dark) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), light);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), light);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
}

// Every second pixel of the outline of `r`, on a checkerboard so that the
// dots run on evenly round the corners.
void draw_dotted_ring(QPainter& p, const QRect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  QPolygon dots;
  auto dot = [&dots](int x, int y) {
    if (((x + y) & 1) == 0) dots << QPoint(x, y);
  };
  for (int x = r.left(); x <= r.right(); ++x) {
    dot(x, r.top());
    if (r.bottom() != r.top()) dot(x, r.bottom());
  }
  for (int y = r.top() + 1; y < r.bottom(); ++y) {
    dot(r.left(), y);
    if (r.right() != r.left()) dot(r.right(), y);
  }
  p.setPen(kBlack);
  p.drawPoints(dots);
}

}  // namespace

LedButton::LedButton(BlinkClocks& clocks, std::uint32_t style, QWidget* parent)
    : QAbstractButton(parent), clocks_(clocks), style_(style) {
  // paintEvent covers every pixel.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

LedButton::~LedButton() { clocks_.unsubscribe(this); }

void LedButton::set_lamp(std::uint8_t on, std::uint8_t off, int pattern) {
  const int before = lamp_.pattern();
  const bool changed = lamp_.set(on, off, pattern);
  // A new pattern starts over at phase bit 31: (re)join its clock.
  if (lamp_.pattern() != before) clocks_.subscribe(this, lamp_.step_ms());
  if (changed && (style_ & kStyleLamp)) update(lamp_rect());
}

void LedButton::set_style_flags(std::uint32_t style) {
  if (style == style_) return;
  style_ = style;
  update();
}

bool LedButton::deep_screen(const QWidget* widget) {
  const QScreen* screen = widget ? widget->screen() : nullptr;
  return screen ? screen->depth() > 12 : true;
}

QSize LedButton::sizeHint() const { return QSize(75, 23); }

QRect LedButton::lamp_rect() const { return led_lamp_rect(rect()); }

QRect LedButton::caption_rect() const { return led_caption_rect(rect(), style_, isDown()); }

void LedButton::blink_step() {
  if (lamp_.step() && (style_ & kStyleLamp)) update(lamp_rect());
}

void LedButton::paintEvent(QPaintEvent* event) {
  ++paint_count_;
  QPainter p(this);
  LedFace face;
  face.style = style_;
  face.shown = lamp_.shown();
  face.pressed = isDown();
  face.focused = hasFocus();
  face.enabled = isEnabled();
  face.deep = deep_screen(this);
  paint_led_face(p, rect(), face, text(), font(), event->rect());
}

QRect led_lamp_rect(const QRect& r) {
  return QRect(r.left() + kLampCentreX - kLampWidth / 2, r.top() + r.height() / 2 - kLampHeight / 2,
               kLampWidth, kLampHeight);
}

QRect led_caption_rect(const QRect& r, std::uint32_t style, bool pressed) {
  QRect c = r.adjusted(kCaptionInset, kCaptionInset, -kCaptionInset, -kCaptionInset);
  if (style & LedButton::kStyleLamp) c.setLeft(c.left() + kLampSpace);
  if (pressed) c.translate(kPressedShift, kPressedShift);
  return c;
}

// The lamp of one colour, drawn once: a blink step then copies 168 pixels
// instead of filling five rectangles.
const QImage& lamp_image(std::uint8_t shown, bool deep) {
  static const auto images = [] {
    std::array<QImage, 2 * kLampColourCount> all;
    for (int d = 0; d < 2; ++d) {
      for (int c = 0; c < kLampColourCount; ++c) {
        QImage image(kLampWidth, kLampHeight, QImage::Format_RGB32);
        QPainter p(&image);
        const LampShades shades = lamp_shades(c, d != 0);
        const QRect lamp(0, 0, kLampWidth, kLampHeight);
        p.fillRect(lamp, qcolor(shades.body));
        draw_ring(p, lamp, qcolor(shades.highlight), qcolor(shades.shadow));
        p.end();
        all[static_cast<std::size_t>(d * kLampColourCount + c)] = image;
      }
    }
    return all;
  }();
  const int c = shown < kLampColourCount ? static_cast<int>(shown) : static_cast<int>(kLampOff);
  return images[static_cast<std::size_t>((deep ? kLampColourCount : 0) + c)];
}

void paint_led_lamp(QPainter& p, const QRect& r, std::uint8_t shown, bool deep) {
  p.drawImage(led_lamp_rect(r).topLeft(), lamp_image(shown, deep));
}

void paint_led_face(QPainter& p, const QRect& r, const LedFace& face, const QString& caption,
                    const QFont& font, const QRect& dirty) {
  // A blink step repaints the lamp alone: nothing else to draw then.
  if ((face.style & LedButton::kStyleLamp) && led_lamp_rect(r).contains(dirty)) {
    paint_led_lamp(p, r, face.shown, face.deep);
    return;
  }
  p.fillRect(r, kFace);
  if (face.style & LedButton::kStyleOwnFrame) {
    // The raised edge in blue: its light, dark and middle shades stand for
    // white, black and grey.
    const LampShades blue = own_button_frame(face.deep);
    draw_ring(p, r, qcolor(blue.highlight), qcolor(blue.shadow));
    draw_ring(p, r.adjusted(1, 1, -1, -1), qcolor(blue.highlight), qcolor(blue.body));
  } else if (face.pressed) {
    draw_ring(p, r, kGrey, kGrey);
  } else {
    draw_ring(p, r, kWhite, kBlack);
    draw_ring(p, r.adjusted(1, 1, -1, -1), kWhite, kGrey);
  }

  const QRect text_rect = led_caption_rect(r, face.style, face.pressed);
  if (!caption.isEmpty() && dirty.intersects(text_rect)) {
    p.save();
    p.setFont(font);
    p.setPen(face.enabled ? kBlack : kGrey);
    p.setClipRect(text_rect.intersected(r), Qt::IntersectClip);
    // A caption too long for the face keeps its beginning, which names the
    // line, and ends in an ellipsis rather than losing both ends.
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(caption) > text_rect.width()) {
      p.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 metrics.elidedText(caption, Qt::ElideRight, text_rect.width()));
    } else {
      p.drawText(text_rect, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
    p.restore();
  }

  if (face.style & LedButton::kStyleLamp) paint_led_lamp(p, r, face.shown, face.deep);

  if (face.focused) {
    draw_dotted_ring(
        p, QRect(QPoint(r.left() + 3, r.top() + 3), QPoint(r.right() - 4, r.bottom() - 4)));
  }
}

}  // namespace orvel::status
