#include "InventoryFixture.h"
#include "SidebarTestActions.h"
#include "TestRegistry.h"

#include "model/ui/TypedConfirmationDialog.h"
#include "monitoring/SessionStatusEngine.h"
#include "sessionlist/ui/SessionListPanel.h"
#include "sessionlist/ui/SessionRowDelegate.h"
#include "sessionlist/ui/TextPrompt.h"
#include "terminal/ReachabilityCoordinator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace obre;
using namespace obre::test;

namespace {

// Drops the payload onto the first row whose section key is `key`; true when accepted.
bool dropOn(SessionListPanel &panel, const QString &key, const QByteArray &payload,
            const QString &mimeType = SessionListPanel::dragMimeType)
{
    QListView *list = panel.listView();
    int row = 0;
    while (row < panel.model().rowCount()
           && panel.model().index(row, 0).data(SessionListModel::SectionKeyRole).toString() != key)
        ++row;
    if (row == panel.model().rowCount())
        return false;
    QMimeData mime;
    mime.setData(mimeType, payload);
    const QPointF at = list->visualRect(panel.model().index(row, 0)).center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &drop);
    return drop.isAccepted();
}

QByteArray idOf(const Session &session)
{
    return session.id.toString(QUuid::WithoutBraces).toUtf8();
}

Session find(const AppState &state, const QUuid &id)
{
    for (const Session &session : state.inventory().sessions())
        if (session.id == id)
            return session;
    return {};
}

} // namespace

class SessionListPanelTest : public QObject {
    Q_OBJECT
private slots:
    // An open RDP session's own connection state colours its row's dot, and the dot goes
    // back to grey when the session closes.
    void rdpRowsShowTheConnectionsOwnState()
    {
        InventoryWindow w;
        Session rdp = sessionIn(QStringLiteral("win-1"), "DEV");
        rdp.type = SessionType::rdp;
        w.seed({rdp});
        SessionListPanel panel(*w.state);
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        const QRect row = list->visualRect(panel.model().index(panel.model().rowOfSession(rdp.id), 0));
        const auto dotColour = [&] {
            return list->viewport()->grab().toImage().pixelColor(SessionRowDelegate::dotRect(row).center());
        };
        const QColor grey = dotColour();

        SessionStatusEngine &engine = w.h.sessionStatus;
        engine.setStatus(ClusterConnectionVisualState::healthy, rdp.id, SessionStatusSource::rdp);
        QTRY_COMPARE(dotColour().name(), QStringLiteral("#48bb78"));
        engine.setStatus(ClusterConnectionVisualState::disconnected, rdp.id, SessionStatusSource::rdp);
        QTRY_COMPARE(dotColour().name(), QStringLiteral("#e74c3c"));
        engine.removeStatus(rdp.id, SessionStatusSource::rdp);
        QTRY_COMPARE(dotColour(), grey);
    }

    void dropsThroughTheListsOwnMimeType()
    {
        InventoryWindow w;
        const Session web = sessionIn("web", "DEV");
        const Session db = sessionIn("db", "PROD");
        w.seed({web, db, sessionIn("api", "Apps", "edge")});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();

        // A session onto a subgroup of a custom label, then onto a plain group.
        QVERIFY(dropOn(panel, "Apps/edge", idOf(web)));
        QCOMPARE(find(*w.state, web.id).group, QStringLiteral("Apps"));
        QCOMPARE(find(*w.state, web.id).subgroup, QStringLiteral("edge"));
        QVERIFY(dropOn(panel, "LOCAL", idOf(web)));
        QCOMPARE(find(*w.state, web.id).group, QStringLiteral("LOCAL"));

        // Refused: the local shell, an unknown id, another MIME type, the place it already is.
        QVERIFY(!dropOn(panel, "DEV", idOf(w.local())));
        QVERIFY(!dropOn(panel, "DEV", QUuid::createUuid().toString().toUtf8()));
        QVERIFY(!dropOn(panel, "DEV", idOf(db), QStringLiteral("text/plain")));
        QVERIFY(!dropOn(panel, "PROD", idOf(db)));
        QCOMPARE(find(*w.state, db.id).group, QStringLiteral("PROD"));

        // A group header onto another group reorders the groups.
        QVERIFY(dropOn(panel, "DEV", "group://PROD"));
        QCOMPARE(w.state->inventory().orderedGroupNames().mid(0, 4), (QStringList{"LOCAL", "PROD", "DEV", "STAGING"}));

        // Out of PROD asks for PROD to be typed; a mistyped answer moves nothing.
        {
            DialogAnswerer answerer("prod");
            QVERIFY(dropOn(panel, "DEV", idOf(db)));
            QTRY_COMPARE_WITH_TIMEOUT(answerer.titles.size(), 2, 120000);
            QCOMPARE(answerer.titles.first(), QStringLiteral("Move PROD Session to DEV?"));
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 120000);
        }
        QCOMPARE(find(*w.state, db.id).group, QStringLiteral("PROD"));
        DialogAnswerer answerer("PROD");
        QVERIFY(dropOn(panel, "DEV", idOf(db)));
        QTRY_COMPARE_WITH_TIMEOUT(find(*w.state, db.id).group, QStringLiteral("DEV"), 120000);
    }

    void textPromptAnswersWhatWasTyped()
    {
        const auto answer = [](const QString &typed, bool confirm) {
            QTimer::singleShot(0, [=] {
                QWidget *dialog = QApplication::activeModalWidget();
                QVERIFY(dialog);
                auto *field = dialog->findChild<QLineEdit *>("promptField");
                QVERIFY(field);
                QCOMPARE(field->text(), QStringLiteral("old"));
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); // replaces the whole text
                QTest::keyClicks(field, typed);
                if (confirm)
                    QTest::keyClick(field, Qt::Key_Return);
                else
                    dialog->close();
            });
            return promptForText(nullptr, "Rename Subgroup", "Enter a new name for 'old':", "old", {}, "Rename");
        };
        QCOMPARE(answer(" Site A", true), std::optional<QString>(" Site A"));
        QCOMPARE(answer("Site B", false), std::nullopt);
    }

    void selectionShowsTheBulkBarAndRowsStartNoProbes()
    {
        InventoryWindow w;
        QList<Session> sessions;
        for (int i = 0; i < 60; ++i)
            sessions << sessionIn(QStringLiteral("host-%1").arg(i), "DEV");
        w.seed(sessions);
        const int registered = w.h.reachability->registeredCount();
        SessionListPanel panel(*w.state);
        panel.resize(320, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.listView()->scrollToBottom();
        QCoreApplication::processEvents();
        QCOMPARE(w.h.reachability->registeredCount(), registered);

        const int first = panel.model().rowOfSession(sessions[0].id);
        panel.clickRow(first, Qt::ControlModifier);
        panel.clickRow(panel.model().rowOfSession(sessions[3].id), Qt::ShiftModifier);
        QCOMPARE(panel.selection().ids().size(), 4);
        QStringList labels;
        for (QLabel *label : panel.findChildren<QLabel *>())
            if (label->isVisibleTo(&panel))
                labels << label->text();
        QVERIFY(labels.contains("4 selected"));

        // A plain click empties the selection and opens the session.
        panel.clickRow(first, {});
        QVERIFY(panel.selection().isEmpty());
        QCOMPARE(w.state->tabs().activeTabs().last().session.id, sessions[0].id);
    }

    // The arrow keys walk the rows, Return acts on the row as a click does: on a group header
    // it folds the group, on a session it opens it.
    void keysWalkTheRowsAndReturnActs()
    {
        InventoryWindow w;
        const Session web = sessionIn("web", "DEV");
        w.seed({web, sessionIn("db", "DEV")});
        SessionListPanel panel(*w.state);
        panel.resize(320, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        list->setFocus();
        const int header = panel.model().rowOfSession(web.id) - 1;
        list->setCurrentIndex(panel.model().index(header, 0));
        QCOMPARE(SessionListModel::RowKind(list->currentIndex().data(SessionListModel::KindRole).toInt()),
                 SessionListModel::RowKind::groupHeader);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), panel.model().rowOfSession(web.id));
        const qsizetype tabs = w.state->tabs().activeTabs().size();
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w.state->tabs().activeTabs().size(), tabs + 1);
        QCOMPARE(w.state->tabs().activeTabs().last().session.id, web.id);

        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(panel.model().rowOfSession(web.id), -1); // the DEV group folded
    }
};

OBRE_TEST(SessionListPanelTest)
#include "SessionListPanelTest.moc"
