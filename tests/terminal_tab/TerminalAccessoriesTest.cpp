/*
 * Drives three terminal widgets offscreen or with synthetic mouse input and checks what a user
 * would see: a button tied to the scrollback position, a catcher for middle clicks on another
 * widget, and a placeholder view. The button and the view influence each other, since scrolling up
 * shows the button and clicking it scrolls back down. Each test builds its own widgets, so no
 * state passes between them.
 */
#include "terminal/ui/TerminalAccessories.h"
#include "TestRegistry.h"
#include "terminal/ui/PasswordAwareTerminalView.h"

#include <QDir>
#include <QMouseEvent>
#include <QTest>

using namespace obre;

namespace {

// Records the presses that get through to the widget itself, so a press swallowed by the catcher
// shows up as a missing entry.
class ClickTarget : public QWidget {
public:
    QList<Qt::MouseButton> pressed;

protected:
    void mousePressEvent(QMouseEvent *event) override { pressed << event->button(); }
};

} // namespace

class TerminalAccessoriesTest : public QObject {
    Q_OBJECT
private slots:
    void scrollToBottomShowsOnlyInTheScrollback()
    {
        PasswordAwareTerminalView view;
        view.resize(600, 300);
        auto *button = new TerminalScrollToBottomButton(view);
        view.show();
        // 200 lines are far more than 300 pixels can show, which leaves history above the screen
        // for the scroll below to move into.
        for (int i = 0; i < 200; ++i)
            view.feedText(QStringLiteral("line %1\r\n").arg(i));
        QTRY_VERIFY(view.scrollbackOffset() == 0);
        QVERIFY(!button->isVisible());
        // A negative count moves up into the history, which makes the offset positive.
        view.scrollLines(-20);
        QVERIFY(view.scrollbackOffset() > 0);
        QTRY_VERIFY(button->isVisible());
        QVERIFY(button->geometry().bottom() < view.height() && button->geometry().right() < view.width());
        const QString folder = qEnvironmentVariable("OBRE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            view.grab().save(QDir(folder).filePath("terminal-scrollback-button.png"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(view.scrollbackOffset(), 0);
        QTRY_VERIFY(!button->isVisible());
    }

    void middleClicksAreCaughtAndOtherButtonsPass()
    {
        ClickTarget target;
        target.resize(100, 30);
        int closes = 0;
        auto *catcher = new MiddleClickCatcher(&target);
        QTest::mouseClick(&target, Qt::MiddleButton); // no action yet: nothing happens
        catcher->setOnMiddleClick([&] { ++closes; });
        QTest::mousePress(&target, Qt::MiddleButton);
        QCOMPARE(closes, 0); // on release only
        QTest::mouseRelease(&target, Qt::MiddleButton);
        QCOMPARE(closes, 1);
        QTest::mouseClick(&target, Qt::LeftButton);
        QTest::mouseClick(&target, Qt::RightButton);
        QTest::mouseClick(&target, Qt::ExtraButton1);
        QCOMPARE(closes, 1);
        // The middle button was pressed twice and is absent here, so its presses are swallowed
        // even while no action is set.
        QCOMPARE(target.pressed, (QList<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton, Qt::ExtraButton1}));
    }

    void theAlternativeEngineShowsItsNote()
    {
        AlacTerminalView view;
        view.resize(640, 200);
        const QImage image = view.grab().toImage();
        QCOMPARE(image.pixelColor(3, 3).name(), QString("#0a0d12"));
        QVERIFY(AlacTerminalView::text().startsWith("Alacritty engine (Phase B) — stub view.\n\n"));
        const QString folder = qEnvironmentVariable("OBRE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath("alac-terminal-view.png"));
    }
};

OBRE_TEST(TerminalAccessoriesTest)
#include "TerminalAccessoriesTest.moc"
