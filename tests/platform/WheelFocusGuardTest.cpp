/*
 * Sends synthetic wheel events to controls while a WheelFocusGuard filters the application's
 * events, and checks whether the page or the control takes the notch. Inside a scroll area, the
 * page must move while the control lacks focus, and the control must change once it has it; a
 * combo box with no scroll area around it must react at once. The data rows carry factories rather
 * than widgets, so one test body builds a fresh control per row, and a shared helper reads its
 * value whatever its type.
 */
#include "platform/ui/WheelFocusGuard.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

using namespace obre;

// QTest stores data columns by meta type, so the factory type is declared as one to serve as a
// column.
Q_DECLARE_METATYPE(std::function<QWidget *()>)

namespace {

// Expects one of these three types: whatever is neither combo box nor spin box is read as a
// slider.
int guardedValue(QWidget *w)
{
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentIndex();
    if (auto *spin = qobject_cast<QSpinBox *>(w))
        return spin->value();
    return qobject_cast<QSlider *>(w)->value();
}

// A wheel notch down over the widget, delivered as the window system delivers it.
void wheelNotchDown(QWidget *w)
{
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    // Qt counts wheel angles in eighths of a degree: 120 is 15 degrees, one usual notch, and a
    // negative y turns towards the user.
    QWheelEvent event(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(w, &event); // sendEvent would make it non-spontaneous, which never propagates
}

} // namespace

class WheelFocusGuardTest : public QObject {
    Q_OBJECT
private slots:
    void theWheelScrollsThePageUntilTheControlHasFocus_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("make");
        QTest::newRow("combo box") << std::function<QWidget *()>([] {
            auto *combo = new QComboBox;
            combo->addItems({"90 days", "180 days", "1 year", "Forever"});
            return combo;
        });
        QTest::newRow("spin box") << std::function<QWidget *()>([] {
            auto *spin = new QSpinBox;
            spin->setRange(0, 100);
            spin->setValue(50);
            return spin;
        });
        QTest::newRow("slider") << std::function<QWidget *()>([] {
            auto *slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, 100);
            slider->setValue(50);
            return slider;
        });
    }
    void theWheelScrollsThePageUntilTheControlHasFocus()
    {
        QFETCH(std::function<QWidget *()>, make);
        WheelFocusGuard guard;
        // Qt drops a destroyed object from the filter list, so the guard stops filtering when the
        // test body ends and each row starts afresh.
        qApp->installEventFilter(&guard);

        QScrollArea area;
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        // The field holds the focus, as a page's first field may.
        auto *field = new QLineEdit;
        layout->addWidget(field);
        QWidget *control = make();
        layout->addWidget(control);
        // Makes the page far taller than the 200-pixel area, so the scroll bar has a range to move
        // in.
        layout->addSpacing(2000);
        area.setWidgetResizable(true);
        area.setWidget(page);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        field->setFocus();
        QVERIFY(area.verticalScrollBar()->maximum() > 0);
        // The start leaves room for a notch down: index 0 of four entries, or 50 in a range of 0
        // to 100.
        const int before = guardedValue(control);

        wheelNotchDown(control);
        QCOMPARE(guardedValue(control), before);
        QVERIFY(!control->hasFocus());
        QVERIFY(area.verticalScrollBar()->value() > 0);

        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        // The first notch has already moved the page, so the second is measured from here and not
        // from zero.
        const int scrolled = area.verticalScrollBar()->value();
        wheelNotchDown(control);
        QVERIFY(guardedValue(control) != before);
        QCOMPARE(area.verticalScrollBar()->value(), scrolled);
    }

    void aControlOutsideAScrollingPageKeepsTheWheel()
    {
        WheelFocusGuard guard;
        qApp->installEventFilter(&guard);
        QComboBox combo;
        combo.addItems({"one", "two"});
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        wheelNotchDown(&combo);
        QCOMPARE(combo.currentIndex(), 1);
    }
};

OBRE_TEST(WheelFocusGuardTest)
#include "WheelFocusGuardTest.moc"
