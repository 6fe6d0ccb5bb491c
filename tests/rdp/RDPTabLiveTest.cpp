// The RDP tab end to end against a real RDP server (FreeRDP's shadow server over its own Xvfb)
// on loopback: the certificate question, the pin, the live desktop, a resize and a typed key.
#include "RdpServerFixture.h"
#include "SaveShot.h"
#include "TestExpected.h"
#include "TestHome.h"
#include "TestRegistry.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/session/RDPInputMapping.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPDesktopWidget.h"
#include "rdp/ui/RDPSessionSurface.h"
#include "rdp/ui/RDPSessionView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace obre;
using Card = RDPSessionSurface::Card;
using test::RdpServerFixture;
using test::errorText;

namespace {

constexpr int tabConnectDeadlineMs = 60000; // only catches a hang

void pressConnect(RDPSessionView &view)
{
    auto *button = view.findChild<QPushButton *>(QStringLiteral("RDPConnectButton"));
    QVERIFY(button && button->isEnabled());
    button->click();
}

void typeKey(QWidget &desktop, quint32 keycode)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, {}, keycode, 0, 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, {}, keycode, 0, 0);
    QApplication::sendEvent(&desktop, &press);
    QApplication::sendEvent(&desktop, &release);
}

} // namespace

class RDPTabLiveTest : public QObject {
    Q_OBJECT

private slots:
    void trustPinConnectAndType()
    {
        RdpServerFixture server;
        auto started = server.start();
        QVERIFY2(started, errorText(started).constData());
        auto reader = server.startLineReader();
        QVERIFY2(reader, errorText(reader).constData());
        const QString out = *reader;

        UserDefaults defaults(test::TestHome::current().root() + QStringLiteral("/rdp-live-tab.conf"));
        AuditLogStore audit(std::nullopt, defaults);
        RDPSessionManager manager(RDPSessionManager::Options{{}, &audit, std::nullopt});
        Session session;
        session.name = QStringLiteral("Shadow");
        session.host = server.host();
        session.port = server.port();
        session.type = SessionType::rdp;
        RDPTabServices services;
        services.manager = &manager;
        services.screenSize = [] { return std::optional(QSizeF(1920, 1080)); };
        const QUuid tab = QUuid::createUuid();
        RDPSessionView view(tab, session, services);
        view.resize(1000, 640);
        view.show();

        // The first connect asks to trust the server's own certificate.
        pressConnect(view);
        QTRY_VERIFY_WITH_TIMEOUT(view.surface()->card() == Card::certificate || view.surface()->card() == Card::failure,
                                 tabConnectDeadlineMs);
        QCOMPARE(view.surface()->card(), Card::certificate);
        const auto prompt = view.surface()->certificatePrompt();
        QVERIFY(prompt);
        QCOMPARE(RDPTrustStore::normalizeFingerprint(prompt->certificate.fingerprint),
                 RDPTrustStore::normalizeFingerprint(server.fingerprint()));
        QCOMPARE(prompt->certificate.host, server.host());
        QVERIFY(prompt->certificate.validUntil && *prompt->certificate.validUntil > QDateTime::currentDateTimeUtc());
        test::saveShot(view, QStringLiteral("rdp-live-trust-prompt"));

        view.findChild<QPushButton *>(QStringLiteral("RDPTrustButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(view.attempt(), 1, tabConnectDeadlineMs);
        QCOMPARE(manager.trustStore().check(server.host(), server.port(), server.fingerprint()),
                 RDPTrustStore::Verdict::trusted);
        // No password was typed: the new attempt waits for Connect.
        QCOMPARE(view.surface()->card(), Card::password);
        pressConnect(view);
        QTRY_VERIFY_WITH_TIMEOUT(view.surface()->card() == Card::connected || view.surface()->card() == Card::failure,
                                 tabConnectDeadlineMs);
        QCOMPARE(view.surface()->card(), Card::connected);
        RDPSession &engine = *view.surface()->engine();
        // The shadow server sends a picture only when its screen changes: one frame may be all
        // that comes of a still desktop.
        QTRY_VERIFY_WITH_TIMEOUT(engine.frameGeneration() >= 1, tabConnectDeadlineMs);
        RDPDesktopWidget *desktop = view.surface()->desktop();
        QTRY_COMPARE_WITH_TIMEOUT(desktop->frameSize(), QSize(1920, 1080), tabConnectDeadlineMs);
        QVERIFY(engine.driver().negotiatedSecurity().has_value());

        // The server's picture shows (the terminal is white on the black root window).
        QTRY_VERIFY_WITH_TIMEOUT(desktop->grab().toImage().pixelColor(desktop->width() / 20, desktop->height() / 10)
                                     != QColor(Qt::black),
                                 tabConnectDeadlineMs);
        test::saveShot(view, QStringLiteral("rdp-live-desktop"));

        // A smaller tab keeps the session: the size goes to the server (which may keep its own)
        // and the picture is drawn whole into the new size.
        const QSize before = desktop->size();
        view.resize(720, 480);
        QTRY_VERIFY_WITH_TIMEOUT(desktop->width() < before.width() && desktop->height() < before.height(),
                                 tabConnectDeadlineMs);
        const QRectF fitted = rdpFrameRect(QSizeF(desktop->size()), desktop->frameSize());
        QVERIFY(fitted.width() <= desktop->width() + 0.5 && fitted.height() <= desktop->height() + 0.5);
        QTRY_VERIFY_WITH_TIMEOUT(desktop->grab().toImage().pixelColor(
                                     QPoint(int(fitted.left() + fitted.width() / 20), int(fitted.top() + fitted.height() / 10)))
                                     != QColor(Qt::black),
                                 tabConnectDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(engine.requestedSize() == std::pair(desktop->width(), desktop->height()),
                                 tabConnectDeadlineMs);
        QCOMPARE(view.surface()->card(), Card::connected);
        test::saveShot(view, QStringLiteral("rdp-live-desktop-resized"));

        // Over the terminal (focus follows the pointer) type "ok" and Enter by native key codes.
        const QRectF shown = rdpFrameRect(QSizeF(desktop->size()), desktop->frameSize());
        const QPointF over(shown.left() + 100 * shown.width() / 1920, shown.top() + 100 * shown.height() / 1080);
        QMouseEvent move(QEvent::MouseMove, over, desktop->mapToGlobal(over), Qt::NoButton, {}, {});
        QApplication::sendEvent(desktop, &move);
        for (quint32 keycode : {32u, 45u, 36u})
            typeKey(*desktop, keycode);
        QTRY_COMPARE_WITH_TIMEOUT(RdpServerFixture::linesRead(out), QByteArray("ok"), tabConnectDeadlineMs);

        // The engine belongs to the manager: a new view of the same tab shows it still connected.
        RDPSessionView again(tab, session, services);
        QCOMPARE(again.surface()->engine(), &engine);
        QCOMPARE(again.surface()->card(), Card::connected);
        manager.closeSession(tab);
    }
};

OBRE_TEST(RDPTabLiveTest)

#include "RDPTabLiveTest.moc"
