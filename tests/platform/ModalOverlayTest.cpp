// Escape over a form laid on the window closes the form, unless it closes something of its
// own first: a menu open over it, or what a field inside holds Escape for.
#include "TestRegistry.h"

#include "core/EscapeHold.h"
#include "platform/ui/DismissableModal.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// A field that counts the Escape presses that reach it.
class EscapeCounter : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

class ModalOverlayTest : public QObject {
    Q_OBJECT
private slots:
    // Escape closes the modal wherever it is pressed, also in another window of the program,
    // and no field sees that press; once the modal is gone, Escape reaches the fields again.
    void escapeFromAnyWindowClosesTheModalAndGoesNoFurther()
    {
        QWidget window;
        window.resize(800, 600);
        auto *behind = new EscapeCounter(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget other;
        auto *elsewhere = new EscapeCounter(&other);
        other.move(900, 0);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        QPointer<EscapeCounter> inside;
        const auto present = [&] {
            return QPointer<ModalOverlay>(ModalOverlay::present(&window, [&](std::function<void()>) {
                auto *form = new QWidget;
                inside = new EscapeCounter(form);
                return form;
            }));
        };
        QPointer<ModalOverlay> overlay = present();
        inside->setFocus();
        QTest::keyClick(inside, Qt::Key_Escape);
        QVERIFY(!overlay || !overlay->isVisible());
        QCOMPARE(inside ? inside->escapes : 0, 0);

        overlay = present();
        QVERIFY(overlay && overlay->isVisible());
        other.activateWindow();
        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_Escape);
        QVERIFY(!overlay || !overlay->isVisible());
        QCOMPARE(elsewhere->escapes, 0);
        QTRY_VERIFY(!overlay);

        QTest::keyClick(elsewhere, Qt::Key_Escape);
        QTest::keyClick(behind, Qt::Key_Escape);
        QCOMPARE(elsewhere->escapes, 1);
        QCOMPARE(behind->escapes, 1);
    }

    void escapeClosesTheFormUnlessSomethingInsideTakesIt()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QLineEdit> field;
        ModalOverlay::present(&window, [&](std::function<void()>) {
            auto *form = new QWidget;
            auto *layout = new QVBoxLayout(form);
            field = new QLineEdit(form);
            layout->addWidget(field);
            return form;
        });
        QPointer<ModalOverlay> overlay = window.findChild<ModalOverlay *>();
        QVERIFY(overlay);
        const auto shown = [&] { return overlay && overlay->isVisible(); };
        field->setFocus();
        QVERIFY(shown());

        EscapeHold::set(field, true);
        QTest::keyClick(field, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(shown());
        EscapeHold::set(field, false);

        QMenu menu(field);
        menu.addAction(QStringLiteral("Copy"));
        menu.popup(field->mapToGlobal(QPoint(4, 4)));
        QTRY_VERIFY(QApplication::activePopupWidget() == &menu);
        const auto closeMenu = qScopeGuard([&] { menu.close(); });
        QTest::keyClick(&menu, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(shown());
        QTRY_VERIFY(!menu.isVisible());

        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!shown());
    }

    // The form takes its own clicks and keys; a click on the dimmed area closes it, and so does
    // the exit command (Ctrl+Shift+.), but only while the focus is inside the modal.
    void clicksOutsideAndTheExitCommandClose()
    {
        QWidget window;
        window.resize(800, 600);
        auto *elsewhere = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QLineEdit> field;
        const auto present = [&] {
            return QPointer<ModalOverlay>(ModalOverlay::present(&window, [&](std::function<void()>) {
                auto *form = new QWidget;
                auto *layout = new QVBoxLayout(form);
                field = new QLineEdit(form);
                layout->addWidget(field);
                return form;
            }));
        };
        QPointer<ModalOverlay> overlay = present();
        QVERIFY(overlay);
        QWidget *form = field->parentWidget();
        QTest::mouseClick(overlay, Qt::LeftButton, {}, form->geometry().center());
        QTest::keyClicks(field, u"db-1"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(field->text(), u"db-1"_s);

        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_Greater, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QVERIFY(overlay && overlay->isVisible());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Greater, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!overlay->isVisible());
        QTRY_VERIFY(!overlay);

        overlay = present();
        QVERIFY(overlay);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_VERIFY(!overlay || !overlay->isVisible());
    }

    // The form lies centred at its own size, a fixed-size form unshrunk.
    void formKeepsItsOwnSize()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QWidget> form;
        ModalOverlay::present(&window, [&](std::function<void()>) {
            form = new QWidget;
            form->setFixedSize(560, 480);
            return form;
        });
        QVERIFY(form);
        QTRY_COMPARE(form->size(), QSize(560, 480));
        QCOMPARE(form->geometry().center(), window.rect().center());
    }
};

OBRE_TEST(ModalOverlayTest)
#include "ModalOverlayTest.moc"
