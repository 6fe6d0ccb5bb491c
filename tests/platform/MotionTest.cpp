#include "platform/ui/Motion.h"
#include "TestRegistry.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <QSignalSpy>
#include <QTest>

using namespace obre;

Q_DECLARE_METATYPE(obre::Motion)

// The timing rule every view's motion goes by, and a moving value turned back midway.
class MotionTest : public QObject {
    Q_OBJECT

private slots:
    void timing_data()
    {
        QTest::addColumn<Motion>("motion");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<QList<QPair<int, double>>>("points"); // elapsed ms → progress
        using P = QList<QPair<int, double>>;
        QTest::newRow("ease-in-out 0.15 s") << Motion::easeInOut(0.15) << 150
                                            << P{{0, 0.0}, {30, 0.08}, {75, 0.5}, {120, 0.92}, {150, 1.0}, {400, 1.0}};
        QTest::newRow("ease-in-out 0.2 s") << Motion::easeInOut(0.2) << 200 << P{{100, 0.5}, {200, 1.0}};
        QTest::newRow("ease-out 0.45 s: fast first") << Motion::easeOut(0.45) << 450
                                                     << P{{0, 0.0}, {225, 0.75}, {450, 1.0}};
        QTest::newRow("linear 1 s") << Motion::linear(1.0) << 1000 << P{{250, 0.25}, {500, 0.5}, {999, 0.999}};
        QTest::newRow("spring, response 0.5 s: settles, never overshoots")
            << Motion::spring(0.5) << 750 << P{{0, 0.0}, {250, 0.822}, {500, 0.987}, {750, 1.0}};
        QTest::newRow("no duration: at once") << Motion::easeInOut(0.0) << 0 << P{{0, 1.0}};
        QTest::newRow("spring 0.22 s, damping 0.7: past the target, then back")
            << Motion::spring(0.22, 0.7) << 300 << P{{0, 0.0}, {150, 1.046}, {300, 1.0}};
        QTest::newRow("spring 0.18 s, damping 0.6") << Motion::spring(0.18, 0.6) << 286 << P{{143, 1.061}, {286, 1.0}};
        QTest::newRow("spring 0.27 s, damping 0.88") << Motion::spring(0.27, 0.88) << 293 << P{{146, 0.909}, {293, 1.0}};
        QTest::newRow("spring 0.25 s, damping 0.825 (the panel toggles)")
            << Motion::spring(0.25, 0.825) << 289 << P{{144, 0.958}, {289, 1.0}};
        QTest::newRow("spring 0.3 s, damping 0.8") << Motion::spring(0.3, 0.8) << 358 << P{{179, 0.980}, {358, 1.0}};
    }
    void timing()
    {
        QFETCH(Motion, motion);
        QFETCH(int, durationMs);
        using P = QList<QPair<int, double>>;
        QFETCH(P, points);
        QCOMPARE(motion.durationMs, durationMs);
        for (const auto &[elapsed, progress] : points)
            QVERIFY2(std::abs(motion.progressAt(elapsed) - progress) < 0.011,
                     qPrintable(QStringLiteral("at %1 ms: %2").arg(elapsed).arg(motion.progressAt(elapsed))));
        // Without a spring's overshoot the way only goes forward, never past the target.
        if (motion.dampingPerMille < 1000)
            return;
        double last = 0;
        for (int ms = 0; ms <= durationMs; ms += 5) {
            const double p = motion.progressAt(ms);
            QVERIFY(p >= last - 1e-9 && p <= 1.0 + 1e-9);
            last = p;
        }
    }

    // The first look is taken at once; a later change moves, and a change back while it moves
    // starts from where it is (no jump) and ends at the new target.
    void valueFollowsItsTarget()
    {
        MotionValue value(Motion::easeInOut(2.0));
        value.setTarget(0.0);
        QCOMPARE(value.number(), 0.0);
        QVERIFY(!value.isMoving());
        value.setTarget(1.0);
        QVERIFY(value.isMoving());
        QTRY_VERIFY_WITH_TIMEOUT(value.number() > 0.05, 20000);
        const double midway = value.number();
        QVERIFY(midway < 1.0);
        value.setTarget(0.0);
        QVERIFY(std::abs(value.number() - midway) < 0.05);
        QTRY_COMPARE_WITH_TIMEOUT(value.number(), 0.0, 20000);
        QVERIFY(!value.isMoving());

        // Turned again after a change has ended, it never shows the new target first: a view
        // that acts on the value (removes what has faded out) would act too soon.
        QList<double> seen;
        const QMetaObject::Connection watch
            = connect(&value, &MotionValue::changed, this, [&] { seen << value.number(); });
        value.setTarget(1.0);
        QVERIFY2(seen.isEmpty() || seen.first() < 0.5, qPrintable(QString::number(seen.first())));
        QTRY_COMPARE_WITH_TIMEOUT(value.number(), 1.0, 20000);
        seen.clear();
        value.setTarget(0.0);
        QVERIFY2(seen.isEmpty() || seen.first() > 0.5, qPrintable(QString::number(seen.first())));
        disconnect(watch);

        MotionValue colour(Motion::easeInOut(0.01));
        colour.setTarget(QColor(0x34, 0x37, 0x3F));
        QSignalSpy changed(&colour, &MotionValue::changed);
        colour.setTarget(QColor(0x34, 0xC7, 0x59));
        QTRY_COMPARE_WITH_TIMEOUT(colour.color(), QColor(0x34, 0xC7, 0x59), 20000);
        QVERIFY(changed.size() >= 1);
        colour.jumpTo(QColor(Qt::red));
        QCOMPARE(colour.color(), QColor(Qt::red));
    }

    // An overlay fades in whole: its list (a scroll area whose rows are filled, under a card with
    // a shadow) shows at the fade's opacity midway, not only once the fade ends. Read from what
    // the window shows, not from a fresh rendering of it.
    void fadeInShowsTheListMidway()
    {
        QWidget window;
        window.resize(1000, 650);
        const auto fill = [](QWidget *widget, const QColor &color) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Window, color);
            widget->setPalette(palette);
            widget->setAutoFillBackground(true);
        };
        fill(&window, Qt::black);
        auto *overlay = new QWidget(&window);
        overlay->setGeometry(window.rect());
        auto *column = new QVBoxLayout(overlay);
        auto *card = new QWidget(overlay);
        card->setFixedWidth(620);
        fill(card, QColor(40, 40, 40));
        card->setGraphicsEffect(new QGraphicsDropShadowEffect(card));
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->addWidget(new QLineEdit(card));
        auto *scroll = new QScrollArea(card);
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(200);
        auto *list = new QWidget;
        fill(list, QColor(30, 30, 30));
        auto *rows = new QVBoxLayout(list);
        auto *row = new QLabel(QStringLiteral("A row"));
        fill(row, QColor(0, 200, 0));
        row->setFixedHeight(40);
        rows->addWidget(row);
        rows->addStretch(1);
        scroll->setWidget(list);
        cardColumn->addWidget(scroll);
        column->addWidget(card, 0, Qt::AlignHCenter);
        column->addStretch(1);
        overlay->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        overlay->show();
        overlay->raise();
        fadeIn(overlay, Motion::linear(0.2));
        auto *fade = overlay->findChild<QPropertyAnimation *>(QStringLiteral("motionFadeIn"));
        QVERIFY(fade);
        // Its first frames go to the screen as they would after the key, then it is held midway.
        QTest::qWait(50);
        fade->pause();
        fade->setCurrentTime(100);
        const QPoint at = row->mapTo(&window, QPoint(row->width() - 10, row->height() / 2));
        const auto shown = [&] { return window.screen()->grabWindow(window.winId()).toImage().pixelColor(at); };
        const QString shots = qEnvironmentVariable("OBRE_SHOTS_DIR");
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(shown().green() - 100) <= 8, qPrintable(shown().name()), 5000);
        if (!shots.isEmpty())
            window.screen()->grabWindow(window.winId()).save(shots + QStringLiteral("/fade-in-midway.png"));

        // The fade still ends whole and without its effect.
        fade->setCurrentTime(200);
        QTRY_VERIFY_WITH_TIMEOUT(!overlay->graphicsEffect(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QColor(0, 200, 0), 5000);
    }
};

OBRE_TEST(MotionTest)
#include "MotionTest.moc"
