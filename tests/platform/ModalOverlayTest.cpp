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

class ModalOverlayTest : public QObject {
    Q_OBJECT
private slots:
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
};

OBRE_TEST(ModalOverlayTest)
#include "ModalOverlayTest.moc"
