#include "TestRegistry.h"
#include "security/ui/FingerprintCardView.h"
#include "security/ui/HostTrustAlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace obre;

class HostTrustAlertPresenterTest : public QObject {
    Q_OBJECT

    // Presents the alert and, from inside its modal loop, presses the button with that title
    // (or closes the box when the title is empty).
    static int pressing(const HostTrustAlert &alert, const QString &title, QMessageBox **seen = nullptr)
    {
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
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
