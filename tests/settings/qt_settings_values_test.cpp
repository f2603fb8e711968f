// Fonts and window placements between the settings and real Qt widgets.

#include "settings/ui/qt_settings_values.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "platform/fake/memory_settings_store.h"

using namespace orvel::settings;

class QtSettingsValuesTest : public QObject {
  Q_OBJECT

 private slots:
  void font_round_trip() {
    FontRecord f;
    f.height = -17;
    f.weight = 700;
    f.italic = 1;
    f.face_name = "DejaVu Sans";
    const QFont q = to_qfont(f);
    QCOMPARE(q.pixelSize(), 17);
    QCOMPARE(q.weight(), QFont::Bold);
    QVERIFY(q.italic());
    const FontRecord back = from_qfont(q);
    QCOMPARE(back.height, -17);
    QCOMPARE(back.weight, 700);
    QCOMPARE(back.italic, 1);
    QCOMPARE(back.face_name, std::string("DejaVu Sans"));
  }

  void child_window_placement_round_trip_and_maximised_child_restored_normal() {
    orvel::platform::MemorySettingsStore store;
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* sub = area.addSubWindow(new QWidget);
    WidgetPlacement p(sub);  // made when the child is created
    sub->setGeometry(30, 40, 300, 200);
    sub->show();
    sub->showMaximized();
    QVERIFY(save_placement(store, "Queue Frame", p));
    QCOMPARE(store.read_int("Queue Frame", "showCmd").value(), int{kShowMaximized});

    // A child window is restored when it is created, before it shows (in an
    // area of its own here: an MDI area keeps maximising new children while
    // its active one is maximised).
    QMdiArea next;
    next.resize(800, 600);
    next.show();
    auto* other = next.addSubWindow(new QWidget);
    WidgetPlacement q(other);
    const RestoreResult r = restore_placement(store, "Queue Frame", q, false);
    QCOMPARE(r.outcome, RestoreResult::kApplied);
    QCOMPARE(r.show_cmd, int{kShowNormal});
    WidgetPlacement::show_with(other, r.show_cmd);
    QCOMPARE(other->geometry(), QRect(30, 40, 300, 200));
    QVERIFY(!other->isMaximized());
  }

  void empty_rectangle_is_refused() {
    QWidget w;
    WidgetPlacement p(&w);
    WindowPlacement wp;
    wp.normal_position = Rect{50, 50, 50, 90};
    QVERIFY(!p.apply_placement(wp));
  }
};

QTEST_MAIN(QtSettingsValuesTest)
#include "qt_settings_values_test.moc"
