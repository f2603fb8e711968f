#pragma once

#include <QAbstractButton>
#include <cstdint>

#include "status/lamp.h"

class QFont;
class QPainter;

namespace orvel::status {

// How one lamp button looks at the moment of painting.
struct LedFace {
  std::uint32_t style = 0;        // LedButton::kStyleLamp, kStyleOwnFrame
  std::uint8_t shown = kLampOff;  // the lamp colour shown now
  bool pressed = false;
  bool focused = false;
  bool enabled = true;
  bool deep = true;  // more than 12 bits per pixel
};

// Paints a lamp button into `r`: the grey face with its edge (flat while
// pressed, blue for the attendant's own button), the caption centred on one
// line beside the lamp, the lamp, and the focus dots. When `dirty` lies
// inside the lamp, only the lamp is painted (a blink step). Used by
// LedButton and by the status windows, which draw their buttons themselves.
void paint_led_face(QPainter& p, const QRect& r, const LedFace& face, const QString& caption,
                    const QFont& font, const QRect& dirty);
// The lamp's rectangle in a button of rectangle `r`.
QRect led_lamp_rect(const QRect& r);
QRect led_caption_rect(const QRect& r, std::uint32_t style, bool pressed);

// An owner-drawn push button with a lamp: the status windows' line buttons
// and the keyset's keys. The face is grey with a raised edge (a flat one
// while pressed, a blue one for the attendant's own button), the caption is
// centred on one line beside the lamp, and the lamp shows its colour and
// blinks by its pattern on the shared blink clocks. A blink step repaints
// the button only when the shown colour changes.
class LedButton : public QAbstractButton, private BlinkClient {
  Q_OBJECT

 public:
  static constexpr std::uint32_t kStyleLamp = 0x100;      // draw a lamp
  static constexpr std::uint32_t kStyleOwnFrame = 0x200;  // blue edge

  LedButton(BlinkClocks& clocks, std::uint32_t style, QWidget* parent = nullptr);
  ~LedButton() override;

  // Colours and pattern (15 and 16 by their rules); a new pattern restarts
  // the phase and the stepping. Repaints when the shown colour changed.
  void set_lamp(std::uint8_t on, std::uint8_t off, int pattern);
  void set_lamp(const LampLook& look) { set_lamp(look.on, look.off, look.pattern); }
  const Lamp& lamp() const { return lamp_; }

  std::uint32_t style_flags() const { return style_; }
  void set_style_flags(std::uint32_t style);

  // True when the screen the widget is on has more than 12 bits per pixel.
  static bool deep_screen(const QWidget* widget);

  // How many times the button painted itself (tests, benchmarks).
  int paint_count() const { return paint_count_; }
  // Where the lamp is drawn: 12 x 14 pixels centred 10 pixels from the left
  // edge at mid-height (drawn only with kStyleLamp).
  QRect lamp_rect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void blink_step() override;
  // The face less 3 pixels each side, less the lamp's 14 on the left;
  // 2 pixels right and down while pressed.
  QRect caption_rect() const;

  BlinkClocks& clocks_;
  std::uint32_t style_;
  Lamp lamp_;
  int paint_count_ = 0;
};

}  // namespace orvel::status
