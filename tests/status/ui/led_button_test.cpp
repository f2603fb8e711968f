// The lamp button: its pixels (face, edges, lamp, caption, focus) read back
// from grab(), and its repaints on a fake-clock blink clock.

#include "status/ui/led_button.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <memory>

#include "platform/fake/fake_clock.h"
#include "status/port_status.h"

using namespace orvel::status;
using orvel::platform::FakeClock;

namespace {

// Converts a shade from the status code into a QColor, so expected colours can be compared with
// pixels read from a grab.
QColor rgb(const Rgb& c) { return QColor(c.r, c.g, c.b); }
// The button face colour: every pixel that the button leaves unpainted is expected to read back as
// this value.
const QColor kFace(192, 192, 192);

// toRgb() puts the read colour into the same RGB spec as the expected QColor values, so that
// QCOMPARE between them does not fail on the colour spec alone.
QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y).toRgb(); }

// grab() renders the widget even while it is hidden; converting to RGB32 gives every later pixel
// read one format.
QImage grab(LedButton& b) { return b.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The bounding box of the pixels in `area` that are not the face colour.
QRect ink_box(const QImage& image, const QRect& area) {
  // Starts as a null rectangle, and uniting a null QRect with a pixel gives that pixel, so an area
  // with no ink returns an empty box that callers test with isEmpty().
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (pixel(image, x, y) != kFace) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Records the region of every paint.
class RegionButton : public LedButton {
 public:
  using LedButton::LedButton;
  // One entry per paintEvent, in the order the paints arrived.
  QList<QRegion> regions;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // Recorded before the base class paints, so a paint is counted even if the base paint returns
    // early.
    regions << event->region();
    LedButton::paintEvent(event);
  }
};

}  // namespace

class LedButtonTest : public QObject {
  Q_OBJECT

 private:
  // A button of the default size, shown and painted, on a fake clock.
  struct Rig {
    // The members are built in declaration order (clock, then clocks, then button) and destroyed
    // in reverse, so the button always goes before the BlinkClocks it uses, and that before the
    // clock.
    FakeClock clock;
    BlinkClocks clocks{clock};
    std::unique_ptr<LedButton> button;
    explicit Rig(std::uint32_t style) {
      button = std::make_unique<LedButton>(clocks, style);
      // Tests read pixels at fixed coordinates, which assume the 75 by 23 size hint.
      button->resize(button->sizeHint());
    }
    bool show() {
      button->show();
      // Returns false when the window never gets exposed; the tests check this with QVERIFY
      // instead of going on with a button that was never painted.
      if (!QTest::qWaitForWindowExposed(button.get())) return false;
      // Lets the paints queued by the exposure happen now, so later paint counts start from a
      // settled button.
      QCoreApplication::processEvents();
      return true;
    }
    // Advances `ms` in steps of `step`, letting each repaint happen.
    void run(int ms, int step) {
      // One advance and one event pass per step: run(4000, 500) gives 8 ticks of 500 ms, each
      // followed by its repaint.
      for (int t = 0; t < ms; t += step) {
        clock.advance(step);
        QCoreApplication::processEvents();
      }
    }
  };

 private slots:
  void size_hint_is_75_by_23() {
    Rig rig(LedButton::kStyleLamp);
    QCOMPARE(rig.button->sizeHint(), QSize(75, 23));
    QCOMPARE(rig.button->lamp_rect(), QRect(4, 4, 12, 14));  // 10 px in, mid-height
  }

  void lamp_shows_body_and_edges_of_the_shown_colour() {
    Rig rig(LedButton::kStyleLamp);
    LedButton& b = *rig.button;
    // The shades depend on the screen depth, so the expected colours are looked up with the same
    // depth the button uses.
    const bool deep = LedButton::deep_screen(&b);
    const QRect lamp = b.lamp_rect();
    const QPoint centre = lamp.center();
    for (int colour = 0; colour < kLampColourCount; ++colour) {
      const LampShades s = lamp_shades(colour, deep);
      // Pattern 1 shows the on colour, and so the first argument's shades.
      b.set_lamp(static_cast<std::uint8_t>(colour), kLampOff, 1);
      const QImage on = grab(b);
      QCOMPARE(pixel(on, centre.x(), centre.y()), rgb(s.body));
      // Highlight along the top and left edges, shadow along the bottom and right; the offsets 3
      // and 5 keep the probes away from the corners.
      QCOMPARE(pixel(on, lamp.left() + 3, lamp.top()), rgb(s.highlight));
      QCOMPARE(pixel(on, lamp.left(), lamp.top() + 5), rgb(s.highlight));
      QCOMPARE(pixel(on, lamp.left() + 3, lamp.bottom()), rgb(s.shadow));
      QCOMPARE(pixel(on, lamp.right(), lamp.top() + 5), rgb(s.shadow));
      // Nothing of the lamp outside its rectangle.
      QCOMPARE(pixel(on, lamp.right() + 1, centre.y()), kFace);
      QCOMPARE(pixel(on, lamp.left(), lamp.top() - 1), kFace);
    }
    // Pattern 0 shows the off colour.
    b.set_lamp(kLampRed, kLampGreen, 0);
    QCOMPARE(pixel(grab(b), centre.x(), centre.y()), rgb(lamp_shades(kLampGreen, deep).body));
  }

  void raised_edge_pressed_edge_and_blue_frame() {
    Rig rig(LedButton::kStyleLamp);
    LedButton& b = *rig.button;
    // r and d are the last column and row: 74 and 22 for the 75 by 23 size.
    const int r = b.width() - 1, d = b.height() - 1;

    QImage image = grab(b);
    // Raised: the outer line is white on top and left and black on bottom and right, and the inner
    // line is white on top and left and grey on bottom and right.
    QCOMPARE(pixel(image, 10, 0), QColor(255, 255, 255));  // outer top
    QCOMPARE(pixel(image, 0, 10), QColor(255, 255, 255));  // outer left
    QCOMPARE(pixel(image, 10, d), QColor(0, 0, 0));        // outer bottom
    QCOMPARE(pixel(image, r, 10), QColor(0, 0, 0));        // outer right
    QCOMPARE(pixel(image, 10, 1), QColor(255, 255, 255));  // inner top
    QCOMPARE(pixel(image, 1, 10), QColor(255, 255, 255));  // inner left
    QCOMPARE(pixel(image, 10, d - 1), QColor(128, 128, 128));
    QCOMPARE(pixel(image, r - 1, 10), QColor(128, 128, 128));
    QCOMPARE(pixel(image, 30, 2), kFace);
    QCOMPARE(pixel(image, r - 2, d - 2), kFace);

    // Pressed: one grey outer line all round, and the inner line takes the face colour.
    b.setDown(true);
    image = grab(b);
    QCOMPARE(pixel(image, 10, 0), QColor(128, 128, 128));
    QCOMPARE(pixel(image, 0, 10), QColor(128, 128, 128));
    QCOMPARE(pixel(image, 10, d), QColor(128, 128, 128));
    QCOMPARE(pixel(image, r, 10), QColor(128, 128, 128));
    QCOMPARE(pixel(image, 10, 1), kFace);  // flat: one grey line
    QCOMPARE(pixel(image, r - 1, 10), kFace);
    b.setDown(false);

    // With the own-frame flag, the edges come from the blue frame shades instead of white, black
    // and grey.
    b.set_style_flags(LedButton::kStyleLamp | LedButton::kStyleOwnFrame);
    const LampShades blue = own_button_frame(LedButton::deep_screen(&b));
    image = grab(b);
    QCOMPARE(pixel(image, 10, 0), rgb(blue.highlight));
    QCOMPARE(pixel(image, 0, 10), rgb(blue.highlight));
    QCOMPARE(pixel(image, 10, d), rgb(blue.shadow));
    QCOMPARE(pixel(image, r, 10), rgb(blue.shadow));
    QCOMPARE(pixel(image, 10, 1), rgb(blue.highlight));
    QCOMPARE(pixel(image, 10, d - 1), rgb(blue.body));
    QCOMPARE(pixel(image, r - 1, 10), rgb(blue.body));
    QCOMPARE(pixel(image, 30, 2), kFace);
  }

  void caption_is_centred_beside_the_lamp_and_moves_when_pressed() {
    Rig rig(LedButton::kStyleLamp);
    LedButton& b = *rig.button;
    b.setText("M");
    const QRect lamp = b.lamp_rect();
    // The caption's area: 3 px inside, 14 more on the left for the lamp.
    const QRect caption = b.rect().adjusted(3 + 14, 3, -3, -3);
    const QRect whole = b.rect().adjusted(2, 2, -2, -2);

    const QImage up = grab(b);
    // whole starts at x 2, so adding lamp.right() - 1, which is 14, starts the search at x 16, one
    // past the lamp's right edge at 15.
    const QRect ink = ink_box(up, whole.adjusted(lamp.right() - 1, 0, 0, 0));
    QVERIFY(!ink.isEmpty());
    QVERIFY(caption.contains(ink));
    // Centred (a pixel either way for the glyph's own bearings).
    QVERIFY(qAbs(ink.center().x() - caption.center().x()) <= 2);
    QVERIFY(qAbs(ink.center().y() - caption.center().y()) <= 2);

    b.setDown(true);
    const QImage down = grab(b);
    const QRect pressed = ink_box(down, whole.adjusted(lamp.right() - 1, 0, 0, 0));
    // Pressing shifts the whole caption 2 px right and 2 px down, with no change to its shape.
    QCOMPARE(pressed, ink.translated(2, 2));

    // Without the lamp bit, no lamp, and the caption centres on the face.
    b.setDown(false);
    // The lamp is set after the flags are cleared, to show that a lamp colour alone draws nothing
    // while the lamp bit is off.
    b.set_style_flags(0);
    b.set_lamp(kLampRed, kLampOff, 1);
    const QImage plain = grab(b);
    QVERIFY(ink_box(plain, lamp).isEmpty());
    const QRect face = b.rect().adjusted(3, 3, -3, -3);
    const QRect centred = ink_box(plain, whole);
    QVERIFY(face.contains(centred));
    QVERIFY(qAbs(centred.center().x() - face.center().x()) <= 2);
  }

  void caption_stays_on_one_line_inside_its_area() {
    Rig rig(LedButton::kStyleLamp);
    LedButton& b = *rig.button;
    // Text too wide for the button and holding a newline; the ink must still stay inside the
    // one-line caption area.
    b.setText("A very long caption that cannot fit\nsecond line");
    const QImage image = grab(b);
    const QRect ink = ink_box(image, b.rect().adjusted(2, 2, -2, -2).adjusted(14, 0, 0, 0));
    QVERIFY(!ink.isEmpty());
    QVERIFY(b.rect().adjusted(3 + 14, 3, -3, -3).contains(ink));
  }

  void focus_rectangle_is_dotted_3_and_4_pixels_inside() {
    Rig rig(LedButton::kStyleLamp);
    LedButton& b = *rig.button;
    QVERIFY(rig.show());
    b.activateWindow();
    b.setFocus();
    // Some platforms never give the window focus, so the test skips instead of failing there.
    if (!QTest::qWaitForWindowActive(&b) || !b.hasFocus()) QSKIP("no focus on this platform");
    const QImage image = grab(b);
    // For the 75 by 23 size these are 70 and 18, 4 px in from the right and bottom edges.
    const int right = b.width() - 5, bottom = b.height() - 5;
    const QColor black(0, 0, 0);
    // The dots fall on pixels where x + y is even: (3, 3) adds to 6 and is black, (4, 3) adds to 7
    // and is face.
    QCOMPARE(pixel(image, 3, 3), black);
    QCOMPARE(pixel(image, 4, 3), kFace);
    QCOMPARE(pixel(image, 5, 3), black);
    QCOMPARE(pixel(image, 3, 5), black);
    QCOMPARE(pixel(image, 3, 4), kFace);  // ((3 + 4) odd)
    QCOMPARE(pixel(image, right, bottom), black);
    QCOMPARE(pixel(image, right - 1, bottom), kFace);
    QCOMPARE(pixel(image, right - 2, bottom), black);
    // 41 + 18 is 59, which is odd, so this probe expects the face colour.
    QCOMPARE(pixel(image, 41, bottom), (41 + bottom) % 2 == 0 ? black : kFace);
    // Nothing beyond: 4 inside right and bottom.
    for (int x = right + 1; x < b.width() - 2; ++x) QCOMPARE(pixel(image, x, 10), kFace);
    for (int y = bottom + 1; y < b.height() - 2; ++y) QCOMPARE(pixel(image, 30, y), kFace);

    b.clearFocus();
    QCOMPARE(pixel(grab(b), 3, 3), kFace);
  }

  void blinking_repaints_only_at_colour_changes() {
    Rig rig(LedButton::kStyleLamp);
    LedButton& b = *rig.button;
    b.setText("201");
    QVERIFY(rig.show());

    // Pattern 3 (500 ms, 0xAAAAAAAA): every step changes the colour.
    b.set_lamp(kLampBlue, kLampOff, 3);
    // Setting a blinking pattern starts that pattern's clock.
    QCOMPARE(rig.clocks.running_clocks(), 1);
    // Flushes the repaint caused by set_lamp, so it is left out of the count.
    QCoreApplication::processEvents();
    int before = b.paint_count();
    rig.run(4000, 500);
    // 4000 / 500 gives 8 ticks, and each tick flips the colour, so 8 paints.
    QCOMPARE(b.paint_count() - before, 8);

    // Pattern 11 (250 ms, 0xA800A800): 32 steps in 8 s, 12 colour changes.
    b.set_lamp(kLampRed, kLampOff, 11);
    QCoreApplication::processEvents();
    // A standalone Lamp with the same colours and pattern predicts the changes: step() returns
    // true when the shown colour changes.
    Lamp model;
    model.set(kLampRed, kLampOff, 11);
    int changes = 0;
    // 8000 / 250 gives 32 ticks, matching the 32 steps of the model.
    for (int i = 0; i < 32; ++i) changes += model.step() ? 1 : 0;
    QCOMPARE(changes, 12);
    before = b.paint_count();
    rig.run(8000, 250);
    QCOMPARE(b.paint_count() - before, changes);
    // After the same number of steps, the button's lamp and the model must be in the same phase.
    QCOMPARE(b.lamp().phase(), model.phase());
  }

  void blink_step_repaints_the_lamp_rectangle_alone() {
    FakeClock clock;
    BlinkClocks clocks(clock);
    RegionButton b(clocks, LedButton::kStyleLamp);
    b.resize(b.sizeHint());
    b.setText("201");
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    b.set_lamp(kLampRed, kLampOff, 3);
    QCoreApplication::processEvents();
    // Drops the regions from the exposure and from set_lamp, so only the tick's paint is left.
    b.regions.clear();
    clock.advance(500);
    QCoreApplication::processEvents();
    QCOMPARE(b.regions.size(), 1);
    // The tick repaints the lamp rectangle only, not the caption or the edges.
    QCOMPARE(b.regions.first(), QRegion(b.lamp_rect()));
    // And what it painted is the lamp's new colour.
    const QPoint c = b.lamp_rect().center();
    // After one 500 ms step of pattern 3, the lamp shows the off colour.
    QCOMPARE(pixel(grab(b), c.x(), c.y()),
             rgb(lamp_shades(kLampOff, LedButton::deep_screen(&b)).body));
  }

  void steady_lamp_never_repaints_on_ticks() {
    Rig rig(LedButton::kStyleLamp);
    LedButton& b = *rig.button;
    // Another button keeps the 500 ms clock running.
    LedButton blinker(rig.clocks, LedButton::kStyleLamp);
    blinker.set_lamp(kLampBlue, kLampOff, 3);
    QVERIFY(rig.show());
    b.set_lamp(kLampGreen, kLampOff, 1);
    QCoreApplication::processEvents();
    const int before = b.paint_count();
    // 16 steps of 250 ms let the 500 ms clock tick 8 times, and none of those ticks may repaint
    // the steady button.
    rig.run(4000, 250);
    QCOMPARE(b.paint_count(), before);
    QCOMPARE(rig.clocks.running_clocks(), 1);

    // Same colours, other pattern (15 keeps it): nothing to repaint either.
    b.set_lamp(kLampGreen, kLampOff, kPatternKeep);
    QCoreApplication::processEvents();
    QCOMPARE(b.paint_count(), before);
  }

  void pattern_change_moves_the_button_between_clocks() {
    Rig rig(LedButton::kStyleLamp);
    LedButton& b = *rig.button;
    b.set_lamp(*lamp_for_state(kStHold));  // 250 ms
    QCOMPARE(rig.clocks.running_clocks(), 1);
    b.set_lamp(*lamp_for_state(kStTrkHoldAtdRecall));  // 125 ms
    // Still one, not two: moving to the faster clock releases the 250 ms one.
    QCOMPARE(rig.clocks.running_clocks(), 1);
    rig.run(1000, 125);
    // 1000 / 125 gives 8 steps, and the expected phase is the top bit shifted right once per step.
    QCOMPARE(b.lamp().phase(), 0x80000000u >> 8);
    b.set_lamp(*lamp_for_state(kStExtIdle));  // steady
    // A steady lamp needs no clock, so none is left running.
    QCOMPARE(rig.clocks.running_clocks(), 0);
  }

  void destroying_a_blinking_button_leaves_the_clock_clean() {
    Rig rig(LedButton::kStyleLamp);
    rig.button->set_lamp(kLampBlue, kLampGreen, 3);
    LedButton other(rig.clocks, LedButton::kStyleLamp);
    other.set_lamp(kLampRed, kLampOff, 10);
    // Patterns 3 and 10 run on different clocks, so two are running.
    QCOMPARE(rig.clocks.running_clocks(), 2);
    rig.run(1000, 250);
    // Destroying the button must take it off its clock; otherwise the count below would stay at 2.
    rig.button.reset();
    QCOMPARE(rig.clocks.running_clocks(), 1);
    rig.run(1000, 250);  // the 500 ms clock steps no dead button
    // The surviving button keeps stepping across the reset, reaching the same shifted phase as in
    // the test above.
    QCOMPARE(other.lamp().phase(), 0x80000000u >> 8);
  }
};

QTEST_MAIN(LedButtonTest)
#include "led_button_test.moc"
