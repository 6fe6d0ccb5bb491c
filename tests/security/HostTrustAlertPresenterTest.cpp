/*
 * Shows host trust alerts in a real message box and checks what the user sees and which answer
 * comes back. Presenting an alert blocks until its box closes, so the tests work from inside: a
 * timer started beforehand finds the open box and hands it to a callback, which reads it and then
 * ends it. What the callback collects goes into locals of the test and is compared after the call
 * returns. An answer is an index into the alert's button list, so the order of that list matters
 * as much as the titles.
 */
#include "security/ui/HostTrustAlertPresenter.h"
#include "TestRegistry.h"
#include "security/ui/FingerprintCardView.h"
#include "SaveShot.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

using namespace obre;

namespace {

// A style whose dialog button layout is the one of a given desktop.
class ButtonLayoutStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style it wraps, so nothing here has to delete it.
    explicit ButtonLayoutStyle(int layout)
        : QProxyStyle(QStyleFactory::create("Fusion"))
        , m_layout(layout)
    {
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The button box inside a message box orders its buttons by this hint; other hints go on
        // to Fusion.
        if (hint == SH_DialogButtonLayout)
            return m_layout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int m_layout;
};

} // namespace

class HostTrustAlertPresenterTest : public QObject {
    Q_OBJECT

    // Presents the alert and runs act on its box from inside the modal loop.
    static int presenting(const HostTrustAlert &alert, const std::function<void(QMessageBox *)> &act)
    {
        QTimer timer;
        timer.setInterval(20);
        // The box exists only once present() is running, hence the polling. Until a message box is
        // the active modal widget the cast gives null and the timer keeps ticking.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // Stopped before act runs: act may spin the event loop itself, for example with
                // qWait(), and a further tick would call it again for the same box.
                timer.stop();
                act(box);
            }
        });
        timer.start();
        HostTrustAlertPresenter presenter;
        return presenter.present(alert);
    }

    // Presses the button with that title (closes the box when the title is empty, presses
    // Escape for "<Escape>").
    static int pressing(const HostTrustAlert &alert, const QString &title, QMessageBox **seen = nullptr)
    {
        return presenting(alert, [&](QMessageBox *box) {
            if (seen) {
                *seen = box;
                QVERIFY(box->findChild<FingerprintCardView *>() != nullptr || !alert.showsFingerprintCard);
            }
            if (title.isEmpty()) {
                box->reject();
                return;
            }
            if (title == "<Escape>") {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            // The title has to equal the button's text exactly, since the click on that button is
            // what ends the modal loop.
            for (QPushButton *button : box->findChildren<QPushButton *>())
                if (button->text() == title)
                    button->click();
        });
    }

private slots:
    void answersTheIndexOfThePressedButton()
    {
        const auto trust = HostTrustManager::trustAlert("db1", {{"ED25519", "SHA256:e", "l"}}, EnvironmentID::dev);
        QMessageBox *box = nullptr;
        QCOMPARE(pressing(trust, "Trust and Connect", &box), 0);
        // A non-null pointer proves that the callback met an open box. It isn't followed here, as
        // the box has closed by now.
        QVERIFY(box);
        QCOMPARE(pressing(trust, "Cancel"), 1);
        QCOMPARE(pressing(trust, QString()), 1); // closed: the Cancel answer

        const auto risk = HostTrustManager::unverifiableAlert("db1", EnvironmentID::staging, false);
        // This alert lists Cancel before the risky choice, so accepting gives 1, while closing the
        // box or pressing Escape gives the 0 of Cancel.
        QCOMPARE(pressing(risk, "Accept Risk — Connect Unverified"), 1);
        QCOMPARE(pressing(risk, QString()), 0);
        QCOMPARE(pressing(risk, "<Escape>"), 0);
        QCOMPARE(pressing(HostTrustManager::unverifiableAlert("db1", EnvironmentID::prod, false), "<Escape>"), 0);
    }

    // The buttons keep the alert's order on every desktop's button layout; the first one is
    // the default, so Return answers it (for the STAGING risk alert: "Cancel").
    void buttonsKeepTheAlertsOrder_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("windows") << int(QDialogButtonBox::WinLayout);
        QTest::newRow("mac") << int(QDialogButtonBox::MacLayout);
        QTest::newRow("kde") << int(QDialogButtonBox::KdeLayout);
        QTest::newRow("gnome") << int(QDialogButtonBox::GnomeLayout);
    }

    void buttonsKeepTheAlertsOrder()
    {
        QFETCH(int, layout);
        // The name is kept rather than the style object: setStyle() takes ownership of the style
        // it gets and may delete the one it replaces, so a new one is made from the name.
        const QString styleName = QApplication::style()->name();
        QApplication::setStyle(new ButtonLayoutStyle(layout));
        // A failing comparison leaves the function at once; the guard still puts the style back,
        // so later tests don't inherit this layout.
        const auto restore = qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(styleName)); });

        // The position in this list matters: the last check picks index 4, the STAGING alert that
        // can be accepted, so further alerts belong at the end.
        const QList<HostTrustAlert> alerts{
            HostTrustManager::trustAlert("db1", {{"ED25519", "SHA256:e", "l"}}, EnvironmentID::dev),
            HostTrustManager::trustAlert("db1", {}, EnvironmentID::staging),
            HostTrustManager::trustAlert("db1", {}, EnvironmentID::prod),
            HostTrustManager::unverifiableAlert("db1", EnvironmentID::dev, true),
            HostTrustManager::unverifiableAlert("db1", EnvironmentID::staging, false),
            HostTrustManager::unverifiableAlert("db1", EnvironmentID::staging, true),
        };
        for (const HostTrustAlert &alert : alerts) {
            QStringList shownOrder;
            QString defaultTitle;
            const int answer = presenting(alert, [&](QMessageBox *box) {
                QList<QPushButton *> buttons;
                for (QPushButton *button : box->findChildren<QPushButton *>())
                    if (button->isVisible())
                        buttons << button;
                // findChildren() follows the object tree, not the screen. Sorting by the x
                // position within the box gives the order a user reads from left to right.
                std::sort(buttons.begin(), buttons.end(), [box](QPushButton *a, QPushButton *b) {
                    return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
                });
                for (QPushButton *button : buttons) {
                    shownOrder << button->text();
                    if (button->isDefault())
                        defaultTitle = button->text();
                }
                // Return shows which button really is the default, and it also closes the box,
                // which lets presenting() come back.
                QTest::keyClick(box, Qt::Key_Return);
            });
            QCOMPARE(answer, 0);
            QCOMPARE(shownOrder, alert.buttons);
            QCOMPARE(defaultTitle, alert.buttons.first());
        }
        QCOMPARE(alerts[4].buttons.first(), QString("Cancel"));
    }

    // A host name is shown as typed, never read as markup.
    void hostNamesShowAsTyped()
    {
        const auto risk = HostTrustManager::unverifiableAlert("<b>db1</b>", EnvironmentID::dev, false);
        QStringList shown;
        presenting(risk, [&](QMessageBox *box) {
            // label->text() would return the tags even if the label rendered them as bold. The
            // accessible name is the text after rendering: read as markup, the host would appear
            // as plain db1 and the check below would fail.
            for (QLabel *label : box->findChildren<QLabel *>())
                shown << QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
            box->reject();
        });
        QVERIFY2(shown.join('\n').contains("\"<b>db1</b>"), qPrintable(shown.join('\n')));
    }

    // In the alert itself the card's disclosure grows the box by 44 downward and shrinks it
    // back: the box's own sizing must not undo it.
    void cardGrowsTheAlertDownward()
    {
        const auto trust = HostTrustManager::trustAlert(
            "db1", {{"ED25519", "SHA256:e", "1"}, {"ECDSA", "SHA256:c", "2"}, {"RSA", "SHA256:r", "3"}},
            EnvironmentID::dev);
        QRect before, expanded, collapsed;
        presenting(trust, [&](QMessageBox *box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            auto *card = box->findChild<FingerprintCardView *>();
            QVERIFY(card);
            QTest::qWait(50);
            before = box->geometry();
            card->disclosureButton()->click();
            // The pause lets pending layout work finish, so a resize that the box takes back a
            // moment later shows up in the geometry.
            QTest::qWait(50);
            expanded = box->geometry();
            test::saveShot(*box, "trust-alert-expanded");
            card->disclosureButton()->click();
            QTest::qWait(50);
            collapsed = box->geometry();
            box->reject();
        });
        QCOMPARE(expanded.top(), before.top());
        // The box must grow by exactly what the card gains, 130 - 86 = 44; a smaller number would
        // mean that the box squeezed its content.
        QCOMPARE(expanded.height(), before.height() + 44);
        QCOMPARE(collapsed.height(), before.height());
    }

    // A host with a pinned key gets "yes", with which ssh refuses unknown and changed keys. An
    // accepted but unverified host gets "accept-new": ssh stores a first key yet still refuses a
    // changed one. A rejection gives no value at all, so callers have to handle the empty
    // optional.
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
