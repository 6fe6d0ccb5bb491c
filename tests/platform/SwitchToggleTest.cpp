#include "platform/ui/SwitchToggle.h"
#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace obre;

class SwitchToggleTest : public QObject {
    Q_OBJECT
private slots:
    // A click only asks; the switch then draws what its owner sets, whether the owner answers
    // while the click is handled or later, and stays as it was when the owner says no.
    void drawsWhatItsOwnerSets()
    {
        SwitchToggle toggle;
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        bool allow = true;
        connect(&toggle, &SwitchToggle::switched, &toggle, [&](bool on) {
            if (allow)
                toggle.setChecked(on);
        });
        QSignalSpy asked(&toggle, &SwitchToggle::switched);

        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toBool(), true);
        QVERIFY(toggle.isChecked());
        QCOMPARE(toggle.onMotion().number(), 1.0);

        allow = false;
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(asked.last().first().toBool(), false);
        QVERIFY(toggle.isChecked());
        QCOMPARE(toggle.onMotion().number(), 1.0);

        toggle.setChecked(false);
        QCOMPARE(toggle.onMotion().number(), 0.0);
    }
};

OBRE_TEST(SwitchToggleTest)
#include "SwitchToggleTest.moc"
