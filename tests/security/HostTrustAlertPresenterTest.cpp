#include "security/ui/HostTrustAlertPresenter.h"
#include "TestRegistry.h"
#include "security/ui/FingerprintCardView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace obre;

class HostTrustAlertPresenterTest : public QObject {
    Q_OBJECT

    // Presents the alert and, from inside its modal loop, presses the button with that title
    // (or closes the box when the title is empty).
    static int pressing(const HostTrustAlert &alert, const QString &title, QMessageBox **seen = nullptr,
                        const std::function<void(QMessageBox *)> &inspect = {})
    {
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            if (inspect)
                inspect(box);
            if (seen) {
                *seen = box;
                QVERIFY(box->findChild<FingerprintCardView *>() != nullptr || !alert.showsFingerprintCard);
            }
            if (title.isEmpty()) {
                box->reject();
                return;
            }
            for (QAbstractButton *button : box->buttons())
                if (button->text() == title)
                    button->click();
        });
        timer.start();
        HostTrustAlertPresenter presenter;
        return presenter.present(alert);
    }

private slots:
    void answersTheIndexOfThePressedButton()
    {
        const auto trust = HostTrustManager::trustAlert("db1", {{"ED25519", "SHA256:e", "l"}}, EnvironmentID::dev);
        QMessageBox *box = nullptr;
        QCOMPARE(pressing(trust, "Trust and Connect", &box), 0);
        QVERIFY(box);
        QCOMPARE(pressing(trust, "Cancel"), 1);
        QCOMPARE(pressing(trust, QString()), 1); // closed: the Cancel answer

        const auto risk = HostTrustManager::unverifiableAlert("db1", EnvironmentID::staging, false);
        QCOMPARE(pressing(risk, "Accept Risk — Connect Unverified"), 1);
        QCOMPARE(pressing(risk, QString()), 0);
    }

    // A host name is shown as typed, never read as markup.
    void hostNamesShowAsTyped()
    {
        const auto risk = HostTrustManager::unverifiableAlert("<b>db1</b>", EnvironmentID::dev, false);
        QStringList shown;
        pressing(risk, QString(), nullptr, [&](QMessageBox *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                shown << QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        });
        QVERIFY2(shown.join('\n').contains("\"<b>db1</b>"), qPrintable(shown.join('\n')));
    }

    void decisionsMapToSshOptions()
    {
        QCOMPARE(strictHostKeyChecking(HostTrustDecision::alreadyTrusted), std::optional<QString>("yes"));
        QCOMPARE(strictHostKeyChecking(HostTrustDecision::trustedAndPinned), std::optional<QString>("yes"));
        QCOMPARE(strictHostKeyChecking(HostTrustDecision::acceptedUnverified), std::optional<QString>("accept-new"));
        QCOMPARE(strictHostKeyChecking(HostTrustDecision::rejected), std::nullopt);
    }
};

OBRE_TEST(HostTrustAlertPresenterTest)
#include "HostTrustAlertPresenterTest.moc"
