// The RDP tab over recording drivers: every status card, the certificate question, the
// one-time password, Vault, the standard-security permission, the live desktop's input and the
// toolbar's remote actions.
#include "DrawnFontSize.h"
#include "platform/ui/DesignFont.h"
#include "FakeRDPDriver.h"
#include "SaveShot.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "rdp/ui/RDPCardParts.h"
#include "VaultTestServer.h"

#include "logging/AuditLogStore.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/ui/CountingLabel.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Motion.h"
#include "platform/ui/SymbolTextButton.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPClipboardExchange.h"
#include "rdp/ui/RDPDesktopWidget.h"
#include "rdp/ui/RDPFullScreenContent.h"
#include "rdp/ui/RDPFullScreenWindow.h"
#include "rdp/ui/RDPGlyphs.h"
#include "rdp/ui/RDPInfoPanel.h"
#include "rdp/ui/RDPSessionSurface.h"
#include "rdp/ui/RDPSessionView.h"
#include "rdp/ui/RDPSpecialKeys.h"
#include "rdp/ui/RDPToolbar.h"
#include "security/VaultKeychain.h"
#include "security/VaultSettings.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QGuiApplication>
#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <QClipboard>
#include <QMimeData>
#include <QJsonObject>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QVariantAnimation>
#include <QTimeZone>
#include <tuple>

using namespace obre;
using namespace Qt::StringLiterals;
using K = RDPSessionEvent::Kind;
using Card = RDPSessionSurface::Card;
using test::FakeRDPDriver;

namespace {

// Drives a whole RDP tab with recording drivers in place of a server. A test fills in the rig's
// saved session, opens the view, connects through the card's own button and then raises events on
// the newest driver; the surface answers by changing its card, and the driver keeps the keys,
// pointer events and settings that reached it. Every new attempt makes a new engine and driver,
// and a new state may replace the card's widgets, so widgets are looked up again after an event.
// Other tests build the desktop, info panel or full-screen window directly on an engine. Waits end
// as soon as their condition holds.
constexpr int deadlineMs = 10000; // only catches a hang

// Each rig gets a settings file with a random name, so that two rigs in one test, as in the Vault
// test, share no settings.
std::unique_ptr<UserDefaults> viewDefaults()
{
    return std::make_unique<UserDefaults>(test::TestHome::current().root() + QStringLiteral("/rdp-view-")
                                          + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".conf"));
}

// Only the fingerprint varies between tests. Host and port match the rig's session, because a pin
// is looked up by them, and the common name differs from the host in case so that the two can be
// told apart on the card.
RDPCertificateInfo presented(const QString &fingerprint)
{
    return {QStringLiteral("web01"), 3389, QStringLiteral("WEB01"), QStringLiteral("CN=Corp Issuing CA, O=Corp"),
            fingerprint, QDateTime(QDate(2026, 1, 5), QTime(9, 0), QTimeZone::utc()),
            QDateTime(QDate(2027, 1, 5), QTime(9, 0), QTimeZone::utc())};
}

// Thirty-two bytes in the colon-separated form. The card breaks it over lines, and the tests
// compare it with the line breaks taken out.
const QString presentedPrint =
    QStringLiteral("3f:a1:77:0c:9e:21:5b:d4:88:10:6a:f2:c3:4e:9d:01:7b:aa:52:e8:19:c6:0d:3e:f4:27:81:b9:65:d0:2c:4f");

// One RDP tab over recording drivers, its own audit log and trust store.
struct TabRig {
    // The order of the members is also their order of destruction, in reverse: the view goes
    // before the manager that holds its engine, and the manager before the log and the list its
    // factory writes to.
    std::unique_ptr<UserDefaults> defaults = viewDefaults();
    AuditLogStore audit{std::nullopt, *defaults};
    // The list points to the drivers but does not own them; they are handed to the engines. A
    // second entry means that a second attempt was made.
    QList<FakeRDPDriver *> drivers;
    RDPSessionManager manager{RDPSessionManager::Options{
        [this](RDPTrustStore &) {
            auto driver = std::make_unique<FakeRDPDriver>();
            drivers.append(driver.get());
            return driver;
        },
        &audit, std::nullopt}};
    QList<Session> saved;
    Session session;
    // Left empty, the tab runs without Vault; the same goes for the shared folder below. Both are
    // copied into the services by open, so a test must set them, and any change to the session,
    // before that call.
    std::function<VaultContext()> vault;
    std::function<QString()> shareFolder;
    std::unique_ptr<RDPSessionView> view;

    TabRig()
    {
        session.name = QStringLiteral("Web 01");
        session.host = QStringLiteral("web01");
        session.port = 3389;
        session.username = QStringLiteral("bob");
        session.domain = QStringLiteral("CORP");
        session.type = SessionType::rdp;
        session.colorHex = QStringLiteral("#2A8CE0");
    }
    // Builds the view on a tab id of its own. The services refer to the rig's manager and saved
    // list, which is why the rig must outlive the view. Nothing connects yet unless the session's
    // secret reference lets the view fetch its password.
    void open()
    {
        RDPTabServices services;
        services.manager = &manager;
        services.saveSession = [this](const Session &s) { saved.append(s); };
        services.vault = vault;
        services.screenSize = [] { return std::optional(QSizeF(1920, 1080)); };
        services.shareFolder = shareFolder;
        view = std::make_unique<RDPSessionView>(QUuid::createUuid(), session, services);
        view->resize(900, 680);
        view->show();
    }
    RDPSessionSurface &surface() const { return *view->surface(); }
    // The newest driver. After a retry this is another object than before, so a count such as
    // connects starts from 0 again and a test must not carry over numbers from the first attempt.
    FakeRDPDriver &driver() const { return *drivers.last(); }
    RDPSession &engine() const { return *surface().engine(); }
    // Takes the path a real driver would use: the driver's callback informs the engine, which in
    // turn informs the manager and the view.
    void event(const RDPSessionEvent &e) { driver().onEvent(e); }
    // The shown widget of that name (a replaced card waits a turn before it goes).
    template<class T>
    T *find(const QString &name) const
    {
        // Visibility is asked relative to the view, so a widget counts even when the window itself
        // is not on screen, and hidden leftovers of the same name are passed over.
        for (T *widget : view->findChildren<T *>(name))
            if (widget->isVisibleTo(view.get()))
                return widget;
        return nullptr;
    }
    // Types a password into the idle card and presses Connect.
    void connectWith(const QString &password)
    {
        // These checks return from this helper alone when they fail; the failure is recorded and
        // the calling test goes on with its next line.
        QLineEdit *field = find<QLineEdit>(QStringLiteral("RDPPasswordField"));
        QVERIFY(field);
        field->setText(password);
        QPushButton *button = find<QPushButton>(QStringLiteral("RDPConnectButton"));
        QVERIFY(button && button->isEnabled());
        button->click();
    }
    // Gathers what a user could read on the card. Line breaks put in for wrapping are removed, and
    // the doubled ampersand by which a button shows a plain one is made single, so a test can
    // write the text as it appears.
    QStringList texts() const
    {
        QStringList out;
        for (const QLabel *label : surface().findChildren<QLabel *>())
            if (label->isVisibleTo(view.get()) && !label->text().isEmpty())
                out.append(label->text().remove(u'\n'));
        for (const QPushButton *button : surface().findChildren<QPushButton *>())
            if (button->isVisibleTo(view.get()))
                out.append(button->text().replace(u"&&"_s, u"&"_s));
        return out;
    }
};

// Must be called before the click that opens the box. The box runs an event loop of its own inside
// that click, and the queued call is run there; queued afterwards it would come too late, as the
// click would not return. With no box open it does nothing.
void answerNextMessageBox(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, [button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box)
            box->button(button)->click();
    });
}

} // namespace

namespace {
// A style sheet draws no rounded corners at all where the radius is over half the height.
void expectRoundCorners(const QWidget *widget)
{
    // Reads the radius from the style sheet and compares twice its value with the height as laid
    // out: a radius of 10 needs a widget at least 20 high. The widget must therefore have its
    // final size when this is called.
    const QRegularExpressionMatch radius =
        QRegularExpression(u"border-radius: (\\d+)px"_s).match(widget->styleSheet());
    QVERIFY2(radius.hasMatch(), qPrintable(widget->objectName()));
    QVERIFY2(2 * radius.captured(1).toInt() <= widget->height(),
             qPrintable(u"%1: radius %2 at height %3"_s.arg(widget->objectName(), radius.captured(1)).arg(widget->height())));
}
} // namespace

// Each slot builds its own rig or engine, so no connection state passes from one test to the next.
// The system clipboard and the focus are shared, and the tests that need them set them first.
class RDPTabViewTest : public QObject {
    Q_OBJECT

private slots:
    // Cards, toolbar and details name the saved port as it stands, 0 as 3389; the port
    // connected to may be another (out of range: clamped).
    void endpointNamesTheSavedPort()
    {
        // Only 0 is replaced by 3389. A saved 70000 or -5 is shown as it stands, although the
        // connection itself would use a clamped port, so that the user can see what is wrong with
        // the saved value.
        for (const auto &[port, shown] : {std::pair<qint64, const char *>{0, "web01:3389"}, {3390, "web01:3390"},
                                          {70000, "web01:70000"}, {-5, "web01:-5"}}) {
            Session session;
            session.host = QStringLiteral("web01");
            session.port = port;
            QCOMPARE(rdpCard::endpoint(session), QString::fromLatin1(shown));
        }
    }

    // Each row names a scenario that the test below plays, the card it must end on and texts that
    // must be among those shown. The list need not be complete: further texts on the card do not
    // fail a row.
    void everyStateShowsItsCard_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("card");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("idle") << "idle" << int(Card::password)
                              << QStringList{"Web 01", "web01:3389", "CORP\\bob", "Connect",
                                             "Used once for this connection \u2014 never written to disk."};
        QTest::newRow("connecting") << "negotiating" << int(Card::connecting)
                                    << QStringList{"Negotiating\u2026", "web01:3389", "Cancel"};
        QTest::newRow("reconnecting") << "reconnecting" << int(Card::reconnecting)
                                      << QStringList{"Connection lost", "Reconnecting\u2026 Attempt 2 of 5", "Reconnect now"};
        QTest::newRow("connected") << "connected" << int(Card::connected)
                                   << QStringList{"Connected to web01:3389", "Waiting for the first frame\u2026", "Disconnect"};
        QTest::newRow("ended") << "disconnected" << int(Card::ended)
                               << QStringList{"Session ended", "The remote desktop connection was closed.", "Reconnect"};
        QTest::newRow("failed") << "tcp" << int(Card::failure)
                                << QStringList{"Couldn't connect", "TCP connection failed", "Reconnect"};
        QTest::newRow("auth failed") << "auth" << int(Card::authFailure)
                                     << QStringList{"Authentication failed", "Try Again",
                                                    "The password was rejected by web01:3389. Re-enter it and try again."};
        QTest::newRow("first certificate") << "certificate" << int(Card::certificate)
                                           << QStringList{"Verify Certificate", "Trust & Connect", "WEB01",
                                                          "First connection to this server. Verify its certificate "
                                                          "below, then trust it to continue.",
                                                          "CN=Corp Issuing CA, O=Corp", "web01:3389",
                                                          presentedPrint};
        QTest::newRow("changed certificate") << "changed" << int(Card::certificate)
                                             << QStringList{"Certificate Changed", "Trust New Cert & Connect",
                                                            "This server presented a certificate that does NOT match "
                                                            "the one you previously trusted \u2014 it may have been "
                                                            "rotated, or the connection intercepted. Verify the "
                                                            "fingerprint before trusting."};
        // A failed negotiation uses the same card as a failed connection and differs by the offer
        // to allow the older security, so the row checks for that button's label.
        QTest::newRow("negotiation failed") << "protocol" << int(Card::failure)
                                            << QStringList{"RDP protocol error", "Allow Standard RDP Security\u2026"};
    }

    void everyStateShowsItsCard()
    {
        QFETCH(QString, scenario);
        QFETCH(int, card);
        QFETCH(QStringList, shown);
        TabRig rig;
        rig.open();
        // Every state except idle starts with a connect, because the events that follow belong to
        // a connection under way.
        if (scenario != u"idle") {
            rig.connectWith(QStringLiteral("pw"));
            QCOMPARE(rig.driver().connects, 1);
        }
        const auto fail = [&](RDPError::Case kind) { rig.event(RDPSessionEvent::failedWith(RDPError::of(kind))); };
        if (scenario == u"negotiating") {
            rig.event(RDPSessionEvent::stageOf(RDPConnectionStage::negotiating));
        } else if (scenario == u"reconnecting") {
            rig.event(RDPSessionEvent::of(K::connected));
            rig.event(RDPSessionEvent::reconnectingAt(2, 5));
        } else if (scenario == u"connected") {
            rig.event(RDPSessionEvent::of(K::connected));
        } else if (scenario == u"disconnected") {
            rig.event(RDPSessionEvent::of(K::connected));
            rig.event(RDPSessionEvent::of(K::disconnected));
        } else if (scenario == u"tcp") {
            fail(RDPError::Case::tcpConnectionFailure);
        } else if (scenario == u"auth") {
            fail(RDPError::Case::authenticationFailure);
        } else if (scenario == u"certificate" || scenario == u"changed") {
            // An older pin for the same host and port, set before the failure, is all that
            // separates the changed certificate from a first connection.
            if (scenario == u"changed")
                rig.manager.trustStore().trust(QStringLiteral("web01"), 3389, QStringLiteral("00ff"), {}, {});
            // The certificate has to be in the driver before the failure is raised, since the card
            // is chosen when the failure arrives.
            rig.driver().certificate = presented(presentedPrint);
            fail(RDPError::Case::tlsSecurityFailure);
        } else if (scenario == u"protocol") {
            fail(RDPError::Case::protocolFailure);
        }
        QCOMPARE(int(rig.surface().card()), card);
        // The card's symbol says what happened at a glance.
        const QMap<QString, QString> symbols{{"disconnected", "bolt.horizontal.circle.fill"},
                                             {"tcp", "exclamationmark.triangle.fill"},
                                             {"protocol", "exclamationmark.triangle.fill"},
                                             {"auth", "lock.trianglebadge.exclamationmark.fill"},
                                             {"certificate", "lock.shield.fill"},
                                             {"changed", "exclamationmark.shield.fill"}};
        // Idle, connecting, reconnecting and connected have no entry: their cards are told apart
        // by their texts and card number alone.
        if (symbols.contains(scenario)) {
            auto *symbol = rig.find<QLabel>(QStringLiteral("RDPCardSymbol"));
            QVERIFY(symbol);
            QCOMPARE(symbol->property("symbolName").toString(), symbols.value(scenario));
        }
        const QStringList texts = rig.texts();
        for (const QString &text : shown)
            QVERIFY2(texts.contains(text), qPrintable(text + u" not in: "_s + texts.join(u" | ")));
        // The outcome panels: a 14-pixel title and an 11.5-pixel explanation over an action
        // labelled in 13-pixel semibold beside an 11-pixel symbol.
        const QMap<QString, std::tuple<QString, QString, QString>> outcomes{
            {"disconnected", {"Session ended", "The remote desktop connection was closed.", "RDPReconnectButton"}},
            {"tcp", {"Couldn't connect", "TCP connection failed", "RDPReconnectButton"}},
            {"auth",
             {"Authentication failed", "The password was rejected by web01:3389. Re-enter it and try again.",
              "RDPTryAgainButton"}}};
        if (outcomes.contains(scenario)) {
            const auto [titleText, detailText, actionName] = outcomes.value(scenario);
            const QList<QLabel *> labels = rig.surface().findChildren<QLabel *>();
            // The title is found by its text, as it has no object name here; its font and place
            // are then read from the label itself.
            const auto title = std::find_if(labels.begin(), labels.end(),
                                            [&](const QLabel *label) { return label->text() == titleText; });
            QVERIFY(title != labels.end());
            QCOMPARE(QFontInfo((*title)->font()).pixelSize(), 14);
            // The explanation nearest the title (the info panel may say the same).
            const QLabel *detail = nullptr;
            // Climbs from the title one parent at a time and stops at the first one that holds the
            // explanation. A search of the whole surface could find the same sentence in the info
            // panel, which has a different text size.
            for (QWidget *panel = (*title)->parentWidget(); panel && !detail; panel = panel->parentWidget())
                for (const QLabel *label : panel->findChildren<QLabel *>())
                    if (label->text() == detailText)
                        detail = label;
            QVERIFY(detail);
            // A half-pixel size cannot be read as a whole number of pixels, so the explanation is
            // compared by its design size, while the title's 14 can be read directly.
            QCOMPARE(designSize(detail->font()), 11.5);
            auto *action = rig.find<QPushButton>(actionName);
            QVERIFY(action);
            // A style sheet's font reaches the button when it is polished; without this the font
            // read below could still be the default one.
            action->ensurePolished();
            QCOMPARE(QFontInfo(action->font()).pixelSize(), 13);
            QCOMPARE(action->font().weight(), QFont::DemiBold);
            QCOMPARE(action->iconSize(), QSize(11, 11));
            // The ended and failed panels stand 4 points below the card body's own 20-point
            // margin; the authentication panel starts right at it.
            QCoreApplication::processEvents();
            auto *card = rig.find<QFrame>(QStringLiteral("RDPStatusCard"));
            // The card's last layout item is its body. Measuring from there keeps a header of any
            // height out of the numbers.
            QWidget *body = card->layout()->itemAt(card->layout()->count() - 1)->widget();
            QWidget *first = scenario == u"auth" ? (*title)->parentWidget() : rig.find<QLabel>(QStringLiteral("RDPCardSymbol"));
            // The authentication panel has no extra space above it, so it begins at the body's
            // margin of 20; the others add 4 and begin at 24.
            QCOMPARE(first->mapTo(body, QPoint(0, 0)).y(), scenario == u"auth" ? 20 : 24);
        }
        test::saveShot(*rig.view, u"rdp-card-"_s + scenario);
        // The certificate card holds the most text, so it is also pictured in a smaller and a
        // larger window. These pictures are for looking at and check nothing by themselves.
        if (card == int(Card::certificate))
            for (const QSize size : {QSize(1000, 650), QSize(1600, 1000)}) {
                rig.view->resize(size);
                QCoreApplication::processEvents();
                test::saveShot(*rig.view, u"rdp-card-%1-%2"_s.arg(scenario).arg(size.width()));
            }
    }

    // The shared folder is asked for before each connection (so one removed meanwhile is made
    // again) and offered as the drive "OBRE".
    void sharedFolderIsAskedForEachAttempt()
    {
        TabRig rig;
        int asked = 0;
        // Counts how often the view asks for the folder. One answer kept from the start would
        // leave the count at 1 after the second attempt.
        rig.shareFolder = [&asked] {
            ++asked;
            return QStringLiteral("/tmp/share");
        };
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        QCOMPARE(asked, 1);
        QCOMPARE(rig.driver().lastConfig.drivePath, std::optional(QStringLiteral("/tmp/share")));
        QCOMPARE(rig.driver().lastConfig.driveName, std::optional(QStringLiteral("OBRE")));
        rig.event(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::tcpConnectionFailure)));
        QPushButton *again = nullptr;
        QTRY_VERIFY((again = rig.find<QPushButton>(QStringLiteral("RDPReconnectButton"))));
        again->click();
        // Reconnect makes a new engine with a driver of its own. The password typed for the failed
        // attempt is carried along, so the new driver connects without another click.
        QTRY_COMPARE(rig.drivers.size(), 2);
        QTRY_COMPARE(rig.driver().connects, 1);
        QCOMPARE(asked, 2);
    }

    // The eye shows only while the field holds a password; once revealed, the password stays
    // readable through clearing and typing again.
    void passwordEyeShowsOnlyWithAPassword()
    {
        TabRig rig;
        rig.open();
        auto *field = rig.find<QLineEdit>(QStringLiteral("RDPPasswordField"));
        QVERIFY(field);
        QCOMPARE(test::drawnPixelSize(*field), 13.0);
        QCOMPARE(test::drawnPixelSize(*rig.find<QLabel>(QStringLiteral("RDPOneTimeNote"))), 10.5);
        // Looked up without the visibility filter, because the eye is hidden while the field is
        // empty and find would return nothing.
        auto *eye = rig.view->findChild<QToolButton *>(QStringLiteral("RDPRevealPassword"));
        QVERIFY(eye);
        QCOMPARE(eye->iconSize(), QSize(11, 11));
        QVERIFY(!eye->isVisible());
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // Typed as real key presses, so the field reports its change as it would to a user's
        // typing.
        QTest::keyClicks(field, QStringLiteral("p"));
        QVERIFY(eye->isVisible());
        test::saveShot(*rig.view, QStringLiteral("rdp-password-eye"));
        eye->click();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        field->clear();
        QVERIFY(!eye->isVisible());
        QTest::keyClicks(field, QStringLiteral("q"));
        QVERIFY(eye->isVisible());
        // The field was emptied in between and the eye went away, yet the choice to show the text
        // is kept and not reset to dots.
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
    }

    // Each stage reached moves the steps on over 0.2 s: the stage's capsule grows to 18 and
    // takes the session colour; the next stage, come midway, moves on from where they were.
    void stageStepsMoveOn()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        // Looks the steps up at every use: each stage event draws the card anew, so a pointer kept
        // from before would belong to the replaced card.
        const auto steps = [&rig] { return rig.find<RDPStageSteps>(QStringLiteral("RDPStageSteps")); };
        QVERIFY(steps());
        // The steps count from 0. A connection begins at step 0, whose capsule is 18 wide while
        // the others are 10; negotiating is step 1, authenticating 2 and starting the desktop 3.
        QCOMPARE(steps()->stage().number(), 0.0);
        QCOMPARE(steps()->capsuleWidth(0), 18.0);
        QCOMPARE(steps()->capsuleWidth(1), 10.0);
        QCOMPARE(steps()->stage().motion().durationMs, 200);

        rig.event(RDPSessionEvent::stageOf(RDPConnectionStage::negotiating));
        QVERIFY(steps() && steps()->stage().target() == QVariant(1.0));
        QVERIFY(steps()->stage().isMoving());
        // The look at the steps in mid-move is taken only if the test catches them there. On a
        // slow machine the 200 ms may have passed before the first check, and that must not fail
        // the test.
        if (QTest::qWaitFor([&steps] { return steps()->stage().number() > 0.3; }, 2000) && steps()->stage().isMoving()) {
            QVERIFY(steps()->capsuleWidth(1) > 10.0 && steps()->capsuleWidth(1) < 18.0);
            test::saveShot(*rig.view, u"rdp-card-stage-moving"_s);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!steps()->stage().isMoving(), 20000);
        // Once at rest the widths have changed places: step 0 is back to 10 and step 1 has grown
        // to 18, in the session's blue. Step 2 is not reached yet and keeps the grey.
        QCOMPARE(steps()->capsuleWidth(0), 10.0);
        QCOMPARE(steps()->capsuleWidth(1), 18.0);
        QCOMPARE(steps()->capsuleColor(1), QColor(0x2A, 0x8C, 0xE0));
        QCOMPARE(steps()->capsuleColor(2), QColor(0x34, 0x37, 0x3F));
        test::saveShot(*rig.view, u"rdp-card-stage-negotiating"_s);

        rig.event(RDPSessionEvent::stageOf(RDPConnectionStage::authenticating));
        QVERIFY(steps() && steps()->stage().target() == QVariant(2.0));
        // Waits until the move from 1 to 2 has begun, so that the next stage arrives on the way
        // and not at the start.
        QTRY_VERIFY(steps()->stage().number() > 1.0); // on its way (or there)
        const double midway = steps()->stage().number();
        rig.event(RDPSessionEvent::stageOf(RDPConnectionStage::startingDesktop));
        QVERIFY(steps() && steps()->stage().target() == QVariant(3.0));
        // The redrawn card must take over the position of the one before. The move was heading for
        // 2, so a jump to the new target 3 would show as a difference of about 1 or more, well
        // over the 0.4 allowed for the time between the two readings.
        QVERIFY2(std::abs(steps()->stage().number() - midway) < 0.4, qPrintable(QString::number(steps()->stage().number())));
        QTRY_VERIFY_WITH_TIMEOUT(!steps()->stage().isMoving(), 20000);
        QCOMPARE(steps()->capsuleWidth(3), 18.0);
    }

    // The connecting card's spinner turns in the session's colour, the reconnecting card's in
    // amber; each turns once every 0.85 s at an even pace, and a newly shown one starts anew.
    // The reconnecting card's two buttons stand side by side, "Reconnect now" the wider.
    void connectingAndReconnectingCards()
    {
        TabRig rig;
        // Written without "#", as some imports keep it: read like every other session colour.
        rig.session.colorHex = QStringLiteral("7C3AED");
        rig.open();
        rig.view->resize(1000, 650);
        // The animations are judged as they run, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(rig.view.get()));
        rig.connectWith(QStringLiteral("pw"));
        const auto spinner = [&rig] { return rig.find<RDPSpinner>(QStringLiteral("RDPSpinner")); };
        QTRY_VERIFY(spinner());
        // A guarded pointer, as the stage event further down replaces this spinner and may delete
        // it.
        QPointer<RDPSpinner> connecting = spinner();
        QCOMPARE(connecting->arcColor(), QColor(0x7C, 0x3A, 0xED));
        const QVariantAnimation &turn = connecting->spin();
        QCOMPARE(turn.duration(), 850);
        QCOMPARE(turn.easingCurve().type(), QEasingCurve::Linear);
        // A loop count of -1 means without end. Together with the linear curve from 0 to 360 the
        // turn has no visible seam, because the last angle is the same as the first.
        QCOMPARE(turn.loopCount(), -1);
        QCOMPARE(turn.startValue().toDouble(), 0.0);
        QCOMPARE(turn.endValue().toDouble(), 360.0);
        QTRY_COMPARE(turn.state(), QAbstractAnimation::Running);
        // Title, stage steps and target stand 6 apart, closer than the spinner and Cancel.
        auto *title = rig.find<QLabel>(QStringLiteral("RDPStageTitle"));
        QWidget *steps = rig.find<QWidget>(QStringLiteral("RDPStageSteps"));
        auto *target = rig.find<QLabel>(QStringLiteral("RDPConnectingTarget"));
        QVERIFY(title && steps && target);
        // Positions are taken relative to the view, since the three widgets need not share a
        // parent.
        const auto top = [&rig](QWidget *w) { return w->mapTo(rig.view.get(), QPoint()).y(); };
        QCOMPARE(top(steps) - (top(title) + title->height()), 6);
        QCOMPARE(title->font().pixelSize(), 14);
        QCOMPARE(target->text(), QStringLiteral("web01:3389"));
        QCOMPARE(target->font().pixelSize(), 11);
        QCOMPARE(target->palette().color(QPalette::WindowText), QColor(0x6E, 0x6E, 0x6E));
        test::saveShot(*rig.view, u"rdp-card-connecting-spinner"_s);
        // A new stage redraws the card; its spinner turns on from where the one before stood.
        const auto loopTime = [](const RDPSpinner *s) { return s->spin().currentLoopTime(); };
        // The reading is taken early in the 850 ms turn on purpose. From at most 500, the 300 ms
        // allowed below end at 800, still inside the same turn; a later start could pass 850 and
        // begin again at 0, and the comparison would fail.
        QTRY_VERIFY(loopTime(connecting) >= 300 && loopTime(connecting) <= 500);
        const int turned = loopTime(connecting);
        rig.event(RDPSessionEvent::stageOf(RDPConnectionStage::negotiating));
        QTRY_VERIFY(spinner() && spinner() != connecting && spinner()->spin().state() == QAbstractAnimation::Running);
        // A spinner begun anew would read close to 0 and fall below the time noted before. The
        // upper bound catches one that skipped ahead.
        QVERIFY2(loopTime(spinner()) >= turned && loopTime(spinner()) < turned + 300,
                 qPrintable(QStringLiteral("%1 after %2").arg(loopTime(spinner())).arg(turned)));
        // Kept for the next comparison: the reconnecting card has to show a different spinner
        // object than this one.
        connecting = spinner();

        rig.event(RDPSessionEvent::of(RDPSessionEvent::Kind::connected));
        rig.event(RDPSessionEvent::reconnectingAt(2, 5));
        QTRY_VERIFY(spinner() && spinner() != connecting);
        QCOMPARE(spinner()->arcColor(), QColor(0xF5, 0x9E, 0x0B));
        auto *lost = rig.find<QLabel>(QStringLiteral("RDPReconnectTitle"));
        QVERIFY(lost);
        QCOMPARE(lost->text(), QStringLiteral("Connection lost"));
        QCOMPARE(lost->font().pixelSize(), 14);
        QTRY_COMPARE(spinner()->spin().state(), QAbstractAnimation::Running);
        QPushButton *now = rig.find<QPushButton>(QStringLiteral("RDPReconnectNow"));
        QPushButton *cancel = rig.find<QPushButton>(QStringLiteral("RDPReconnectCancel"));
        QVERIFY(now && cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        // Four pixels in from the left edge lies beside the label, so the sample is the button's
        // fill. It must be the session's colour although that was saved without the hash sign.
        QCOMPARE(now->grab().toImage().pixelColor(4, now->height() / 2), QColor(0x7C, 0x3A, 0xED));
        const auto middle = [&rig](QWidget *button) { return button->mapTo(rig.view.get(), button->rect().center()).y(); };
        // The buttons may differ by one pixel in height after rounding, so their middles are
        // compared with that tolerance.
        QTRY_VERIFY(std::abs(middle(now) - middle(cancel)) <= 1);
        // The right edge of the first button lies left of the second one's left edge, so they
        // stand side by side and do not overlap.
        QVERIFY(now->mapTo(rig.view.get(), QPoint(now->width(), 0)).x() < cancel->mapTo(rig.view.get(), QPoint()).x());
        QVERIFY(now->width() > cancel->width());
        test::saveShot(*rig.view, u"rdp-card-reconnecting-spinner"_s);
        // The next attempt redraws the card; its spinner turns on, as the panel stays.
        QPointer<RDPSpinner> reconnecting = spinner();
        QTRY_VERIFY(loopTime(reconnecting) >= 300 && loopTime(reconnecting) <= 500);
        const int turnedBefore = loopTime(reconnecting);
        rig.event(RDPSessionEvent::reconnectingAt(3, 5));
        QTRY_VERIFY(spinner() && spinner() != reconnecting && spinner()->spin().state() == QAbstractAnimation::Running);
        // The same bounds as for the connecting card: no restart at 0 and no jump ahead, measured
        // within one turn.
        QVERIFY2(loopTime(spinner()) >= turnedBefore && loopTime(spinner()) < turnedBefore + 300,
                 qPrintable(QStringLiteral("%1 after %2").arg(loopTime(spinner())).arg(turnedBefore)));
        // The attempt event replaced the card, so the two buttons found earlier belong to the old
        // one and are looked up again.
        now = rig.find<QPushButton>(QStringLiteral("RDPReconnectNow"));
        cancel = rig.find<QPushButton>(QStringLiteral("RDPReconnectCancel"));
        QVERIFY(now && cancel);
        // "Reconnect now" ends the wait before the next attempt.
        now->click();
        QCOMPARE(rig.driver().reconnectNows, 1);
        // Cancel stops a live connection; a click that lands after it ended changes nothing.
        cancel->click();
        QTRY_VERIFY(rig.driver().disconnects > 0);
        rig.event(RDPSessionEvent::reconnectingAt(4, 5));
        // These two are held on purpose across the next event, to stand for a click already on its
        // way when the connection ends.
        QPointer<QPushButton> late = rig.find<QPushButton>(QStringLiteral("RDPReconnectCancel"));
        QPointer<QPushButton> lateNow = rig.find<QPushButton>(QStringLiteral("RDPReconnectNow"));
        QVERIFY(late && lateNow);
        const int before = rig.driver().disconnects;
        rig.event(RDPSessionEvent::of(RDPSessionEvent::Kind::disconnected));
        // A replaced card is not deleted at once, so the old buttons can still be clicked here. No
        // events may be processed between the end and these clicks, or the buttons would be gone.
        QVERIFY(late && lateNow);
        late->click();
        lateNow->click();
        // The counts are compared with those from before the end: neither button may reach the
        // driver once there is no connection left to stop or to speed up.
        QCOMPARE(rig.driver().disconnects, before);
        QCOMPARE(rig.driver().reconnectNows, 1);
    }

    // The reconnecting card's attempt line: first shown as it is, then each next attempt's
    // number counts up from the last one over 0.2 s while the words stay.
    void reconnectAttemptCountsUp()
    {
        TabRig rig;
        rig.open();
        rig.view->resize(1000, 650);
        QVERIFY(QTest::qWaitForWindowExposed(rig.view.get()));
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(RDPSessionEvent::Kind::connected));
        rig.event(RDPSessionEvent::reconnectingAt(1, 5));
        const auto line = [&rig] { return rig.find<CountingLabel>(QStringLiteral("RDPReconnectAttempt")); };
        QTRY_VERIFY(line());
        QCOMPARE(line()->text(), QStringLiteral("Reconnecting\u2026 Attempt 1 of 5"));
        QCOMPARE(test::drawnPixelSize(*line()), 11.5);
        // The first attempt number has nothing to count up from, so it must stand still at once.
        QVERIFY(!line()->roll().isMoving());

        rig.event(RDPSessionEvent::reconnectingAt(2, 5));
        QTRY_VERIFY(line() && line()->value() == 2);
        QCOMPARE(line()->text(), QStringLiteral("Reconnecting\u2026 Attempt 2 of 5"));
        QCOMPARE(line()->roll().motion().curve, Motion::Curve::easeInOut);
        QCOMPARE(line()->roll().motion().durationMs, 200);
        // The roll is a share from 0 to 1 of the way from the previous number to the new one, not
        // the attempt number itself.
        QCOMPARE(line()->roll().target().toDouble(), 1.0);
        // The previous number is kept just while the roll runs, and a slow machine may already
        // have finished it; hence the condition.
        if (line()->roll().isMoving())
            QCOMPARE(line()->previousValue(), 1);
        if (QTest::qWaitFor([&line] { return line()->roll().number() > 0.4; }, 2000) && line()->roll().isMoving())
            test::saveShot(*rig.view, u"rdp-card-reconnect-attempt-counting"_s);
        QTRY_VERIFY(!line()->roll().isMoving());
        QCOMPARE(line()->roll().number(), 1.0);
        // At rest the previous number has caught up with the shown one, so the next attempt would
        // count from 2 and not from 1.
        QCOMPARE(line()->previousValue(), 2);
    }

    void trustingStoresThePinAndRetriesWithThePassword()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("s3cret"));
        // Presented before the rejection is raised, so that the card has a certificate to ask
        // about and a print to store.
        rig.driver().certificate = presented(presentedPrint);
        rig.event(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::certificateRejected)));
        QCOMPARE(rig.surface().card(), Card::certificate);
        rig.find<QPushButton>(QStringLiteral("RDPTrustButton"))->click();
        // The new attempt starts after the click has returned, so the test waits for its number.
        // By then the pin has to be stored already, or the second attempt would meet the same
        // rejection.
        QTRY_COMPARE_WITH_TIMEOUT(rig.view->attempt(), 1, deadlineMs);
        QCOMPARE(rig.manager.trustStore().check(QStringLiteral("web01"), 3389, presentedPrint),
                 RDPTrustStore::Verdict::trusted);
        QCOMPARE(rig.drivers.size(), 2);
        // The rejected engine is taken down once the new one stands in its place; two drivers at
        // work for one tab would mean two connections.
        QCOMPARE(rig.drivers.first()->teardowns, 1);
        // The carried password connects the new attempt without the user.
        QCOMPARE(rig.driver().connects, 1);
        QCOMPARE(rig.driver().lastPassword, QStringLiteral("s3cret"));
    }

    void cancellingTheQuestionShowsTheFailure()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.driver().certificate = presented(presentedPrint);
        rig.event(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::tlsSecurityFailure)));
        rig.find<QPushButton>(QStringLiteral("RDPTrustCancelButton"))->click();
        // Cancel turns the question into the plain failure it came from. Nothing is pinned, and
        // the number of entries in the trust store proves it.
        QCOMPARE(rig.surface().card(), Card::failure);
        QVERIFY(rig.texts().contains(QStringLiteral("TLS / security negotiation failed")));
        QVERIFY(rig.texts().contains(QStringLiteral("Couldn't connect")));
        QCOMPARE(rig.manager.trustStore().entries().size(), 0);
        // The next attempt starts undismissed: the same untrusted certificate asks again.
        rig.find<QPushButton>(QStringLiteral("RDPReconnectButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.view->attempt(), 1, deadlineMs);
        rig.driver().certificate = presented(presentedPrint);
        // The dismissal belongs to one attempt. Were it kept for the tab, this second failure
        // would go straight to the failure card and the user could no longer trust the server.
        rig.event(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::tlsSecurityFailure)));
        QCOMPARE(rig.surface().card(), Card::certificate);
    }

    // The details box holds the host, common name, issuer and fingerprint as the server gave
    // them, each whole (wrapped, never shortened), an empty one as a dash; the texts are in the
    // design's pixel sizes and a first connection's Trust button is amber.
    void certificateDetailsShowTheFourFieldsWhole()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        RDPCertificateInfo certificate = presented(presentedPrint);
        // Long enough that it cannot fit on one line of the card, so the test would notice if it
        // were shortened.
        certificate.commonName = QStringLiteral("remote-desktop-gateway-01.eu-west.production.corp.example.com");
        // An empty issuer must not leave its row blank: the expected list below has a dash in its
        // place.
        certificate.issuer.clear();
        rig.driver().certificate = certificate;
        rig.event(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::certificateRejected)));
        QCOMPARE(rig.surface().card(), Card::certificate);
        rig.view->resize(1000, 650);
        QCoreApplication::processEvents();

        auto *box = rig.find<QWidget>(QStringLiteral("RDPCertificateRows"));
        QVERIFY(box);
        QStringList pairs;
        for (const QLabel *label : box->findChildren<QLabel *>())
            pairs << label->text().remove(u'\n');
        // Labels and values alternate in the order of the rows, so one comparison covers the
        // texts, their order and that there is no fifth row. The line breaks that wrap long values
        // are taken out first.
        QCOMPARE(pairs, (QStringList{"Host", "web01:3389", "Common Name", certificate.commonName, "Issuer",
                                     "\u2014", "SHA-256", presentedPrint}));
        for (const QLabel *label : box->findChildren<QLabel *>())
            QCOMPARE(test::drawnPixelSize(*label), 10.0);
        QCOMPARE(test::drawnPixelSize(*rig.find<QLabel>(QStringLiteral("RDPCertificateExplanation"))), 11.5);
        auto *trust = rig.find<QPushButton>(QStringLiteral("RDPTrustButton"));
        QCOMPARE(test::drawnPixelSize(*trust), 12.5);
        QVERIFY(trust->styleSheet().contains(QStringLiteral("#F59E0B")));
        test::saveShot(*rig.view, u"rdp-card-certificate-details"_s);
    }

    void thePasswordIsUsedOnce()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        QCOMPARE(rig.driver().lastPassword, QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        // The password is dropped on success and not on the attempt itself: a failure or a
        // certificate question before that still needs it for the retry.
        QCOMPARE(rig.surface().password(), QString());
        rig.event(RDPSessionEvent::of(K::disconnected));
        rig.find<QPushButton>(QStringLiteral("RDPReconnectButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.view->attempt(), 1, deadlineMs);
        // Without a secret the next attempt asks again instead of connecting.
        QCOMPARE(rig.surface().card(), Card::password);
        // This is the new attempt's driver, so 0 means that it was never asked to connect,
        // whatever the first one did.
        QCOMPARE(rig.driver().connects, 0);
    }

    // The password box's outline and the Connect button's ready look ease to their new look.
    void passwordFormEasesItsLooks()
    {
        TabRig rig;
        rig.open();
        QLineEdit *field = rig.find<QLineEdit>(QStringLiteral("RDPPasswordField"));
        QPushButton *button = rig.find<QPushButton>(QStringLiteral("RDPConnectButton"));
        QVERIFY(field && button);
        // The outline's motion hangs on the box around the field, not on the field itself, while
        // the ready look hangs on its button. Both are found by name, which the tests rely on.
        auto *outline = field->parentWidget()->findChild<MotionValue *>(QStringLiteral("RDPFocusOutline"));
        auto *ready = button->findChild<MotionValue *>(QStringLiteral("RDPReadyLook"));
        QVERIFY(outline && ready);
        // The bolt stands 7 apart from "Connect" (Qt's own label keeps 4).
        auto *label = dynamic_cast<SymbolTextButton *>(button);
        QVERIFY(label);
        QCOMPARE(label->spacing(), 7);
        QCOMPARE(outline->motion().durationMs, 120);
        QCOMPARE(ready->motion().durationMs, 150);
        QCOMPARE(int(outline->motion().curve), int(Motion::Curve::easeOut));
        QCOMPARE(int(ready->motion().curve), int(Motion::Curve::easeOut));

        // The look runs from 0, muted, to 1, ready. It tells how the button is drawn and not
        // whether it can be pressed.
        QCOMPARE(ready->number(), 0.0);
        field->setText(QStringLiteral("pw"));
        // Checked right after the text is set: a look that jumped to its end would not be moving
        // here.
        QVERIFY(ready->isMoving());
        QTRY_COMPARE_WITH_TIMEOUT(ready->number(), 1.0, deadlineMs);
        QVERIFY(button->styleSheet().contains(QColor(rig.session.colorHex).name(QColor::HexArgb)));
        rig.view->resize(1000, 650);
        test::saveShot(*rig.view, QStringLiteral("rdp-connect-ready"));

        rig.view->window()->show();
        field->window()->activateWindow();
        // Moves the focus off the field first, so that giving it back is a real change and starts
        // the outline's move from 0.
        button->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(outline->number() == 0.0 && !outline->isMoving(), deadlineMs);
        // At rest the outline is one pixel wide in opaque grey; with the focus, further down, it
        // is one and a half.
        QVERIFY(field->parentWidget()->styleSheet().contains(u"1.00px solid #ff34373f"_s));
        // The spy is set up before the focus changes, so that it counts every frame of the move.
        // Two or more changes show that there were steps in between.
        QSignalSpy outlineFrames(outline, &MotionValue::changed);
        field->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(outline->number(), 1.0, deadlineMs);
        QVERIFY2(outlineFrames.count() >= 2, "the outline moves through frames, not in one jump");
        QVERIFY(field->parentWidget()->styleSheet().contains(u"1.50px"_s));
    }

    void authFailureRetriesOnlyWithAPassword()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("wrong"));
        // Owned by the view. It holds the focus when the failure arrives, so that the caret in the
        // password field afterwards is the new panel's doing.
        auto *elsewhere = new QLineEdit(rig.view.get()); // the keyboard is elsewhere in the window
        elsewhere->show();
        elsewhere->setFocus(Qt::OtherFocusReason);
        QCOMPARE(elsewhere->window()->focusWidget(), elsewhere);
        rig.event(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::authenticationFailure)));
        auto *tryAgain = rig.find<QPushButton>(QStringLiteral("RDPTryAgainButton"));
        // The rejected password is not offered again: the panel opens with an empty field, and the
        // button stays off until something is typed.
        QVERIFY(!tryAgain->isEnabled());
        QLineEdit *field = rig.find<QLineEdit>(QStringLiteral("RDPPasswordField"));
        QTRY_COMPARE(field->window()->focusWidget(), field); // the panel opens with the caret in it
        QTest::keyClick(field, Qt::Key_Return);
        // Enter in the empty field must respect the same rule as the disabled button, or the
        // server would be asked again with no password.
        QCOMPARE(rig.view->attempt(), 0);
        field->setText(QStringLiteral("right"));
        // The button eases to its enabled look.
        auto *ready = tryAgain->findChild<MotionValue *>(QStringLiteral("RDPReadyLook"));
        QVERIFY(ready && ready->isMoving());
        QCOMPARE(ready->motion().durationMs, 150);
        QTRY_COMPARE_WITH_TIMEOUT(ready->number(), 1.0, deadlineMs);
        tryAgain->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.view->attempt(), 1, deadlineMs);
        // The new attempt connects with the newly typed password and without a further press of
        // Connect.
        QCOMPARE(rig.driver().lastPassword, QStringLiteral("right"));
    }

    // Reconnect and an enabled Try Again sit on the session colour, read like every other
    // session colour also when it is stored without "#".
    void outcomeButtonsReadTheSessionColour()
    {
        const QColor violet(0x7C, 0x3A, 0xED);
        const auto fill = [](QPushButton *button) {
            // Six pixels from the left edge at half height lies beside symbol and label, so this
            // reads the bare fill of the button.
            return button->grab().toImage().pixelColor(6, button->height() / 2);
        };
        {
            TabRig rig;
            rig.session.colorHex = QStringLiteral("7C3AED");
            rig.open();
            rig.connectWith(QStringLiteral("pw"));
            rig.event(RDPSessionEvent::of(K::connected));
            rig.event(RDPSessionEvent::of(K::disconnected));
            QPushButton *reconnect = nullptr;
            QTRY_VERIFY((reconnect = rig.find<QPushButton>(QStringLiteral("RDPReconnectButton"))));
            // Saved without the hash sign, the colour would be no valid colour name as it stands;
            // the fill shows that it was still read.
            QCOMPARE(fill(reconnect), violet);
            // Its arrow stands 6 apart from "Reconnect", Try Again's 7 (Qt's own label keeps 4).
            auto *label = dynamic_cast<SymbolTextButton *>(reconnect);
            QVERIFY(label);
            QCOMPARE(label->spacing(), 6);
        }
        TabRig rig;
        rig.session.colorHex = QStringLiteral("7C3AED");
        rig.open();
        rig.connectWith(QStringLiteral("wrong"));
        rig.event(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::authenticationFailure)));
        auto *tryAgain = rig.find<QPushButton>(QStringLiteral("RDPTryAgainButton"));
        QVERIFY(tryAgain);
        auto *tryAgainLabel = dynamic_cast<SymbolTextButton *>(tryAgain);
        QVERIFY(tryAgainLabel);
        QCOMPARE(tryAgainLabel->spacing(), 7);
        // While it is disabled the button carries the dark neutral fill. Read together with the
        // later check, this shows that the session's colour comes with the password.
        QCOMPARE(fill(tryAgain), QColor(0x19, 0x1A, 0x1B));
        rig.find<QLineEdit>(QStringLiteral("RDPPasswordField"))->setText(QStringLiteral("right"));
        auto *ready = tryAgain->findChild<MotionValue *>(QStringLiteral("RDPReadyLook"));
        // The fill is sampled only once the easing has ended; any earlier it would be a mix of the
        // dark fill and the violet.
        QTRY_COMPARE_WITH_TIMEOUT(ready->number(), 1.0, deadlineMs);
        QCOMPARE(fill(tryAgain), violet);
    }

    void standardSecurityIsAllowedPerHostOnlyWhenAsked()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        // The permission is off in the first connection's settings, so the plain attempt never
        // falls back to the older security by itself.
        QVERIFY(!rig.driver().lastConfig.allowStandardSecurity);
        rig.event(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::protocolFailure)));
        auto *allow = rig.find<QPushButton>(QStringLiteral("RDPAllowStandardSecurityButton"));
        QVERIFY(allow);
        // The answer is queued before the click, because the click does not return until the box
        // is closed.
        answerNextMessageBox(QMessageBox::Cancel);
        allow->click();
        // Refusing leaves the saved session as it was and starts no new attempt.
        QVERIFY(rig.saved.isEmpty());
        QCOMPARE(rig.view->attempt(), 0);
        answerNextMessageBox(QMessageBox::Yes);
        allow->click();
        QCOMPARE(rig.saved.size(), 1);
        // The permission is stored with the session, through the save service, so it holds for
        // this host also in later connections.
        QVERIFY(rig.saved.first().allowStandardRDPSecurity);
        QTRY_COMPARE_WITH_TIMEOUT(rig.view->attempt(), 1, deadlineMs);
        // The retry must use the changed session. With the old settings it would connect without
        // the permission and fail in the same way again.
        QVERIFY(rig.driver().lastConfig.allowStandardSecurity);
        // The details say so until the security is negotiated.
        rig.event(RDPSessionEvent::of(K::connected));
        QTRY_VERIFY_WITH_TIMEOUT(rig.find<QPushButton>(QStringLiteral("RDPInfoButton")), deadlineMs);
        rig.find<QPushButton>(QStringLiteral("RDPInfoButton"))->click();
        auto *info = rig.find<RDPInfoPanel>(QStringLiteral("RDPInfoPanel"));
        QVERIFY(info);
        // The text lists what the client offers, so the older security appears in it just because
        // the permission was given. Without it the same field ends after TLS, as
        // infoPanelShowsWhatWasNegotiated expects.
        QCOMPARE(info->value(QStringLiteral("Security")), QStringLiteral("Auto (NLA \u00B7 TLS \u00B7 Standard RDP)"));
    }

    void vaultPasswordConnectsOrFallsBackToTheForm()
    {
        // The server, the settings and the network object are declared before the rigs, so they
        // are still there while the rigs are destroyed. The rigs reach them through a function
        // that holds references.
        test::VaultTestServer server;
        QVERIFY(server.listen());
        server.addMount(QStringLiteral("secret"), test::VaultTestServer::KvVersion::v2);
        server.putSecret(QStringLiteral("secret"), QStringLiteral("rdp/web01"), {{QStringLiteral("password"), QStringLiteral("from-vault")}});
        // The delay of 300 ms keeps the fetching card up long enough for the checks that follow
        // the opening.
        server.delaySecret(QStringLiteral("secret"), QStringLiteral("rdp/web01"), 300);
        server.denySecret(QStringLiteral("secret"), QStringLiteral("rdp/locked"), {QStringLiteral("permission denied")});
        auto defaults = viewDefaults();
        // Keeps the token in memory, so the test neither reads nor changes the keychain of the
        // machine it runs on.
        MemoryKeychain keychain;
        VaultSettings settings{*defaults, VaultKeychain(VaultKeychain::defaultService, &keychain)};
        settings.setEnabled(true);
        settings.setServerURLString(server.baseUrl().toString());
        (void)settings.setToken(server.token);
        QNetworkAccessManager network;

        TabRig rig;
        rig.vault = [&] { return VaultContext{&settings, &rig.audit, &network, std::chrono::milliseconds(5000)}; };
        // The part before the hash sign is the secret's path, the part after it names the field to
        // read.
        rig.session.secretRef = QStringLiteral("rdp/web01#password");
        rig.open();
        QCOMPARE(rig.surface().card(), Card::vaultFetch);
        QVERIFY(rig.texts().contains(QStringLiteral("Fetching credentials from Vault\u2026")));
        // The card shows the path without the field name, so the user sees which secret is asked
        // for.
        QVERIFY(rig.texts().contains(QStringLiteral("rdp/web01")));
        QCOMPARE(test::drawnPixelSize(*rig.find<QLabel>(QStringLiteral("RDPVaultFetchTitle"))), 12.5);
        QCOMPARE(test::drawnPixelSize(*rig.find<QLabel>(QStringLiteral("RDPVaultFetchPath"))), 10.5);
        test::saveShot(*rig.view, QStringLiteral("rdp-card-vault"));
        // No button was pressed: a fetched password connects by itself.
        QTRY_COMPARE_WITH_TIMEOUT(rig.driver().connects, 1, deadlineMs);
        QCOMPARE(rig.driver().lastPassword, QStringLiteral("from-vault"));

        TabRig locked;
        locked.vault = rig.vault;
        locked.session.secretRef = QStringLiteral("rdp/locked#password");
        locked.open();
        // A refused secret leads to the ordinary password card and not to a failure, so the user
        // can still go on by hand.
        QTRY_COMPARE_WITH_TIMEOUT(locked.surface().card(), Card::password, deadlineMs);
        QLabel *error = locked.find<QLabel>(QStringLiteral("RDPVaultError"));
        QVERIFY(error);
        // Only the beginning and the end are fixed. The part between comes from the refusal and
        // may read differently.
        QVERIFY2(error->text().startsWith(QStringLiteral("Vault: ")), qPrintable(error->text()));
        QVERIFY(error->text().endsWith(QStringLiteral(" \u2014 enter the password manually.")));
        QCOMPARE(test::drawnPixelSize(*error), 10.5);
        // Without a password from Vault the tab must wait; connecting with an empty one would only
        // fail at the server.
        QCOMPARE(locked.driver().connects, 0);
        test::saveShot(*locked.view, QStringLiteral("rdp-card-vault-error"));
        locked.connectWith(QStringLiteral("typed"));
        QCOMPARE(locked.driver().lastPassword, QStringLiteral("typed"));

        // A reference naming its mount is shown as written, up to its field.
        TabRig mounted;
        mounted.vault = rig.vault;
        // The leading blank is there on purpose: the reference has to be read, and shown on the
        // card, without it.
        mounted.session.secretRef = QStringLiteral(" vault://secret/rdp/web01#password");
        mounted.open();
        QCOMPARE(mounted.surface().card(), Card::vaultFetch);
        QCOMPARE(mounted.find<QLabel>(QStringLiteral("RDPVaultFetchPath"))->text(), QStringLiteral("vault://secret/rdp/web01"));
        QTRY_COMPARE_WITH_TIMEOUT(mounted.driver().connects, 1, deadlineMs);
        QCOMPARE(mounted.driver().lastPassword, QStringLiteral("from-vault"));

        // The Vault password went with the connection: the next attempt fetches it again.
        rig.event(RDPSessionEvent::of(K::connected));
        QCOMPARE(rig.surface().password(), QString());
        rig.event(RDPSessionEvent::of(K::disconnected));
        QPushButton *reconnect = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reconnect = rig.find<QPushButton>(QStringLiteral("RDPReconnectButton"))), deadlineMs);
        reconnect->click();
        // The first rig is taken up again here. Its second attempt has a new driver, so the count
        // of connects begins at 0 and reaches 1 when the second fetch is done.
        QTRY_COMPARE_WITH_TIMEOUT(rig.view->attempt(), 1, deadlineMs);
        QCOMPARE(rig.surface().card(), Card::vaultFetch);
        QTRY_COMPARE_WITH_TIMEOUT(rig.driver().connects, 1, deadlineMs);
        QCOMPARE(rig.driver().lastPassword, QStringLiteral("from-vault"));
    }

    // Connect asks only for a host: with no password it is drawn muted and still connects,
    // with an empty password; without a host it is off.
    void connectNeedsOnlyAHost()
    {
        TabRig rig;
        rig.open();
        auto *button = rig.find<QPushButton>(QStringLiteral("RDPConnectButton"));
        QVERIFY(button && button->isEnabled());
        // Muted and disabled are two different things: at 0 the button is drawn as not ready,
        // although it can be pressed.
        QCOMPARE(button->findChild<MotionValue *>(QStringLiteral("RDPReadyLook"))->number(), 0.0);
        button->click();
        QCOMPARE(rig.driver().connects, 1);
        QCOMPARE(rig.driver().lastPassword, QString());

        TabRig hostless;
        hostless.session.host.clear();
        hostless.open();
        auto *off = hostless.find<QPushButton>(QStringLiteral("RDPConnectButton"));
        QVERIFY(off);
        QVERIFY(!off->isEnabled());
        // A password does not make up for the missing host, neither in whether the button works
        // nor in how it is drawn.
        hostless.find<QLineEdit>(QStringLiteral("RDPPasswordField"))->setText(QStringLiteral("pw"));
        QVERIFY(!off->isEnabled());
        QCOMPARE(off->findChild<MotionValue *>(QStringLiteral("RDPReadyLook"))->number(), 0.0);
    }

    void desktopInputReachesTheDriverOnlyWhileConnected()
    {
        auto owned = std::make_unique<FakeRDPDriver>();
        // The reference is taken before the driver moves into the engine, which owns it from then
        // on. The engine is declared before the desktop, so the desktop, which refers to it, goes
        // first.
        FakeRDPDriver &driver = *owned;
        RDPSession engine(std::move(owned));
        // Four bytes for each pixel and no padding, so a row is 1280 * 4 bytes and the data 800
        // such rows.
        driver.frame = RDPFrameSnapshot{1280, 800, 1280 * 4, QByteArray(1280 * 800 * 4, char(0x40)), {}};
        RDPDesktopWidget desktop(engine);
        // The frame is twice as wide as the widget, so it is drawn at half size, 640 by 400,
        // between bars of 200 above and below. The expected remote points follow from that.
        desktop.resize(640, 800);
        desktop.show();
        QTest::mouseClick(&desktop, Qt::LeftButton, {}, QPoint(320, 400));
        // There is a picture to click on but no connection, so the click must go nowhere.
        QVERIFY(driver.pointers.isEmpty());

        RDPConnectionConfig config;
        config.host = QStringLiteral("web01");
        engine.connect(config, QString());
        driver.onEvent(RDPSessionEvent::of(K::connected));
        QTest::mouseClick(&desktop, Qt::LeftButton, {}, QPoint(320, 400));
        QTest::mouseClick(&desktop, Qt::RightButton, {}, QPoint(10, 50));
        using P = FakeRDPDriver::Pointer;
        // The last four records are the two clicks. A press carries 0x8000 on top of its button
        // and the release the button alone. The right click at (10, 50) lies in the upper bar and
        // is held at the frame's first row, giving (20, 0).
        QCOMPARE(driver.pointers.mid(driver.pointers.size() - 4),
                 (QList<P>{{0x9000, 640, 400, false}, {0x1000, 640, 400, false}, {0xA000, 20, 0, false},
                           {0x2000, 20, 0, false}}));

        // A plain move counts only while the window is active; a drag always does.
        QWidget other;
        other.show();
        other.activateWindow();
        // Activation is up to the window system and takes a moment; the hover check is meaningful
        // only after the desktop's window has lost it.
        QTRY_VERIFY(!desktop.isActiveWindow());
        const qsizetype before = driver.pointers.size();
        QMouseEvent hover(QEvent::MouseMove, QPointF(320, 400), desktop.mapToGlobal(QPointF(320, 400)), Qt::NoButton,
                          Qt::NoButton, {});
        QApplication::sendEvent(&desktop, &hover);
        QCOMPARE(driver.pointers.size(), before);
        // The same move with the left button held. A drag that ran out of the active window must
        // still be followed, or the remote side would keep the button down at an old place.
        QMouseEvent drag(QEvent::MouseMove, QPointF(320, 400), desktop.mapToGlobal(QPointF(320, 400)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&desktop, &drag);
        QCOMPARE(driver.pointers.last(), (P{0x0800, 640, 400, false}));
        desktop.activateWindow();
        QTRY_VERIFY(desktop.isActiveWindow());
        QMouseEvent hoverActive(QEvent::MouseMove, QPointF(10, 50), desktop.mapToGlobal(QPointF(10, 50)), Qt::NoButton,
                                Qt::NoButton, {});
        QApplication::sendEvent(&desktop, &hoverActive);
        // The point is again in the upper bar, so the move arrives at row 0.
        QCOMPARE(driver.pointers.last(), (P{0x0800, 20, 0, false}));

        // One notch down as the angle, with no pixel distance given. The flags are those of
        // rdpWheelFlags for -120, 0x0388.
        QWheelEvent wheel(QPointF(320, 400), desktop.mapToGlobal(QPointF(320, 400)), {}, QPoint(0, -120),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&desktop, &wheel);
        QCOMPARE(driver.pointers.last(), (P{0x0388, 640, 400, false}));

        // The native key code decides the scancode, whatever the layout makes of it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, {}, 38, 0, 0, QStringLiteral("q"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, {}, 38, 0, 0, QStringLiteral("q"));
        QApplication::sendEvent(&desktop, &press);
        QApplication::sendEvent(&desktop, &release);
        QCOMPARE(driver.keys, (QList<std::pair<int, int>>{{0, 0x1E}, {0x8000, 0x1E}}));
        // A key held when focus leaves is released on the remote side.
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, {}, 113, 0, 0);
        QApplication::sendEvent(&desktop, &left);
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(&desktop, &focusOut);
        // Without this release the remote side would go on repeating the arrow. 0x8100 is the
        // release mark 0x8000 together with 0x0100 for an extended key.
        QCOMPARE(driver.keys.last(), (std::pair{0x8100, 0x4B}));
        // Without a native code (another window system) the text goes as Unicode.
        QKeyEvent unicode(QEvent::KeyPress, Qt::Key_Eacute, {}, 0, 0, 0, QStringLiteral("\u00E9"));
        QApplication::sendEvent(&desktop, &unicode);
        // Press and release both go out on the one key press, because a text without a key code
        // leaves nothing to wait for on release.
        QCOMPARE(driver.unicode, (QList<std::pair<int, int>>{{0, 0xE9}, {0x8000, 0xE9}}));

        QSignalSpy fullScreen(&desktop, &RDPDesktopWidget::fullScreenRequested);
        // Both F11 and Ctrl+Alt+Enter ask for full screen, so the signal must have come twice. The
        // desktop only asks; making the window is left to whoever listens.
        QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, {}, 95, 0, 0);
        QApplication::sendEvent(&desktop, &f11);
        QKeyEvent chord(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, 36, 0, 0);
        QApplication::sendEvent(&desktop, &chord);
        QCOMPARE(fullScreen.size(), 2);

        engine.stopMetrics(true);
    }

    // The middle and side buttons, the focus-in event and a held key's repeats.
    void desktopButtonsFocusAndRepeats()
    {
        auto owned = std::make_unique<FakeRDPDriver>();
        FakeRDPDriver &driver = *owned;
        RDPSession engine(std::move(owned));
        // The same frame and widget size as in the test above, so the middle of the widget is
        // again (640, 400) on the remote side.
        driver.frame = RDPFrameSnapshot{1280, 800, 1280 * 4, QByteArray(1280 * 800 * 4, char(0x40)), {}};
        RDPDesktopWidget desktop(engine);
        desktop.resize(640, 800);
        desktop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop));
        RDPConnectionConfig config;
        config.host = QStringLiteral("web01");
        engine.connect(config, QString());
        driver.onEvent(RDPSessionEvent::of(K::connected));

        using P = FakeRDPDriver::Pointer;
        // Cleared so that the list below can be compared whole; showing the window may have left
        // pointer events behind.
        driver.pointers.clear();
        for (const Qt::MouseButton button : {Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton})
            QTest::mouseClick(&desktop, button, {}, QPoint(320, 400));
        // The middle button uses the plain pointer event. The two side buttons need the extended
        // one, marked true, where 1 and 2 name the button and 0x8000 still marks the press.
        QCOMPARE(driver.pointers, (QList<P>{{0xC000, 640, 400, false},
                                            {0x4000, 640, 400, false},
                                            {0x8001, 640, 400, true},
                                            {0x0001, 640, 400, true},
                                            {0x8002, 640, 400, true},
                                            {0x0002, 640, 400, true}}));

        // Taking the focus tells the remote side, while connected.
        desktop.clearFocus();
        const int focusIns = driver.focusIns;
        desktop.activateWindow();
        desktop.setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(desktop.hasFocus());
        // Exactly one more than before: activating the window and setting the focus must not be
        // reported as two.
        QCOMPARE(driver.focusIns, focusIns + 1);

        // A held key repeats its press; the repeats' releases are not sent, the last one is.
        driver.keys.clear();
        // One first press and two repeats. Each repeat also brings a release marked as a repeat,
        // as X11 sends them.
        for (const bool repeat : {false, true, true}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, {}, 38, 0, 0, QStringLiteral("a"), repeat);
            QApplication::sendEvent(&desktop, &press);
            if (repeat) {
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, {}, 38, 0, 0, QStringLiteral("a"), true);
                QApplication::sendEvent(&desktop, &release);
            }
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, {}, 38, 0, 0, QStringLiteral("a"));
        QApplication::sendEvent(&desktop, &release);
        // Three presses and one release. Had the repeats' releases been passed on, the remote side
        // would see the key typed three times and not held.
        QCOMPARE(driver.keys, (QList<std::pair<int, int>>{{0, 0x1E}, {0, 0x1E}, {0, 0x1E}, {0x8000, 0x1E}}));

        engine.stopMetrics(true);
    }

    // Full screen: the floating bar sends its keys (two of them audited), shows the capture
    // state beside the hint pill, hides itself after a while and comes back from the top
    // edge; Exit and Ctrl+Shift+F leave, and Ctrl+Shift+F never reaches the remote desktop.
    void fullScreenBarSendsKeysAndLeaves()
    {
        auto defaults = viewDefaults();
        AuditLogStore audit(std::nullopt, *defaults);
        auto owned = std::make_unique<FakeRDPDriver>();
        FakeRDPDriver &driver = *owned;
        RDPSession engine(std::move(owned));
        driver.frame = RDPFrameSnapshot{1280, 800, 1280 * 4, QByteArray(1280 * 800 * 4, char(0x40)), {}};
        RDPConnectionConfig config;
        config.host = QStringLiteral("web01");
        engine.connect(config, QString());
        driver.onEvent(RDPSessionEvent::of(K::connected));
        Session session;
        // Set by hand, as no rig prepares this session; the window and its audit records are given
        // it directly.
        session.id = QUuid::createUuid();
        session.name = QStringLiteral("Web 01");
        session.host = QStringLiteral("web01");
        session.type = SessionType::rdp;
        // Both are guarded pointers: the window deletes itself when it is left, and the test has
        // to notice that without touching it.
        QPointer<RDPDesktopWidget> desktop = new RDPDesktopWidget(engine);
        QPointer<RDPFullScreenWindow> window = new RDPFullScreenWindow(desktop, session, engine, &audit);
        window->resize(1000, 650);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        RDPFullScreenContent &content = *window->content();
        QFrame *bar = content.controlsBar();
        QTRY_VERIFY(bar->isVisible());
        // The bar slides in, so it is waited for above; at rest it stands 12 below the top edge.
        QCOMPARE(bar->y(), 12);
        // The bar casts a soft shadow, strongest just below it, that leaves the bar's own fill clear.
        QWidget *shadow = content.barShadow();
        QTRY_VERIFY(shadow && shadow->isVisible());
        QTRY_VERIFY(shadow->geometry().contains(bar->geometry()));
        {
            const QImage cast = shadow->grab().toImage();
            // The point is three pixels under the bar's lower edge, turned from the content's
            // coordinates into those of the shadow widget, which is what the picture shows.
            const QPoint below = bar->geometry().center() + QPoint(0, bar->height() / 2 + 3) - shadow->pos();
            const QPoint inside = bar->geometry().center() - shadow->pos();
            QVERIFY2(cast.pixelColor(below).alpha() > 20, qPrintable(QString::number(cast.pixelColor(below).alpha())));
            // The shadow is cut out under the bar. Anything drawn there would shine through the
            // bar's translucent fill and darken it.
            QCOMPARE(cast.pixelColor(inside).alpha(), 0);
        }
        QStringList labels;
        for (QPushButton *button : bar->findChildren<QPushButton *>())
            labels << button->text();
        // The order is also the order on the bar. The list shows that no further button, such as
        // one for the Windows menu by another name, has crept in.
        QCOMPARE(labels, (QStringList{"Ctrl+Alt+Del", "Task Mgr", "\u229E Win", "Alt+Tab", "Esc", "Exit"}));
        const auto key = [bar](const QString &label) {
            for (QPushButton *button : bar->findChildren<QPushButton *>())
                if (button->text() == label)
                    return button;
            // The cast gives both returns of the lambda the same type, which its deduced return
            // type needs.
            return static_cast<QPushButton *>(nullptr);
        };
        QCOMPARE(key("Alt+Tab")->toolTip(), QStringLiteral("Send Alt+Tab to the remote session"));
        QCOMPARE(key("Exit")->toolTip(), QStringLiteral("Exit full screen (Ctrl+Shift+F)"));

        // Task Manager sends Ctrl+Shift+Esc and is audited; Esc is sent and not audited.
        const qsizetype before = driver.keys.size();
        key("Task Mgr")->click();
        // The chord must reach the driver as well as the log: a record without keys sent would
        // claim something that did not happen.
        QVERIFY(driver.keys.size() > before);
        QVERIFY(driver.keys.contains(std::pair{0, 0x01})); // Esc pressed inside the chord
        QCOMPARE(audit.recentEvents().first().action, QStringLiteral("rdp_open_task_manager"));
        // The number of records is taken after the audited key, so Esc is measured by itself.
        const qsizetype events = audit.recentEvents().size();
        key("Esc")->click();
        QCOMPARE(audit.recentEvents().size(), events);
        key("Ctrl+Alt+Del")->click();
        QCOMPARE(audit.recentEvents().first().action, QStringLiteral("rdp_send_ctrl_alt_del"));

        // Released input: grey dot and the pill; captured: green dot, the pill fades out.
        auto *dot = bar->findChild<QLabel *>(QStringLiteral("RDPFullScreenCaptureDot"));
        // Taking the focus away releases the input, and the dot and the pill follow from the
        // engine's state.
        desktop->clearFocus();
        QTRY_VERIFY(!engine.inputCaptured());
        QTRY_VERIFY(content.hintPill()->isVisible());
        QCOMPARE(dot->toolTip(), QStringLiteral("Click the desktop to capture input"));
        QVERIFY(content.hintPill()->isVisible());
        // The pill lies over the desktop and asks for a click on it, so a click on the pill has to
        // pass through to what is below.
        QVERIFY(content.hintPill()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(content.hintPill()->findChild<QLabel *>(QStringLiteral("RDPFullScreenHintText"))->text(),
                 QStringLiteral("Input released \u2014 click the desktop to resume  \u00B7  Ctrl+Shift+F to exit"));
        // 11.5 in the window's pixels (a point size of 11.5 drew it a third larger).
        QCOMPARE(QFontInfo(content.hintPill()->findChild<QLabel *>(QStringLiteral("RDPFullScreenHintText"))->font())
                     .pixelSize(),
                 12);
        // QRect counts its last pixel row as inside, hence the 1: the pill ends 40 above the lower
        // edge of the content.
        QCOMPARE(content.hintPill()->geometry().bottom() + 1, content.height() - 40);
        // The pill, the bar and its keys carry half-point outlines in white at 14 %, 12 % and 14 %.
        expectRoundCorners(content.hintPill());
        // White at 14 % is 0.14 * 255, rounded to 36, and 12 % gives 31 in the same way.
        QCOMPARE(HairlineOutline::of(content.hintPill())->color(), QColor(255, 255, 255, 36));
        QCOMPARE(HairlineOutline::of(bar)->color(), QColor(255, 255, 255, 31));
        QCOMPARE(HairlineOutline::of(key("Esc"))->color(), QColor(255, 255, 255, 36));
        // The half-point line is drawn by the outline object, so the style sheet must not ask for
        // one as well.
        QVERIFY(!bar->styleSheet().contains(u"0.5px"_s));
        test::saveShot(*window, QStringLiteral("rdp-full-screen-bar"));
        // Sets the state directly instead of through the focus, so the checks that follow do not
        // depend on the window system giving it.
        engine.setInputCaptured(true);
        QCOMPARE(dot->toolTip(), QStringLiteral("Keyboard & mouse captured"));
        // The dot eases to green with the pill's fade.
        auto *dotColour = dot->findChild<MotionValue *>(QStringLiteral("RDPFullScreenCaptureColour"));
        QVERIFY(dotColour && dotColour->isMoving());
        QCOMPARE(dotColour->motion().durationMs, 200);
        // The sample lies inside the dot. It is waited for, because the colour passes through
        // mixtures of grey and green on the way.
        QTRY_COMPARE_WITH_TIMEOUT(dot->grab().toImage().pixelColor(3, 3), QColor(QStringLiteral("#34C759")), deadlineMs);
        QTRY_VERIFY(!content.hintPill()->isVisible());

        // The bar slides away by itself and comes back when the pointer touches the top edge.
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), deadlineMs);
        QVERIFY(!shadow->isVisible());
        // Sent by hand to the strip along the top edge, so the test needs no real pointer there.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(content.hoverStrip(), &enter);
        QVERIFY(content.showsControls());
        QTRY_COMPARE(bar->y(), 12);
        content.setTopInset(32);
        // With an inset of 32 the bar stands 8 below it, at 40, and takes its new place at once.
        QCOMPARE(bar->y(), 40);

        // Ctrl+Shift+F leaves, and the remote desktop never sees it.
        const qsizetype sent = driver.keys.size() + driver.unicode.size();
        QKeyEvent chord(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, 41, 0, 0,
                        QStringLiteral("F"));
        QApplication::sendEvent(desktop, &chord);
        QTRY_VERIFY(!window);
        QCOMPARE(driver.keys.size() + driver.unicode.size(), sent);
        // The desktop was handed to the window, and the guarded pointer tells whether it is still
        // there. Deleting a null pointer does nothing, so this holds in both cases. It must happen
        // before the engine, which the desktop refers to, goes out of scope.
        delete desktop.data();
    }

    // The toolbar's full screen opens one window, above every other, on the primary screen;
    // while it is open Ctrl+Shift+F leaves it from any window of the program (also with Alt
    // held) and reaches no view, while Ctrl+F alone still reaches the remote desktop.
    void fullScreenFromTheToolbar()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        // Goes through all top-level windows of the program and not the view's children, since the
        // full-screen window stands by itself. Closed ones that are not deleted yet are hidden and
        // do not count.
        const auto fullScreenWindows = [] {
            QList<RDPFullScreenWindow *> found;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *window = qobject_cast<RDPFullScreenWindow *>(top); window && window->isVisible())
                    found.append(window);
            return found;
        };
        QPushButton *button = rig.find<QPushButton>(QStringLiteral("RDPFullScreenButton"));
        QVERIFY(button);
        button->click();
        QTRY_COMPARE(fullScreenWindows().size(), 1);
        QPointer<RDPFullScreenWindow> window = fullScreenWindows().first();
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window->screen(), QGuiApplication::primaryScreen());
        // The button in the tab can still be pressed while full screen is on, and must not open a
        // second window on the same engine.
        button->click();
        QCOMPARE(fullScreenWindows().size(), 1);

        auto *desktop = window->findChild<RDPDesktopWidget *>();
        QVERIFY(desktop);
        QVERIFY(desktop->isVisible());
        // The desktop fills the whole window; the bar and the pill lie over it and take no room
        // from it.
        QCOMPARE(desktop->size(), window->size());
        const auto press = [](QWidget *to, Qt::KeyboardModifiers mods) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_F, mods, 41, 0, 0, QStringLiteral("f"));
            QApplication::sendEvent(to, &down);
        };
        const qsizetype before = rig.driver().keys.size();
        // Ctrl+F and Shift+F are each half of the chord. The first must arrive on the remote side,
        // and neither may close the window.
        press(desktop, Qt::ControlModifier);
        QVERIFY(rig.driver().keys.size() > before);
        press(desktop, Qt::ShiftModifier);
        QVERIFY(window);
        QVERIFY(window->isVisible());

        const qsizetype sent = rig.driver().keys.size();
        // Sent to the tab's view and not to the full-screen window, with Alt held as well: the
        // chord is caught for the whole program.
        press(rig.view.get(), Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QTRY_VERIFY(!window);
        QCOMPARE(rig.driver().keys.size(), sent);
        // Back in its tab, the desktop takes its keys again and the chord is no longer claimed.
        QTRY_VERIFY(rig.find<RDPDesktopWidget>(QString()));
        // Qt creates this kind of event as not accepted, and whoever wants the chord accepts it.
        // It must stay unaccepted, or the chord would be taken from the rest of the program after
        // full screen has ended.
        QKeyEvent chord(QEvent::ShortcutOverride, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::sendEvent(rig.view.get(), &chord);
        QVERIFY(!chord.isAccepted());

        // Closing the tab with full screen on takes the window with it.
        button->click();
        QTRY_COMPARE(fullScreenWindows().size(), 1);
        window = fullScreenWindows().first();
        // The view is destroyed with full screen still open. The window refers to the tab's
        // engine, so it must not outlive the tab.
        rig.view.reset();
        QVERIFY(!window);
        QVERIFY(fullScreenWindows().isEmpty());
    }

    // Full screen takes the screen of the tab's own window, not always the primary one: seen in
    // a second run of these tests on two screens.
    void fullScreenTakesTheTabsScreen()
    {
        // The folder and the screen file in it have to exist until the child has ended, which the
        // wait below ensures.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile config(dir.filePath(QStringLiteral("screens.json")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Two screens side by side: the second begins at x 1280, where the first one ends, and has
        // another size, so that the geometry tells them apart.
        config.write(R"({"screens":[{"name":"left","x":0,"y":0,"width":1280,"height":800,"logicalDpi":96},)"
                     R"({"name":"right","x":1280,"y":0,"width":1000,"height":650,"logicalDpi":96}]})");
        config.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The platform is chosen when a program starts, so the second screen cannot be added to
        // this run; it takes a process of its own.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
        child.setProcessEnvironment(environment);
        // The same program is started with the name of one test class, so that only that class
        // runs.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("RDPFullScreenScreensTest")});
        const bool finished = child.waitForFinished(120000);
        if (!finished)
            child.kill();
        QVERIFY(finished);
        const QByteArray output = child.readAllStandardOutput();
        // The exit code alone would not do: a skipped test also ends with 0, and the child skips
        // if it finds fewer than two screens. The line in its output proves that the test ran and
        // passed.
        QVERIFY2(output.contains("PASS   : RDPFullScreenScreensTest::opensOnTheTabsScreen()"), output.constData());
        QCOMPARE(child.exitCode(), 0);
    }

    void desktopRepaintsOnlyWhatChangedAndFollowsItsSize()
    {
        auto owned = std::make_unique<FakeRDPDriver>();
        FakeRDPDriver &driver = *owned;
        RDPSession engine(std::move(owned));
        RDPConnectionConfig config;
        config.host = QStringLiteral("web01");
        engine.connect(config, QString());
        // Given to the engine directly, without the driver's callback, which makes no difference
        // to the state it reaches.
        engine.apply(RDPSessionEvent::of(K::connected));
        driver.frame = RDPFrameSnapshot{1920, 1080, 1920 * 4, QByteArray(1920 * 1080 * 4, char(0x20)), {}};
        RDPDesktopWidget desktop(engine);
        desktop.resize(960, 540);
        desktop.show();
        QCOMPARE(desktop.frameSize(), QSize(1920, 1080));
        driver.frame->damage = {QRect(100, 100, 200, 100)};
        driver.onFrame();
        // The frame is drawn at half size, so the changed area becomes (50, 50) with 100 by 50.
        // One pixel more on every side, for the smoothing that blends neighbours, gives (49, 49)
        // with 102 by 52.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.lastRepaint(), QRect(49, 49, 102, 52), deadlineMs);

        // Several quick size changes send one size, the last, and only from the active window: a
        // window in the background sends its size when it comes forward.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Cleared after the other window has become active, so that sizes sent on first showing
        // are not counted.
        driver.resizes.clear();
        desktop.resize(1000, 600);
        desktop.resize(1100, 700);
        desktop.resize(1200, 800);
        // Twice the delay, so a size that was wrongly sent from the background would have arrived
        // by now.
        QTest::qWait(2 * RDPDesktopWidget::resizeDelayMs);
        QCOMPARE(driver.resizes.size(), 0);
        desktop.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&desktop));
        QTRY_COMPARE_WITH_TIMEOUT(driver.resizes.size(), 1, deadlineMs);
        // One request with the last size: 1000 by 600 and 1100 by 700 were overtaken before they
        // were sent.
        QCOMPARE(driver.resizes.first(), (std::pair{1200, 800}));

        // Every pixel of a paint is the picture or a black bar, also where the picture's edge
        // falls between pixels: nothing of what was drawn before shows through.
        for (const QSize size : {QSize(700, 395), QSize(1001, 400), QSize(1007, 563)}) {
            desktop.resize(size);
            // The target is filled with red first. A pixel the paint left out stays pure red,
            // which appears neither in the grey picture nor in the black bars.
            QPixmap stale(size);
            stale.fill(Qt::red);
            desktop.render(&stale);
            const QImage shown = stale.toImage();
            int red = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    red += shown.pixel(x, y) == qRgb(255, 0, 0);
            QCOMPARE(red, 0);
        }
        engine.stopMetrics(true);
    }

    // The picture is filtered when enlarged as when shrunk: between a black and a white remote
    // pixel the view shows a blend, not a hard step.
    void desktopSmoothsAnEnlargedPicture()
    {
        auto owned = std::make_unique<FakeRDPDriver>();
        FakeRDPDriver &driver = *owned;
        RDPSession engine(std::move(owned));
        // Two pixels of four bytes each: the first stays all zero, black, and the second is filled
        // with 0xFF, white.
        QByteArray pixels(2 * 4, char(0));
        pixels.replace(4, 4, QByteArray(4, char(0xFF)));
        driver.frame = RDPFrameSnapshot{2, 1, 2 * 4, pixels, {}};
        RDPDesktopWidget desktop(engine);
        // The picture is enlarged a hundredfold and fills the widget exactly, so the border
        // between the two remote pixels falls at x 100.
        desktop.resize(200, 100);
        QCOMPARE(desktop.frameSize(), QSize(2, 1));
        QPixmap shown(desktop.size());
        desktop.render(&shown);
        const QImage image = shown.toImage();
        QCOMPARE(image.pixelColor(2, 50), QColor(Qt::black));
        QCOMPARE(image.pixelColor(197, 50), QColor(Qt::white));
        const int middle = qGray(image.pixel(100, 50));
        // A hard step would give 0 or 255 here. The range around the middle grey leaves room for
        // the exact filter.
        QVERIFY2(middle > 64 && middle < 192, qPrintable(QString::number(middle)));
    }

    // While the desktop is shown, what is copied here from then on is offered (files before
    // their text, empty text never) and what the remote side copies lands here, not sent back.
    void clipboardFollowsTheRemoteDesktopWhileItIsShown()
    {
        auto owned = std::make_unique<FakeRDPDriver>();
        FakeRDPDriver &driver = *owned;
        RDPSession engine(std::move(owned));
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Put there before the desktop exists, to show that opening a tab does not hand the remote
        // side what was copied earlier.
        clipboard->setText(u"copied before"_s);
        auto desktop = std::make_unique<RDPDesktopWidget>(engine);
        // Sharing starts with the widget itself, without a connection or a shown window.
        QVERIFY(driver.sharing);
        QVERIFY(driver.localClipboard.isEmpty()); // what was there before is not offered

        clipboard->setText(u"kubectl get pods"_s);
        QCOMPARE(driver.localClipboard.size(), 1);
        QCOMPARE(driver.localClipboard.last().first, u"kubectl get pods"_s);
        clipboard->setText(QString());
        // An empty text means that the clipboard was cleared. Sent on, it would wipe what the
        // remote side has.
        QCOMPARE(driver.localClipboard.size(), 1); // empty text is not sent

        // Files win over the text that comes with them; URLs that are not all local files are no files.
        auto *both = new QMimeData;
        both->setUrls({QUrl::fromLocalFile(u"/tmp/a.txt"_s), QUrl::fromLocalFile(u"/tmp/b.txt"_s)});
        both->setText(u"a.txt b.txt"_s);
        // The clipboard takes ownership of the data, so the object must not be deleted here.
        clipboard->setMimeData(both);
        QCOMPARE(driver.localClipboard.last().second, QStringList({u"/tmp/a.txt"_s, u"/tmp/b.txt"_s}));
        // One web address among the files is enough to make the whole list no files, as handing
        // over just a part of what was copied would mislead.
        QCOMPARE(RDPClipboardExchange::localFiles({QUrl(u"https://example.org/x"_s), QUrl::fromLocalFile(u"/tmp/a"_s)}),
                 QStringList());

        // What the remote side copies lands here and is not sent back.
        const qsizetype offered = driver.localClipboard.size();
        // Setting the local clipboard raises the same change signal as a copy by the user. It must
        // be recognised as the remote side's own, or the two sides would pass the text back and
        // forth.
        driver.onRemoteText(u"from the remote side"_s);
        QCOMPARE(clipboard->text(), u"from the remote side"_s);
        driver.onRemoteFiles({u"/tmp/obre-rdp-dl1/report.pdf"_s});
        QCOMPARE(clipboard->mimeData()->urls(), QList<QUrl>({QUrl::fromLocalFile(u"/tmp/obre-rdp-dl1/report.pdf"_s)}));
        // A clipboard change may be reported a little later, so the events are processed before
        // the number of offers is compared.
        QCoreApplication::processEvents();
        QCOMPARE(driver.localClipboard.size(), offered);

        // An image copied here sends nothing but is a copy all the same: the remote side's
        // text copied here after it, and the remote side's files, are offered again.
        driver.onRemoteText(u"from the remote side"_s);
        QCoreApplication::processEvents();
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        clipboard->setImage(picture);
        // The count has not moved, as a picture is not offered; what it does is end the memory of
        // what came from the remote side.
        QCOMPARE(driver.localClipboard.size(), offered);
        clipboard->setText(u"from the remote side"_s);
        // The text is the same as the one the remote side sent, and yet it is offered: after the
        // picture it counts as a new copy made here.
        QCOMPARE(driver.localClipboard.size(), offered + 1);
        QCOMPARE(driver.localClipboard.last().first, u"from the remote side"_s);
        driver.onRemoteFiles({u"/tmp/obre-rdp-dl1/report.pdf"_s});
        QCoreApplication::processEvents();
        clipboard->setImage(picture);
        auto *again = new QMimeData;
        // The same path that came from the remote side, now copied by the user, so it has to go
        // out like any other file.
        again->setUrls({QUrl::fromLocalFile(u"/tmp/obre-rdp-dl1/report.pdf"_s)});
        clipboard->setMimeData(again);
        QCOMPARE(driver.localClipboard.size(), offered + 2);
        QCOMPARE(driver.localClipboard.last().second, QStringList({u"/tmp/obre-rdp-dl1/report.pdf"_s}));

        desktop.reset();
        // With the widget gone, sharing ends and the callback is cleared. A callback left in place
        // would refer to a deleted widget.
        QVERIFY(!driver.sharing);
        QVERIFY(!driver.onRemoteText);
    }

    // The details name the security the connection negotiated, never a fixed text.
    void infoPanelShowsWhatWasNegotiated()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        rig.find<QPushButton>(QStringLiteral("RDPInfoButton"))->click();
        auto *info = rig.find<RDPInfoPanel>(QStringLiteral("RDPInfoPanel"));
        QVERIFY(info);
        // Before the security is negotiated: what the client offers.
        QCOMPARE(info->value(QStringLiteral("Security")), QStringLiteral("Auto (NLA \u00B7 TLS)"));
        // The driver's values are changed first and then read by the tick, which is what refreshes
        // the panel. Without the tick the panel would go on showing the old text.
        rig.driver().security = RDPNegotiatedSecurity::nla;
        rig.driver().rtt = 42;
        rig.engine().metricsTick();
        QCOMPARE(info->value(QStringLiteral("Security")), QStringLiteral("NLA (CredSSP) over TLS"));
        QCOMPARE(info->value(QStringLiteral("Network RTT")), QStringLiteral("42 ms Good"));
        QCOMPARE(info->value(QStringLiteral("Host")), QStringLiteral("web01:3389"));
        QVERIFY(info->showsActions());
        QCOMPARE(info->value(QStringLiteral("Resolution")), QStringLiteral("1920 \u00D7 1080"));
        rig.driver().security = RDPNegotiatedSecurity::standardRDP;
        rig.engine().metricsTick();
        // A change of the security is picked up by the next tick, so the text follows the
        // connection and is not fixed by the first answer.
        QCOMPARE(info->value(QStringLiteral("Security")), QStringLiteral("Standard RDP security"));
        QCoreApplication::processEvents(); // the picture only: lay the changed chips out
        test::saveShot(*rig.view, QStringLiteral("rdp-connected-info"));
        // Hours appear once there are any: 425 s is 7 minutes and 5 seconds. They do not turn into
        // days: 93789 s is 26 hours, 3 minutes and 9 seconds. A negative time, as after a clock
        // change, counts as none.
        QCOMPARE(RDPInfoPanel::connectedForText(425), QStringLiteral("07:05"));
        QCOMPARE(RDPInfoPanel::connectedForText(3600), QStringLiteral("1:00:00"));
        QCOMPARE(RDPInfoPanel::connectedForText(93789), QStringLiteral("26:03:09"));
        QCOMPARE(RDPInfoPanel::connectedForText(-4), QStringLiteral("00:00"));
    }

    // The status section follows the engine's state; the remote actions show only while
    // connected and run the toolbar's own actions.
    void infoPanelFollowsTheState()
    {
        auto owned = std::make_unique<FakeRDPDriver>();
        FakeRDPDriver &driver = *owned;
        RDPSession engine(std::move(owned));
        Session session;
        session.name = QStringLiteral("Jump");
        session.host = QStringLiteral("win7");
        session.port = 0; // no port saved: the RDP default
        session.type = SessionType::rdp;
        int locks = 0;
        // Stands in for the toolbar's action. The panel is given the action itself, so its button
        // has to trigger it and needs no code of its own.
        QAction lock(QStringLiteral("Lock"));
        QObject::connect(&lock, &QAction::triggered, [&] { ++locks; });
        RDPInfoPanel info(session, engine, {&lock});
        QCOMPARE(info.statusText(), QStringLiteral("Idle"));
        QCOMPARE(info.value(QStringLiteral("Host")), QStringLiteral("win7:3389"));
        QCOMPARE(info.value(QStringLiteral("Network RTT")), QStringLiteral("Unavailable"));
        QCOMPARE(info.value(QStringLiteral("Certificate")), QStringLiteral("\u2014"));
        // The actions are given to the panel, but there is no remote desktop yet to act on.
        QVERIFY(!info.showsActions());

        RDPConnectionConfig config;
        config.host = session.host;
        engine.connect(config, QString());
        // A certificate presented before the connection is up is only named, in grey; once
        // connected it reads as trusted, in green.
        driver.certificate = RDPCertificateInfo{session.host, 3389, QString(), QStringLiteral("CN=ca"),
                                                QStringLiteral("aa:bb"), std::nullopt, std::nullopt};
        engine.apply(RDPSessionEvent::stageOf(RDPConnectionStage::startingDesktop));
        QCOMPARE(info.statusText(), QStringLiteral("Starting desktop"));
        // Finds the value's label by the name of its row, to read its colour, which the value
        // function does not give.
        const auto certificate = [&info] { return info.findChild<QLabel *>(QStringLiteral("RDPInfoValue:Certificate")); };
        QCOMPARE(info.value(QStringLiteral("Certificate")), QStringLiteral("Presented"));
        QVERIFY(certificate()->styleSheet().contains(u"#A0A0A0"_s));
        engine.apply(RDPSessionEvent::of(K::connected));
        QCOMPARE(info.value(QStringLiteral("Certificate")), QStringLiteral("Trusted"));
        QVERIFY(certificate()->styleSheet().contains(u"#34C759"_s));
        driver.certificate->commonName = QStringLiteral("win7.corp");
        // The panel does not notice a change inside the driver's certificate by itself; the tick
        // makes it read it again.
        engine.metricsTick();
        QCOMPARE(info.value(QStringLiteral("Certificate")), QStringLiteral("Trusted \u00B7 win7.corp"));
        QVERIFY(info.showsActions());
        // The plates draw no highlight of their own under the pointer.
        auto *lockButton = info.findChild<QPushButton *>(QStringLiteral("RDPInfoAction:Lock"));
        info.resize(280, 650);
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        // A real pointer move is needed, since a highlight would come from the window system's
        // hover state and not from a call.
        QTest::mouseMove(lockButton, QPoint(4, lockButton->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(lockButton->underMouse(), 5000);
        // Four pixels from the left edge lies beside the label. The fill under the pointer must be
        // the plate's ordinary colour.
        QCOMPARE(lockButton->grab().toImage().pixelColor(4, lockButton->height() / 2).name(), u"#191a1b"_s);
        lockButton->click();
        QCOMPARE(locks, 1);
        driver.rtt = 250;
        engine.metricsTick();
        QCOMPARE(info.value(QStringLiteral("Network RTT")), QStringLiteral("250 ms Poor"));
        QCoreApplication::processEvents();
        test::saveShot(info, u"rdp-info-panel-connected"_s);
        engine.apply(RDPSessionEvent::reconnectingAt(2, 5));
        QCOMPARE(info.statusText(), QStringLiteral("Reconnecting Attempt 2/5"));
        // The attempt number is part of the status itself, so the line for details, which a
        // failure uses, stays empty.
        QCOMPARE(info.statusDetail(), QString());
        // The connected time goes on counting through a reconnect, from the first connection.
        QVERIFY2(QRegularExpression(u"^\\d\\d:\\d\\d$"_s).match(info.value(QStringLiteral("Connected"))).hasMatch(),
                 qPrintable(info.value(QStringLiteral("Connected"))));
        // The last measured 250 ms is dropped with the connection and not shown on as if it were
        // still true.
        QCOMPARE(info.value(QStringLiteral("Network RTT")), QStringLiteral("Unavailable"));
        QVERIFY(!info.showsActions());
        engine.apply(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::tlsSecurityFailure)));
        QCOMPARE(info.statusText(), QStringLiteral("Failed"));
        QCOMPARE(info.statusDetail(), RDPError::of(RDPError::Case::tlsSecurityFailure).description());
        // A failure ends the count that went on through the reconnect: the time is a dash again
        // and not frozen at its last value.
        QCOMPARE(info.value(QStringLiteral("Connected")), QStringLiteral("\u2014"));
        engine.stopMetrics(true);
    }

    // What the saved session and the server name is shown as written, not read as markup.
    void infoPanelShowsNamesAsWritten()
    {
        auto owned = std::make_unique<FakeRDPDriver>();
        FakeRDPDriver &driver = *owned;
        RDPSession engine(std::move(owned));
        Session session;
        session.name = QStringLiteral("<b>Jump</b>");
        session.host = QStringLiteral("win7");
        session.username = QStringLiteral("<i>ops</i>");
        session.type = SessionType::rdp;
        RDPInfoPanel info(session, engine, {});
        driver.certificate = RDPCertificateInfo{session.host, 3389, QStringLiteral("<img src=\"x\">"),
                                                QStringLiteral("CN=ca"), QStringLiteral("aa:bb"), std::nullopt,
                                                std::nullopt};
        RDPConnectionConfig config;
        config.host = session.host;
        engine.connect(config, QString());
        // The connection is not up yet, so the name stands alone, without the word Trusted before
        // it. It has to appear with its brackets, where markup would have become an empty picture.
        QCOMPARE(info.value(QStringLiteral("Certificate")), QStringLiteral("<img src=\"x\">"));
        for (const QLabel *label : info.findChildren<QLabel *>()) {
            // Goes through every label in the panel, so one that is added later and left to guess
            // its format fails here as soon as it shows text.
            if (!label->text().isEmpty())
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
        }
    }

    // A long name or host stays on one line, cut with "…", and never widens the column past
    // what the tab leaves it (which would push the values and actions out of sight).
    void infoPanelHeaderKeepsLongNamesToOneLine()
    {
        RDPSession engine(std::make_unique<FakeRDPDriver>());
        Session session;
        session.name = QStringLiteral("Production domain controller for the eastern region datacenter");
        session.host = QStringLiteral("dc01.eastern-region.datacenter.corp.example.com");
        session.port = 0;
        session.type = SessionType::rdp;
        RDPInfoPanel info(session, engine, {});
        info.resize(280, 650);
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        auto *scroll = info.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The page inside the scroll area must not be wider than the opening, or values at the
        // right edge would be reachable only by scrolling sideways.
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(u"page %1 > viewport %2"_s.arg(scroll->widget()->width()).arg(scroll->viewport()->width())));
        // The shown text is shortened, so the label is found by its tool tip, which holds the name
        // or host in full. This also checks that the full text can still be read there.
        const auto shownLine = [&info](const QString &full) -> const QLabel * {
            for (const QLabel *label : info.findChildren<QLabel *>())
                if (label->toolTip() == full)
                    return label;
            return nullptr;
        };
        for (const QString &full : {session.displayName(), session.host + u":3389"_s}) {
            const QLabel *line = shownLine(full);
            QVERIFY2(line, qPrintable(full));
            // The label's text itself ends in the ellipsis, so it was cut to fit and not merely
            // clipped by the widget's edge.
            QVERIFY2(line->text().endsWith(u'\u2026'), qPrintable(line->text()));
            QVERIFY(!line->wordWrap());
        }
        // Every value keeps the room it needs to show in full where it can.
        for (const QString &row : {u"User"_s, u"Security"_s, u"Network RTT"_s, u"Resolution"_s}) {
            const auto *value = info.findChild<QLabel *>(u"RDPInfoValue:"_s + row);
            // Compares the room with what the text needs in the label's own font; a value pushed
            // aside by a long name would have less.
            QVERIFY2(value->isVisible() && value->width() >= value->fontMetrics().horizontalAdvance(value->text()),
                     qPrintable(row));
        }
        test::saveShot(info, u"rdp-info-panel-long-names"_s);
    }

    void glyphsFollowTheirFields()
    {
        // The logo replaces the label only when the label is exactly Win, in upper or lower case.
        // Longer labels that contain the word keep their text.
        for (const QString &label : {u"Win"_s, u"WIN"_s, u"win"_s})
            QVERIFY2(RDPKeyCap::showsLogo(label), qPrintable(label));
        for (const QString &label : {u"\u229E Win"_s, u"Windows"_s, u"Ctrl"_s})
            QVERIFY2(!RDPKeyCap::showsLogo(label), qPrintable(label));
        const RDPKeyCap shortCap(u"Esc"_s), longCap(u"A very long key name"_s);
        QCOMPARE(shortCap.sizeHint().height(), 24);
        QCOMPARE(longCap.sizeHint().height(), 24);
        // The cap grows with its label while the height stays at 24. The 60 pixels leave room for
        // different fonts.
        QVERIFY(longCap.sizeHint().width() > shortCap.sizeHint().width() + 60);
        // At 14 the gap is 0.075 of the size, 1.05. The same share of 10 would be 0.75, but the
        // gap is held at 1, as the panes would run together otherwise.
        QCOMPARE(windowsLogoGap(14), 1.05);
        QCOMPARE(windowsLogoGap(10), 1.0);
        // Every era with artwork of its own draws it, in its own colours: never the tint, never
        // the drawn mark.
        const auto logo = [](WindowsEra era, const QColor &tint) {
            QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            WindowsLogo::paint(painter, QRectF(0, 0, 48, 48), tint, era);
            return image;
        };
        // A tint that no logo has of its own, so any fully covered pixel in it must come from the
        // tint.
        const QColor magenta(u"#FF00FF"_s);
        // The classic era is the one that is drawn in the tint. It serves as the picture that the
        // other eras must differ from.
        const QImage classicMark = logo(WindowsEra::classic, magenta);
        for (WindowsEra era : {WindowsEra::win11, WindowsEra::win10, WindowsEra::winServer, WindowsEra::win7,
                               WindowsEra::winXP, WindowsEra::win95}) {
            const QImage drawn = logo(era, magenta);
            QVERIFY2(drawn != classicMark, qPrintable(windowsEraAsset(era)));
            bool tinted = false, painted = false;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    // Only fully covered pixels are judged. At the edges colour and transparency
                    // mix, and such a pixel proves neither that there is artwork nor that it is
                    // tinted.
                    painted = painted || pixel.alpha() == 255;
                    tinted = tinted || (pixel.alpha() == 255 && pixel.rgb() == magenta.rgb());
                }
            QVERIFY2(painted && !tinted, qPrintable(windowsEraAsset(era)));
        }

        using Q = RDPConnectionQuality;
        // The last row stands for a connection that has not been measured yet: no bar is lit,
        // there is no colour, and the name for screen readers says that it is measuring.
        const struct {
            std::optional<Q> quality;
            int lit;
            QString colour;
            QString label;
        } bars[] = {{Q::excellent, 4, u"#34c759"_s, u"Excellent"_s}, {Q::good, 3, u"#8bc34a"_s, u"Good"_s},
                    {Q::degraded, 2, u"#f59e0b"_s, u"Degraded"_s},   {Q::poor, 1, u"#f87171"_s, u"Poor"_s},
                    {std::nullopt, 0, QString(), u"Measuring"_s}};
        for (const auto &row : bars) {
            QCOMPARE(RDPSignalBars::litBars(row.quality), row.lit);
            // An invalid colour would still give a name, that of black, so it is turned into an
            // empty text before the comparison.
            QCOMPARE(RDPSignalBars::colour(row.quality).isValid() ? RDPSignalBars::colour(row.quality).name() : QString(),
                     row.colour);
            RDPSignalBars glyph;
            glyph.setQuality(row.quality);
            QCOMPARE(glyph.accessibleName(), row.label);
        }
    }

    // The bar's Disconnect is the cards' stop: it ends a live connection once.
    void toolbarDisconnectStopsTheConnection()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        QPushButton *disconnect = rig.find<QPushButton>(QStringLiteral("RDPDisconnectButton"));
        QVERIFY(disconnect);
        disconnect->click();
        // Exactly one: two calls would mean that the button is wired to both the toolbar and the
        // card.
        QCOMPARE(rig.driver().disconnects, 1);
    }

    // The bar over the desktop keeps every control whole and apart at 900, 1000 and 1280
    // pixels: no button narrower than its label, no text cut, nothing over its neighbour; the
    // endpoint gives way with an ellipsis.
    void toolbarKeepsEveryControlWhole()
    {
        TabRig rig;
        // Long on purpose: the endpoint is the text that has to give way at these widths.
        rig.session.host = QStringLiteral("win-build-agent-07.corp.example.com");
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        rig.engine().setInputCaptured(true);
        RDPToolbar *toolbar = rig.surface().toolbar();
        QVERIFY(toolbar);
        // The keyboard, power and full-screen symbols are drawn at 10 px beside the 11 px titles.
        for (const QString &name : {u"RDPInputButton"_s, u"RDPActionsButton"_s, u"RDPFullScreenButton"_s})
            QCOMPARE(rig.find<QPushButton>(name)->iconSize(), QSize(10, 10));
        // 440 and 600: the tab's share of a 1000 and a 1280 window beside the sidebar and the
        // dashboard column, where the buttons keep only their symbols.
        for (const int width : {900, 1000, 1280, 440, 600, 900}) {
            rig.view->resize(width, 680);
            QTRY_COMPARE_WITH_TIMEOUT(toolbar->width(), width, deadlineMs);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // The limit is 800: at 440 and 600 the buttons drop their titles, at 900 and above
            // they keep them.
            QCOMPARE(toolbar->isCompact(), width < 800);
            if (toolbar->isCompact())
                QVERIFY(!rig.find<QPushButton>(QStringLiteral("RDPFullScreenButton"))->toolTip().isEmpty());
            QList<std::pair<QString, QRect>> placed;
            for (QWidget *child : toolbar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (!child->isVisibleTo(toolbar) || child->width() == 0)
                    continue;
                // Widgets without an object name are reported by their class, so that a failure
                // message still points to something.
                const QString name = child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                                   : child->objectName();
                QVERIFY2(toolbar->rect().contains(child->geometry()), qPrintable(u"%1 leaves the bar at %2"_s.arg(name).arg(width)));
                if (auto *button = qobject_cast<QPushButton *>(child))
                    QVERIFY2(button->width() >= button->sizeHint().width() && button->width() >= button->minimumSizeHint().width(),
                             qPrintable(u"%1 cut at %2: %3 < %4"_s.arg(name).arg(width).arg(button->width()).arg(button->sizeHint().width())));
                QList<QLabel *> labels = child->findChildren<QLabel *>();
                // The child may be a label itself. The cast gives null for any other widget, and
                // the loop passes over null.
                labels.append(qobject_cast<QLabel *>(child));
                for (QLabel *label : labels) {
                    if (!label || !label->isVisibleTo(toolbar) || label->text().isEmpty())
                        continue;
                    QTextDocument doc;
                    // A label's text may hold markup, whose tags take no room on screen, so the
                    // width is measured on the plain text.
                    doc.setHtml(label->text());
                    const QString plain = label->textFormat() == Qt::PlainText ? label->text() : doc.toPlainText();
                    const int room = label->contentsRect().width() - label->margin() * 2;
                    // One pixel is allowed for rounding between the text's measure and the label's
                    // width.
                    QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(plain) <= room + 1,
                             qPrintable(u"\"%1\" cut at %2 (%3 > %4)"_s.arg(plain).arg(width)
                                            .arg(QFontMetrics(label->font()).horizontalAdvance(plain)).arg(room)));
                }
                // Compares with all those placed before, so by the end of the loop every pair has
                // been looked at once.
                for (const auto &[other, rect] : placed)
                    QVERIFY2(!rect.intersects(child->geometry()),
                             qPrintable(u"%1 overlaps %2 at %3"_s.arg(name, other).arg(width)));
                placed.append({name, child->geometry()});
            }
            QVERIFY(rig.find<QPushButton>(QStringLiteral("RDPFullScreenButton")));
            test::saveShot(*toolbar, u"rdp-toolbar-%1"_s.arg(width));
        }
    }

    // The buttons' titles give way before the endpoint is cut: wherever the titles show, the
    // endpoint shows whole.
    void toolbarCutsTitlesBeforeTheEndpoint()
    {
        TabRig rig;
        rig.session.host = QStringLiteral("192.168.10.20");
        rig.session.port = 0;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        // A measured round-trip time makes its chip appear in the bar, which leaves less room for
        // the endpoint.
        rig.driver().rtt = 42;
        rig.engine().metricsTick();
        RDPToolbar *toolbar = rig.surface().toolbar();
        QVERIFY(toolbar);
        auto *endpoint = rig.find<QLabel>(QStringLiteral("RDPEndpoint"));
        // Steps through 43 widths from 1280 down to 440, so the point where the bar turns compact
        // is passed wherever it lies for the fonts in use.
        for (int width = 1280; width >= 440; width -= 20) {
            rig.view->resize(width, 680);
            QTRY_COMPARE_WITH_TIMEOUT(toolbar->width(), width, deadlineMs);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY2(toolbar->isCompact() || endpoint->text() == u"192.168.10.20:3389"_s,
                     qPrintable(u"\"%1\" at %2"_s.arg(endpoint->text()).arg(width)));
            // Keeps the check above from passing for nothing: a bar that was compact at every
            // width would never have its endpoint looked at.
            if (width == 1280)
                QVERIFY(!toolbar->isCompact());
        }
    }

    // The capture pill names the state at once and eases its colours to it.
    void capturePillFollowsTheInput()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        auto *pill = rig.find<QLabel>(QStringLiteral("RDPCapturePill"));
        QVERIFY(pill);
        auto *look = pill->findChild<MotionValue *>(QStringLiteral("RDPCaptureLook"));
        QVERIFY(look);
        QCOMPARE(look->motion().durationMs, 200);
        QCOMPARE(int(look->motion().curve), int(Motion::Curve::easeInOut));
        // The text ends in these words after a symbol with markup of its own, so just the end is
        // compared.
        QVERIFY(pill->text().endsWith(u" Click to capture"_s));
        QCOMPARE(pill->toolTip(), u"Click the remote desktop to send keyboard & mouse"_s);
        QCOMPARE(test::drawnPixelSize(*pill), 10.5);
        // Padded 8 by 4, its half-point outline drawn over the edge instead of taking room.
        QCOMPARE(pill->contentsRect().topLeft(), QPoint(8, 4));
        // The outline is an object beside the label and not part of its style sheet. It stays the
        // same object, so its colour is read again after the input is captured.
        const HairlineOutline *outline = HairlineOutline::of(pill);
        QVERIFY(outline);
        QCOMPARE(outline->color(), QColor(0x34, 0x37, 0x3F));
        QCOMPARE(outline->cornerRadius(), 10.0);
        QVERIFY(!pill->styleSheet().contains(u"0.5px"_s));
        // The round-trip chip beside it: hidden before the first sample, then the time at the same size.
        auto *chip = rig.view->findChild<QWidget *>(QStringLiteral("RDPQualityChip"));
        QVERIFY(chip && chip->isHidden());
        rig.driver().rtt = 42;
        rig.engine().metricsTick();
        QVERIFY(!chip->isHidden());
        QCOMPARE(chip->toolTip(), u"Network round-trip time: 42 ms \u2014 Good"_s);
        auto *time = rig.find<QLabel>(QStringLiteral("RDPQualityText"));
        QCOMPARE(time->text(), u"42 ms"_s);
        QCOMPARE(test::drawnPixelSize(*time), 10.5);

        rig.view->window()->show();
        rig.view->window()->activateWindow();
        // A window that is not active can give its widgets no focus, and the capture below depends
        // on it.
        QVERIFY(QTest::qWaitForWindowActive(rig.view->window()));
        for (const QString &name : {u"RDPCapturePill"_s, u"RDPQualityChip"_s, u"RDPFullScreenButton"_s, u"RDPDisconnectButton"_s})
            expectRoundCorners(rig.view->findChild<QWidget *>(name));
        auto *desktop = rig.view->findChild<RDPDesktopWidget *>();
        QVERIFY(desktop);
        // Counts the steps of the look. It is set before the focus changes, and a single change
        // would mean that the colours jumped.
        QSignalSpy frames(look, &MotionValue::changed);
        desktop->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(pill->text().endsWith(u" Input captured"_s), deadlineMs);
        QCOMPARE(pill->toolTip(), u"Keyboard & mouse are being sent to the remote desktop"_s);
        QTRY_COMPARE_WITH_TIMEOUT(look->number(), 1.0, deadlineMs);
        QVERIFY2(frames.count() >= 2, "the pill eases to its captured look");
        QVERIFY(pill->text().contains(u"#34c759"_s));
        // The colour is written with its alpha first: 0x1f is 31 of 255, about 12 %. In the
        // outline below, 102 of 255 is 40 %.
        QVERIFY(pill->styleSheet().contains(u"#1f34c759"_s)); // green at 12 %
        QCOMPARE(outline->color(), QColor(0x34, 0xC7, 0x59, 102)); // green at 40 %
        // Emptied so that the way back is counted by itself and not together with the way there.
        frames.clear();
        // Any other widget in the same window will do: it takes the focus from the desktop, which
        // releases the input.
        rig.find<QPushButton>(QStringLiteral("RDPInputButton"))->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(pill->text().endsWith(u" Click to capture"_s), deadlineMs);
        QTRY_COMPARE_WITH_TIMEOUT(look->number(), 0.0, deadlineMs);
        QVERIFY2(frames.count() >= 2, "the pill eases back");
        QVERIFY(pill->styleSheet().contains(u"#ff191a1b"_s));
    }

    // Lock sends Windows+L at once, without asking, and is audited at info; a shut-down types
    // its command into the Run box. Not connected, nothing is sent and the record says why.
    void lockAndShutDownSendTheirKeys()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        RDPToolbar *toolbar = rig.surface().toolbar();
        QVERIFY(toolbar);
        rig.driver().keys.clear();
        toolbar->actionsMenu()->actions().at(0)->trigger();
        // The keys have been sent by the time the trigger returns, and no box is open that could
        // still be waiting for an answer.
        QVERIFY(!QApplication::activeModalWidget());
        // The Windows key goes down first and up last, with L pressed and released inside, as the
        // remote side needs for the shortcut. 0x0100 marks the Windows key as extended and 0x8000
        // a release.
        QCOMPARE(rig.driver().keys,
                 (QList<std::pair<int, int>>{{0x0100, 0x5B}, {0, 0x26}, {0x8000, 0x26}, {0x8100, 0x5B}}));
        const AuditEvent locked = rig.audit.recentEvents().first();
        QCOMPARE(locked.action, u"rdp_remote_lock"_s);
        QCOMPARE(locked.severity, AuditSeverity::info);
        QCOMPARE(locked.result, AuditResult::success);
        QCOMPARE(locked.message, u"RDP remote session lock on web01:3389"_s);

        rig.driver().unicode.clear();
        // This is the step after the question, so no dialog appears here; the menu and the panel
        // ask before they come to it.
        toolbar->performPowerAction(RDPRemotePowerAction::shutdown);
        // The command is typed over several turns of the event loop and recorded at the end, so
        // the record is what the test waits for.
        QTRY_VERIFY_WITH_TIMEOUT(rig.audit.recentEvents().first().action == u"rdp_remote_shutdown"_s, deadlineMs);
        QCOMPARE(rig.audit.recentEvents().first().severity, AuditSeverity::warning);
        QString typed;
        for (const auto &[flags, codepoint] : std::as_const(rig.driver().unicode))
            if (flags == 0)
                typed += QChar(codepoint);
        QCOMPARE(typed, u"shutdown /s /t 0"_s);

        // A connection being restored still has an engine and a driver, but nothing would receive
        // the keys.
        rig.event(RDPSessionEvent::reconnectingAt(1, 5));
        rig.driver().keys.clear();
        toolbar->lockRemote();
        QVERIFY(rig.driver().keys.isEmpty());
        // The refused lock is recorded too, as a failure with its reason, so the log shows that it
        // was tried.
        const AuditEvent refused = rig.audit.recentEvents().first();
        QCOMPARE(refused.action, u"rdp_remote_lock"_s);
        QCOMPARE(refused.result, AuditResult::failure);
        QCOMPARE(refused.errorMessage, std::optional(u"RDP session not connected"_s));
    }

    void powerActionsReportOnlyDeliveredCommands()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        RDPToolbar *toolbar = rig.surface().toolbar();
        QVERIFY(toolbar);
        test::saveShot(*rig.view, QStringLiteral("rdp-connected-toolbar"));
        QVERIFY(RDPToolbar::keysWarning(RDPRemotePowerAction::restart, rig.session).contains(u"\u201Cshutdown /r /t 0\u201D"_s));
        QCOMPARE(RDPToolbar::confirmationTitle(RDPRemotePowerAction::restart), u"Restart remote machine?"_s);
        QCOMPARE(RDPToolbar::confirmationTitle(RDPRemotePowerAction::shutdown), u"Shut down remote machine?"_s);
        // With port 0 saved, the question has to name 3389, the port in use, and not 0.
        Session portless = rig.session;
        portless.port = 0;
        QCOMPARE(RDPToolbar::confirmationText(RDPRemotePowerAction::shutdown, portless),
                 u"This affects the REMOTE Windows machine at web01:3389 \u2014 not this computer, and not the OBRE "
                 "connection."_s);
        QCOMPARE(rig.find<QPushButton>(QStringLiteral("RDPActionsButton"))->toolTip(),
                 u"Lock, sign out, restart, or shut down the remote Windows machine"_s);
        QCOMPARE(rig.find<QPushButton>(QStringLiteral("RDPActionsButton"))->property("symbolName").toString(),
                 u"power.circle"_s);
        QCOMPARE(rig.find<QPushButton>(QStringLiteral("RDPActionsButton"))->iconSize(), QSize(10, 10));
        // The panel asks in its own words; the menu and the panel show the same four actions.
        QCOMPARE(RDPToolbar::confirmationTitle(RDPRemotePowerAction::restart, true), u"Restart remote Windows?"_s);
        QCOMPARE(RDPToolbar::confirmationTitle(RDPRemotePowerAction::shutdown, true), u"Shut down remote Windows?"_s);
        QCOMPARE(RDPToolbar::confirmationText(RDPRemotePowerAction::restart, rig.session, true),
                 u"This sends `shutdown /r /t 0` to the REMOTE Windows machine. The RDP session will disconnect while "
                 "it reboots."_s);
        QCOMPARE(RDPToolbar::confirmationText(RDPRemotePowerAction::shutdown, rig.session, true),
                 u"This sends `shutdown /s /t 0` to the REMOTE Windows machine. It will power off and the RDP session "
                 "will disconnect."_s);
        // Titles are written into lists with marks for what the text does not say: a dash for the
        // separator and an exclamation mark for an action shown as destructive.
        QStringList menuTitles, panelTitles;
        for (QAction *action : toolbar->actionsMenu()->actions())
            menuTitles << (action->isSeparator() ? u"-"_s : action->text());
        for (QAction *action : toolbar->panelActions())
            panelTitles << action->text() + (action->property("destructive").toBool() ? u"!"_s : QString());
        QCOMPARE(menuTitles, (QStringList{u"Lock"_s, u"Sign Out"_s, u"-"_s, u"Restart\u2026"_s, u"Shut Down\u2026"_s}));
        QCOMPARE(panelTitles, (QStringList{u"Lock"_s, u"Sign Out"_s, u"Restart\u2026"_s, u"Shut Down\u2026!"_s}));

        // The panel's question leads its dialog; Cancel sends and records nothing.
        {
            const qsizetype recorded = rig.audit.recentEvents().size();
            QString question, detail;
            // The panel opens its question after the trigger has returned, so here the answer is
            // queued second, behind the question. For the menu, further down, it is the other way
            // round.
            toolbar->panelActions().at(2)->trigger();
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                question = box->text();
                detail = box->informativeText();
                box->button(QMessageBox::Cancel)->click();
            });
            // The text is filled in by the queued answer, so it also tells that the box was found
            // and closed.
            QTRY_VERIFY_WITH_TIMEOUT(!question.isEmpty(), deadlineMs);
            QCOMPARE(question, u"Restart remote Windows?"_s);
            QVERIFY(detail.startsWith(u"This sends `shutdown /r /t 0` to the REMOTE Windows machine."_s));
            rig.driver().keys.clear();
            // Gives anything wrongly set going by Cancel a moment to show up before the log and
            // the keys are checked.
            QTest::qWait(50);
            QCOMPARE(rig.audit.recentEvents().size(), recorded);
            QVERIFY(rig.driver().keys.isEmpty());
        }

        // The menu's question leads its dialog too, with the remote machine's address below it:
        // Cancel sends and records nothing, the destructive button runs the command.
        for (const bool confirm : {false, true}) {
            const qsizetype recorded = rig.audit.recentEvents().size();
            QString question, detail;
            // The menu asks at once, inside the trigger: the answer is queued before it.
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                question = box->text();
                detail = box->informativeText();
                // The button is picked by its role and not its title, so the test holds whatever
                // the button is called.
                for (QAbstractButton *button : box->buttons())
                    if (box->buttonRole(button) == (confirm ? QMessageBox::DestructiveRole : QMessageBox::RejectRole))
                        button->click();
            });
            // The menu counts its separator: index 3 is Restart and 4 Shut Down. In the panel's
            // list, which has none, Restart is at 2.
            toolbar->actionsMenu()->actions().at(confirm ? 4 : 3)->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!question.isEmpty(), deadlineMs);
            QCOMPARE(question, confirm ? u"Shut down remote machine?"_s : u"Restart remote machine?"_s);
            QVERIFY(detail.startsWith(u"This affects the REMOTE Windows machine at web01:3389 \u2014"_s));
            if (confirm) {
                // The number of records is compared before the newest is read, so an older
                // shut-down record cannot be taken for this one.
                QTRY_VERIFY_WITH_TIMEOUT(rig.audit.recentEvents().size() > recorded, deadlineMs);
                QCOMPARE(rig.audit.recentEvents().first().action, u"rdp_remote_shutdown"_s);
            } else {
                QTest::qWait(50);
                QCOMPARE(rig.audit.recentEvents().size(), recorded);
            }
        }

        // Sign Out acts at once, without a dialog.
        toolbar->actionsMenu()->actions().at(1)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.audit.recentEvents().isEmpty()
                                     && rig.audit.recentEvents().first().action == u"rdp_remote_sign_out"_s,
                                 deadlineMs);
        QCOMPARE(rig.audit.recentEvents().first().severity, AuditSeverity::warning);
        QCOMPARE(rig.audit.recentEvents().first().result, AuditResult::success);

        // From here on the driver reports that input was lost although the session counts as
        // connected, as when the link breaks while the command is typed.
        rig.driver().outcome = RDPInputOutcome::lost;
        toolbar->performPowerAction(RDPRemotePowerAction::restart);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.audit.recentEvents().isEmpty()
                                     && rig.audit.recentEvents().first().action == u"rdp_remote_restart"_s,
                                 deadlineMs);
        QCOMPARE(rig.audit.recentEvents().first().result, AuditResult::failure);
        QCOMPARE(rig.audit.recentEvents().first().message, QStringLiteral("RDP remote machine restart on web01:3389"));
        // The user is told as well as the log, since nothing else on the screen would show that
        // the command was lost.
        QCOMPARE(toolbar->noticeText(), QStringLiteral("The command did not reach the remote session"));

        rig.driver().outcome = RDPInputOutcome::delivered;
        toolbar->performPowerAction(RDPRemotePowerAction::shutdown);
        QTRY_VERIFY_WITH_TIMEOUT(rig.audit.recentEvents().first().action == u"rdp_remote_shutdown"_s, deadlineMs);
        QCOMPARE(rig.audit.recentEvents().first().result, AuditResult::success);

        // Once the session is gone nothing is typed and the record names why.
        rig.event(RDPSessionEvent::reconnectingAt(1, 5));
        toolbar->performPowerAction(RDPRemotePowerAction::restart);
        QTRY_VERIFY_WITH_TIMEOUT(rig.audit.recentEvents().first().action == u"rdp_remote_restart"_s, deadlineMs);
        QCOMPARE(rig.audit.recentEvents().first().result, AuditResult::failure);
        // The reason tells this failure apart from the lost one: here nothing was typed at all.
        QCOMPARE(rig.audit.recentEvents().first().errorMessage, std::optional(u"RDP session not connected"_s));
        rig.event(RDPSessionEvent::of(K::connected));

        // Task Manager sends Ctrl+Shift+Esc and is audited.
        rig.driver().keys.clear();
        auto *input = rig.find<QPushButton>(QStringLiteral("RDPInputButton"));
        QVERIFY(input);
        QTest::mouseClick(input, Qt::LeftButton);
        RDPSpecialKeysPopover *keys = toolbar->specialKeys();
        QTRY_VERIFY_WITH_TIMEOUT(keys->isVisible(), deadlineMs);
        test::saveShot(*keys, QStringLiteral("rdp-special-keys"));
        // Only the row under the pointer is lit: opening lights none, and no row waits for an
        // Enter that would send its keys unseen.
        {
            // A picture of the popover as it has just opened, taken before any row has been
            // pointed at.
            const QImage shot = keys->grab().toImage();
            for (const QString &title : {u"Ctrl + Alt + Del"_s, u"Escape"_s}) {
                QPushButton *row = keys->row(title);
                QCOMPARE(row->focusPolicy(), Qt::NoFocus);
                // Twelve pixels from the right edge lies clear of the row's title, so the sample
                // shows the row's background.
                const QPoint inside = row->mapTo(keys, QPoint(row->width() - 12, row->height() / 2));
                // The picture is in device pixels, so on a scaled screen the point has to be
                // multiplied before it is read.
                QCOMPARE(shot.pixelColor(inside * shot.devicePixelRatio()).name(), u"#191a1b"_s);
            }
        }
        QPushButton *taskManager = keys->row(QStringLiteral("Task Manager"));
        QVERIFY(taskManager);
        QCOMPARE(taskManager->toolTip(), QStringLiteral("Opens Task Manager on the remote desktop"));
        QTest::mouseClick(taskManager, Qt::LeftButton);
        // Scancode 0x01 with flags 0 is Esc going down, the last key of the chord.
        QVERIFY(rig.driver().keys.contains(std::pair{0, 0x01}));
        QCOMPARE(rig.audit.recentEvents().first().action, QStringLiteral("rdp_open_task_manager"));
        // The popover closes after a choice, so each of the next two choices has to open it again.
        QVERIFY(!keys->isVisible());
        // Keys that are not audited leave no record.
        const qsizetype recorded = rig.audit.recentEvents().size();
        QTest::mouseClick(input, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(keys->isVisible(), deadlineMs);
        QTest::mouseClick(keys->row(QStringLiteral("Escape")), Qt::LeftButton);
        QCOMPARE(rig.audit.recentEvents().size(), recorded);
        // The secure attention sequence is recorded as well.
        QTest::mouseClick(input, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(keys->isVisible(), deadlineMs);
        QTest::mouseClick(keys->row(QStringLiteral("Ctrl + Alt + Del")), Qt::LeftButton);
        QCOMPARE(rig.audit.recentEvents().first().action, QStringLiteral("rdp_send_ctrl_alt_del"));

        // A second press of the button closes the popover again.
        QTest::mouseClick(input, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(keys->isVisible(), deadlineMs);
        // The press on the button also counts as one outside the popover, which closes it. The
        // button must not take that for a closed popover and open it again at once; the short wait
        // would show it.
        QTest::mouseClick(input, Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!keys->isVisible());

        // A drop takes the toolbar away, and the open popover with it.
        QTest::mouseClick(input, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(keys->isVisible(), deadlineMs);
        // The popover may be deleted with the toolbar or only be hidden. The guarded pointer lets
        // the check below accept either.
        const QPointer<RDPSpecialKeysPopover> open = keys;
        rig.event(RDPSessionEvent::reconnectingAt(1, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!open || !open->isVisible(), deadlineMs);
    }

    // Restart and shut down are drawn as destructive items (title and symbol in red), lock and
    // sign-out as plain ones.
    void actionsMenuDrawsPowerItemsRed()
    {
        TabRig rig;
        rig.open();
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        QMenu *menu = rig.surface().toolbar()->actionsMenu();
        menu->ensurePolished();
        // The menu is never opened here, so it has to be given its size by hand for its rows to
        // have places and be drawn.
        menu->resize(menu->sizeHint());
        const QImage picture = menu->grab().toImage();
        test::saveShot(picture, QStringLiteral("rdp-actions-menu"));
        const auto redPixels = [&](QAction *action) {
            // Kept inside the picture, so that no pixel outside it is asked for.
            const QRect row = menu->actionGeometry(action).intersected(picture.rect());
            int red = 0;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x <= row.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    // Counts clear reds by their channels and not one exact colour, because the
                    // smoothed edges of letters mix with the background.
                    red += c.red() > 180 && c.green() < 120 && c.blue() < 120;
                }
            return red;
        };
        QStringList drawnRed;
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && redPixels(action) > 10)
                drawnRed << action->text();
        QCOMPARE(drawnRed, (QStringList{u"Restart\u2026"_s, u"Shut Down\u2026"_s}));
    }
};

// Registers the class with the test program under its name, as the child process below is started
// with such a name.
OBRE_TEST(RDPTabViewTest)

// Run by RDPTabViewTest::fullScreenTakesTheTabsScreen with two screens; skipped with one.
class RDPFullScreenScreensTest : public QObject {
    Q_OBJECT

private slots:
    // Opens a tab on the screen that is not the primary one and expects full screen there. On the
    // primary screen a window that ignored the tab's place would pass unnoticed.
    void opensOnTheTabsScreen()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (screens.size() < 2)
            QSKIP("needs two screens");
        // Picks whichever screen is not the primary one, without relying on the order in which the
        // platform lists them.
        QScreen *other = screens.at(0) == QGuiApplication::primaryScreen() ? screens.at(1) : screens.at(0);
        TabRig rig;
        rig.open();
        // The window exists because open has shown the view. It is given the screen and then moved
        // there, and the check below confirms that both agree before full screen is tried.
        rig.view->windowHandle()->setScreen(other);
        rig.view->move(other->geometry().topLeft() + QPoint(20, 20));
        QCOMPARE(rig.view->screen(), other);
        rig.connectWith(QStringLiteral("pw"));
        rig.event(RDPSessionEvent::of(K::connected));
        QPushButton *button = rig.find<QPushButton>(QStringLiteral("RDPFullScreenButton"));
        QVERIFY(button);
        button->click();
        // Gives the visible full-screen window or null, so that it can be waited for. The cast
        // makes both returns of the lambda the same type.
        const auto shown = [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<RDPFullScreenWindow *>(top); found && found->isVisible())
                    return found;
            return static_cast<RDPFullScreenWindow *>(nullptr);
        };
        QTRY_VERIFY(shown());
        RDPFullScreenWindow *window = shown();
        QCOMPARE(window->screen(), other);
        // The window covers its screen exactly. Its left edge at 1280 and its size of 1000 by 650
        // also rule out the primary screen's geometry.
        QCOMPARE(window->geometry(), other->geometry());
        window->close();
    }
};

// This name is the argument with which fullScreenTakesTheTabsScreen starts the child process, and
// the class name also appears in the line it looks for, so renaming the class means changing both
// there.
OBRE_TEST(RDPFullScreenScreensTest)

#include "RDPTabViewTest.moc"
