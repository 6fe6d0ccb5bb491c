#include "InventoryFixture.h"
#include "PaintRecording.h"
#include "SidebarTestActions.h"
#include "SaveShot.h"
#include "EventCount.h"
#include "TestRegistry.h"

#include "app/ui/MenuBar.h"
#include "platform/NotificationCenter.h"

#include "model/ui/TypedConfirmationDialog.h"
#include "kubernetes/ui/ClusterStatusDot.h"
#include "monitoring/SessionStatusEngine.h"
#include "sessionlist/ui/SessionListPanel.h"
#include "sessionlist/ui/SessionRowDelegate.h"
#include "sessionlist/ui/TextPrompt.h"
#include "platform/ui/Symbols.h"
#include "model/SubgroupColorKey.h"
#include "terminal/ReachabilityCoordinator.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWidgetAction>

#include <cmath>
#include <memory>
#include <QScopeGuard>
#include <QScrollBar>
#include <QLocale>
#include <QtTest>

#include <cmath>

using namespace obre;
using namespace obre::test;

namespace {

// Drags the payload over the row and drops it there; true when the drop is accepted.
bool dropAtRow(SessionListPanel &panel, int row, const QByteArray &payload,
               const QString &mimeType = SessionListPanel::dragMimeType)
{
    QListView *list = panel.listView();
    if (row < 0 || row >= panel.model().rowCount())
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

// Drops onto the first row of the section with that key: a group's or subgroup's header.
bool dropOn(SessionListPanel &panel, const QString &key, const QByteArray &payload,
            const QString &mimeType = SessionListPanel::dragMimeType)
{
    int row = 0;
    while (row < panel.model().rowCount()
           && panel.model().index(row, 0).data(SessionListModel::SectionKeyRole).toString() != key)
        ++row;
    return dropAtRow(panel, row, payload, mimeType);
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

// The first row of that kind whose section key is `key`, or -1.
int rowOfKind(const SessionListModel &model, SessionListModel::RowKind kind, const QString &key)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (SessionListModel::RowKind(index.data(SessionListModel::KindRole).toInt()) == kind
            && index.data(SessionListModel::SectionKeyRole).toString() == key)
            return row;
    }
    return -1;
}

const QColor sidebarSurface(0x19, 0x1A, 0x1B);

// The tint at that opacity over the sidebar's own background.
QColor overSurface(const QColor &tint, double alpha)
{
    return QColor::fromRgbF(float(sidebarSurface.redF() * (1 - alpha) + tint.redF() * alpha),
                            float(sidebarSurface.greenF() * (1 - alpha) + tint.greenF() * alpha),
                            float(sidebarSurface.blueF() * (1 - alpha) + tint.blueF() * alpha));
}

bool nearColor(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

class SessionListPanelTest : public QObject {
    Q_OBJECT
private slots:
    // A header's count badge is grey only while its section is empty; one entry already gives
    // it the section's colour. Group and subgroup badges each have their own strengths.
    void headerBadgeIsGreyOnlyWhenEmpty()
    {
        SessionListInputs inputs;
        inputs.sessions = {sessionIn("web", "Apps", "edge")};
        inputs.groupNames = {"Apps", "Empty"};
        inputs.subgroups = {{"Apps", {"edge", "idle"}}};
        inputs.groupColors = {{"Apps", "#22D3EE"}, {"Empty", "#22D3EE"}};
        SessionListModel model;
        model.setInputs(inputs);
        SessionRowDelegate delegate({}, {});
        // The badge's text and capsule: the last text and the last fill its header paints.
        const auto badgeOf = [&](const QString &key) {
            int row = 0;
            while (row < model.rowCount() && model.index(row, 0).data(SessionListModel::SectionKeyRole) != key)
                ++row;
            if (row == model.rowCount())
                return QString("no header");
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 320, 30);
            test::PaintRecording recording(option.rect.size());
            QPainter painter(&recording);
            delegate.paint(&painter, option, model.index(row, 0));
            painter.end();
            const auto alpha = [](const test::PaintedItem &item) {
                return QString::number(qRound(item.color.alphaF() * item.opacity * 100));
            };
            const test::PaintedItem text = recording.of(test::PaintedItem::Kind::text).last();
            const test::PaintedItem fill = recording.of(test::PaintedItem::Kind::fill).last();
            return text.text + ' ' + text.color.name().toUpper() + '@' + alpha(text) + " on "
                + fill.color.name().toUpper() + '@' + alpha(fill);
        };
        QCOMPARE(badgeOf("Apps"), "1 #22D3EE@100 on #22D3EE@15");
        QCOMPARE(badgeOf("Empty"), "0 #6E6E6E@50 on #34373F@30");
        QCOMPARE(badgeOf("Apps/edge"), "1 #22D3EE@80 on #22D3EE@10");
        QCOMPARE(badgeOf("Apps/idle"), "0 #6E6E6E@50 on #34373F@20");
    }

    // A long session name first shrinks from 13 px step by step towards 82 % of it, to the
    // largest size at which it fits, and only then is cut.
    void sessionNameShrinksBeforeItIsCut()
    {
        const QString name = QStringLiteral("payments-primary-database-europe-west1");
        const auto widthAt = [&](int size) {
            QFont f = SessionRowDelegate::sessionNameFont(name, 100000, false);
            f.setPixelSize(size);
            return QFontMetrics(f).horizontalAdvance(name);
        };
        const int smallest = int(std::ceil(13 * 0.82));
        QVERIFY(widthAt(12) < widthAt(13) && widthAt(smallest) < widthAt(12));
        const struct {
            int width;
            int size;
        } cases[] = {{widthAt(13), 13}, {widthAt(12), 12}, {widthAt(smallest), smallest}, {widthAt(smallest) / 2, smallest}};
        for (const auto &c : cases)
            QCOMPARE(SessionRowDelegate::sessionNameFont(name, c.width, false).pixelSize(), c.size);
        QCOMPARE(SessionRowDelegate::sessionNameFont(name, widthAt(13), true).weight(), QFont::DemiBold);
    }

    // A session row is its 28-point icon frame with 6 above and below; its hover fill covers
    // the whole padded row, and the 20-point icon sits in the middle of the frame.
    void sessionRowIsItsIconFramePadded()
    {
        InventoryWindow w;
        const Session dev = sessionIn(QStringLiteral("web-1"), "DEV");
        w.seed({dev});
        SessionListPanel panel(*w.state);
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QModelIndex index = panel.model().index(panel.model().rowOfSession(dev.id), 0);
        const QRect rect = panel.listView()->visualRect(index);
        QCOMPARE(rect.height(), 40);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), rect.size());
        option.state = QStyle::State_Enabled | QStyle::State_MouseOver;
        test::PaintRecording recording(option.rect.size());
        QPainter painter(&recording);
        panel.listView()->itemDelegate()->paint(&painter, option, index);
        painter.end();
        QRectF hover;
        for (const auto &item : recording.of(test::PaintedItem::Kind::fill))
            if (item.color.name().toUpper() == u"#33373E")
                hover = item.bounds;
        QCOMPARE(hover.top(), 0.0);
        QCOMPARE(hover.height(), 40.0);
        const QRectF frame = SessionRowDelegate::sessionIconFrame(
            SessionRowDelegate::sessionBody(option.rect, index.data(SessionListModel::IndentRole).toInt()));
        QCOMPARE(frame.top(), 6.0);
        QCOMPARE(frame.bottom(), 34.0);
        const QList<test::PaintedItem> pictures = recording.of(test::PaintedItem::Kind::pixmap);
        QVERIFY(!pictures.isEmpty());
        QVERIFY2(qAbs(pictures.first().bounds.center().y() - 20) <= 1,
                 qPrintable(QString::number(pictures.first().bounds.center().y())));
    }

    // The rows look the same in an active and an inactive window: the window gaining or losing
    // the focus repaints none of them.
    void windowActivationRepaintsNoRow()
    {
        InventoryWindow w;
        w.seed({sessionIn(QStringLiteral("web-1"), "DEV"), sessionIn(QStringLiteral("db-1"), "PROD")});
        SessionListPanel panel(*w.state);
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::qWait(40);
        test::EventCount paints(QEvent::Paint);
        paints.watch(panel.listView()->viewport());
        for (const QEvent::Type type : {QEvent::WindowDeactivate, QEvent::WindowActivate}) {
            QEvent change(type);
            QApplication::sendEvent(&panel, &change);
            QTest::qWait(40);
        }
        QCOMPARE(paints.count, 0);
        // An update of its own still paints it.
        panel.listView()->viewport()->update();
        QTRY_VERIFY_WITH_TIMEOUT(paints.count > 0, 20000);
    }

    // An open RDP session's own connection state colours its row's dot (a glow when healthy,
    // a pulse while connecting), and the dot goes back to grey when the session closes.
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
        // Just outside the dot: the glow of a healthy one, else the row itself.
        const auto haloColour = [&] {
            return list->viewport()->grab().toImage().pixelColor(SessionRowDelegate::dotRect(row).center()
                                                                 + QPoint(0, 5));
        };
        const QColor grey = dotColour();
        const QColor bare = haloColour();
        const auto spoken = [&] {
            return panel.model()
                .index(panel.model().rowOfSession(rdp.id), 0)
                .data(Qt::AccessibleDescriptionRole)
                .toString();
        };
        QCOMPARE(spoken(), QStringLiteral("Cluster status: Unknown state"));

        SessionStatusEngine &engine = w.h.sessionStatus;
        engine.setStatus(ClusterConnectionVisualState::healthy, rdp.id, SessionStatusSource::rdp);
        QTRY_COMPARE(dotColour().name(), QStringLiteral("#34c759"));
        QCOMPARE(spoken(), QStringLiteral("Cluster status: Connected"));
        QVERIFY2(haloColour().green() > bare.green() + 4, qPrintable(haloColour().name()));
        test::saveShot(panel, "session-list-status-dot-connected");
        engine.setStatus(ClusterConnectionVisualState::disconnected, rdp.id, SessionStatusSource::rdp);
        QTRY_COMPARE(dotColour().name(), QStringLiteral("#f87171"));
        QCOMPARE(haloColour(), bare);
        // Connecting: the dot swells and fades in turn, so its edge does not stay one colour.
        engine.setStatus(ClusterConnectionVisualState::connecting, rdp.id, SessionStatusSource::rdp);
        const QPoint edge = SessionRowDelegate::dotRect(row).center() + QPoint(0, 3);
        const auto edgeColour = [&] { return list->viewport()->grab().toImage().pixelColor(edge); };
        const QColor first = edgeColour();
        QTRY_VERIFY2(edgeColour() != first, qPrintable(first.name()));
        // Each way of the swing is eased on its own, as the status dot's: halfway out a quarter
        // of the way round, full at the half.
        auto *clock = panel.findChild<QVariantAnimation *>("clusterDotPulse");
        QVERIFY(clock);
        clock->pause();
        for (const auto &[at, expected] : {std::pair{0.25, 0.5}, {0.5, 1.0}, {0.75, 0.5}}) {
            clock->setCurrentTime(int(at * clock->duration()));
            QCOMPARE(panel.clusterDotPulse(), expected);
        }
        clock->setCurrentTime(clock->duration() / 2);
        QCOMPARE(panel.dotPulse(rdp.id), 1.0);
        clock->resume();
        // Out of the pulse the dot settles back to rest from where it stood, not at once.
        engine.removeStatus(rdp.id);
        QVERIFY(panel.dotPulse(rdp.id) > 0.0);
        QTRY_COMPARE(panel.dotPulse(rdp.id), 0.0);
        QTRY_COMPARE(dotColour(), grey);
    }

    // A dot whose state changes goes over to the new colour in 0.22 s, eased, rather than at once;
    // a dot just listed shows its state at once.
    void rowDotsChangeColourOverAFifthOfASecond()
    {
        using S = ClusterConnectionVisualState;
        InventoryWindow w;
        Session rdp = sessionIn(QStringLiteral("win-1"), "DEV");
        rdp.type = SessionType::rdp;
        w.seed({rdp});
        SessionStatusEngine &engine = w.h.sessionStatus;
        engine.setStatus(S::healthy, rdp.id, SessionStatusSource::rdp);
        SessionListPanel panel(*w.state);
        QVERIFY(!panel.dotChange(rdp.id));
        QElapsedTimer since;
        since.start();
        engine.setStatus(S::disconnected, rdp.id, SessionStatusSource::rdp);
        const std::optional<ClusterDotChange> change = panel.dotChange(rdp.id);
        QVERIFY(change);
        QCOMPARE(change->leaving, S::healthy);
        QVERIFY(change->progress < 1);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.dotChange(rdp.id), 20000);
        QVERIFY2(since.elapsed() >= 200, qPrintable(QString::number(since.elapsed())));

        // Halfway the dot's colour is halfway between the two states' (no glow of the old one).
        const auto centreOf = [](S state, std::optional<ClusterDotChange> dotChange) {
            QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            ClusterStatusDot::paint(painter, QPointF(12, 12), state, 0, dotChange);
            painter.end();
            return image.pixelColor(12, 12);
        };
        const QColor half = centreOf(S::disconnected, ClusterDotChange{S::healthy, 0.5});
        QVERIFY2(std::abs(half.red() - (0x34 + 0xF8) / 2) <= 3 && std::abs(half.green() - (0xC7 + 0x71) / 2) <= 3
                     && std::abs(half.blue() - (0x59 + 0x71) / 2) <= 3,
                 qPrintable(half.name()));
        QCOMPARE(centreOf(S::disconnected, ClusterDotChange{S::healthy, 1}), centreOf(S::disconnected, std::nullopt));
        if (!qEnvironmentVariableIsEmpty("OBRE_SHOTS_DIR")) {
            QImage stages(3 * 96, 96, QImage::Format_ARGB32_Premultiplied);
            stages.fill(QColor(0x19, 0x1A, 0x1B));
            QPainter painter(&stages);
            painter.scale(8, 8);
            for (int i = 0; i < 3; ++i)
                ClusterStatusDot::paint(painter, QPointF(6 + 12 * i, 6), S::disconnected, 0,
                                        ClusterDotChange{S::healthy, i / 2.0});
            painter.end();
            test::saveShot(stages, "session-list-dot-change-stages");
            panel.resize(1000, 650);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            engine.setStatus(S::healthy, rdp.id, SessionStatusSource::rdp);
            test::saveShot(panel, "session-list-dot-changing");
        }
    }

    // A row writes the session's name alone, the local shell as "My Computer", dimmed unless the
    // row stands for the selected tab.
    void rowsWriteTheNameAlone()
    {
        InventoryWindow w;
        Session web = sessionIn(QStringLiteral("web-1"), "DEV");
        web.host = QStringLiteral("web-1.internal");
        w.seed({web});
        SessionListPanel panel(*w.state);
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::qWait(20);
        QWidget *viewport = panel.listView()->viewport();
        const auto textsIn = [&](int row) {
            test::PaintRecording recording(viewport->size());
            viewport->render(&recording);
            const QRect rect = panel.listView()->visualRect(panel.model().index(row, 0));
            QList<test::PaintedItem> found;
            for (const test::PaintedItem &item : recording.of(test::PaintedItem::Kind::text))
                if (rect.contains(item.bounds.center().toPoint()))
                    found << item;
            return found;
        };
        const QList<test::PaintedItem> webTexts = textsIn(panel.model().rowOfSession(web.id));
        QCOMPARE(webTexts.size(), 1);
        QCOMPARE(webTexts.first().text, QString("web-1"));
        QCOMPARE(qRound(webTexts.first().color.alphaF() * webTexts.first().opacity * 100), 85);
        const Session local = w.local();
        w.state->openSession(local);
        QTest::qWait(20);
        const QList<test::PaintedItem> localTexts = textsIn(panel.model().rowOfSession(local.id));
        QCOMPARE(localTexts.size(), 1);
        QCOMPARE(localTexts.first().text, QString("My Computer"));
        QCOMPARE(qRound(localTexts.first().color.alphaF() * localTexts.first().opacity * 100), 100);
    }

    // A favourite's star shows at all times; a plain star shows only under the pointer. From the
    // body's trailing edge (the row's less 6): 12 of padding, the dot's 12-point frame, 10, then
    // the star with 4 after it; a local row has no dot and nothing in its place.
    void theStarOfAPlainSessionShowsOnlyUnderThePointer()
    {
        InventoryWindow w;
        const Session plain = sessionIn(QStringLiteral("web-1"), "DEV");
        Session favourite = sessionIn(QStringLiteral("db-1-with-a-name-far-too-long-for-the-row"), "DEV");
        favourite.isFavorite = true;
        Session local = sessionIn(QStringLiteral("Local"), "LOCAL");
        local.type = SessionType::local;
        local.isFavorite = true;
        w.seed({plain, favourite, local});
        SessionListPanel panel(*w.state);
        panel.resize(320, 400);
        auto *delegate = static_cast<SessionRowDelegate *>(panel.listView()->itemDelegate());
        const auto paintRow = [&](const Session &session, bool hovered) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 320, 32);
            option.state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None);
            auto recording = std::make_unique<test::PaintRecording>(option.rect.size());
            QPainter painter(recording.get());
            delegate->paint(&painter, option, panel.model().index(panel.model().rowOfSession(session.id), 0));
            painter.end();
            return recording;
        };
        // The star is the one picture past the name.
        const auto starsOf = [](const test::PaintRecording &recording) {
            QList<QRectF> stars;
            for (const auto &item : recording.of(test::PaintedItem::Kind::pixmap))
                if (item.bounds.left() > 200)
                    stars << item.bounds;
            return stars;
        };
        QCOMPARE(starsOf(*paintRow(plain, false)).size(), 0);
        QCOMPARE(starsOf(*paintRow(plain, true)).size(), 1);
        QCOMPARE(starsOf(*paintRow(favourite, true)).size(), 1);
        const auto remote = paintRow(favourite, false);
        const QList<QRectF> remoteStars = starsOf(*remote);
        QCOMPARE(remoteStars.size(), 1);
        QVERIFY2(qAbs(remoteStars.first().right() - (314 - 12 - 12 - 10 - 4)) <= 1,
                 qPrintable(QString::number(remoteStars.first().right())));
        QCOMPARE(SessionRowDelegate::dotRect(QRect(0, 0, 320, 32)).center().x(), 314 - 12 - 6);
        for (const auto &text : remote->of(test::PaintedItem::Kind::text))
            QVERIFY2(text.bounds.right() <= remoteStars.first().left() - 20 + 1, qPrintable(text.text));
        const QList<QRectF> localStars = starsOf(*paintRow(local, false));
        QCOMPARE(localStars.size(), 1);
        QVERIFY2(qAbs(localStars.first().right() - (314 - 12 - 4)) <= 1,
                 qPrintable(QString::number(localStars.first().right())));
    }

    // The clear button stands beside any text, spaces too, while spaces alone keep the groups.
    void theFilterBarClearsItsText()
    {
        InventoryWindow w;
        Session local = sessionIn(QStringLiteral("Local"), "LOCAL");
        local.type = SessionType::local;
        local.isFavorite = true;
        w.seed({sessionIn(QStringLiteral("db-01"), "DEV"), sessionIn(QStringLiteral("api-7"), "PROD"), local});
        SessionListPanel panel(*w.state);
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto *filter = panel.findChild<QLineEdit *>();
        auto *clear = panel.findChild<QToolButton *>("clearFilterButton");
        QVERIFY(filter && clear);
        QCOMPARE(clear->toolTip(), QString("Clear filter"));
        QVERIFY(!clear->isVisible());
        filter->setText(QStringLiteral("   "));
        QVERIFY(clear->isVisible());
        test::saveShot(panel, "session-list-filter-bar");
        QVERIFY(!panel.model().isSearching());
        filter->setText(QStringLiteral("db"));
        QVERIFY(panel.model().isSearching());
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(filter->text().isEmpty() && !clear->isVisible() && !panel.model().isSearching());
    }

    // A plain click clears the cluster selection before opening; a Ctrl-click opens nothing.
    // The dot of a row without a status of its own explains itself with the unknown state.
    void aPlainClickClearsTheSelectedCluster()
    {
        InventoryWindow w;
        Session rdp = sessionIn(QStringLiteral("win-1"), "DEV");
        rdp.type = SessionType::rdp;
        w.seed({rdp});
        SessionListPanel panel(*w.state);
        QList<std::optional<QUuid>> selections;
        panel.setOnSelectCluster([&](const std::optional<QUuid> &id) { selections.append(id); });
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const int row = panel.model().rowOfSession(rdp.id);
        panel.clickRow(row, Qt::ControlModifier);
        QVERIFY(selections.isEmpty());
        panel.clickRow(row, {});
        QCOMPARE(selections, QList<std::optional<QUuid>>{std::nullopt});

        QListView *list = panel.listView();
        const QPoint dot = SessionRowDelegate::dotRect(list->visualRect(panel.model().index(row, 0))).center();
        QHelpEvent help(QEvent::ToolTip, dot, list->viewport()->mapToGlobal(dot));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), label(ClusterConnectionVisualState::unknown));
        QToolTip::hideText();
    }

    // The window's collapse-all button folds the groups through the list and reads back whether
    // anything is folded; a panel that is only shown changes nothing.
    void theWindowsCollapseRequestFoldsAndUnfolds()
    {
        InventoryWindow w;
        const Session db = sessionIn(QStringLiteral("db"), "DEV");
        w.seed({db});
        SessionListPanel panel(*w.state);
        panel.show();
        QVERIFY(panel.model().collapsedSections().isEmpty());
        QVERIFY(!w.state->navigation().sessionListIsCollapsed());
        w.state->navigation().requestSessionListToggle();
        QTRY_VERIFY(w.state->navigation().sessionListIsCollapsed());
        QVERIFY(panel.model().collapsedSections().contains(QStringLiteral("DEV")));
        QCOMPARE(panel.model().rowOfSession(db.id), -1);
        w.state->navigation().requestSessionListToggle();
        QTRY_VERIFY(!w.state->navigation().sessionListIsCollapsed());
        QVERIFY(panel.model().rowOfSession(db.id) >= 0);
    }

    // A host whose inventory names a platform shows its badge, and the badge names the platform
    // when the pointer rests on the icon, in a subgroup as at the top of a group.
    void platformBadgeNamesItsPlatform()
    {
        InventoryWindow w;
        const Session pve = sessionIn(QStringLiteral("pve-1"), "DEV");
        const Session nas = sessionIn(QStringLiteral("nas-1"), "DEV", QStringLiteral("storage"));
        w.seed({pve, nas});
        HostInventory proxmox;
        proxmox.distro = QStringLiteral("Proxmox VE 8.2");
        w.state->services().hostInventory->setInventory(pve.id, proxmox);
        HostInventory synology;
        synology.distro = QStringLiteral("Synology DSM 7");
        w.state->services().hostInventory->setInventory(nas.id, synology);
        SessionListPanel panel(*w.state);
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        const auto tooltipOver = [&](const Session &session, bool onIcon) {
            const QModelIndex index = panel.model().index(panel.model().rowOfSession(session.id), 0);
            const QRect body = SessionRowDelegate::sessionBody(list->visualRect(index),
                                                               index.data(SessionListModel::IndentRole).toInt());
            const QPoint at = onIcon ? SessionRowDelegate::sessionIconFrame(body).center().toPoint()
                                     : QPoint(body.center().x(), body.center().y());
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &help);
            return QToolTip::text();
        };
        QTRY_COMPARE(tooltipOver(pve, true), QStringLiteral("Proxmox VE"));
        QTRY_COMPARE(tooltipOver(nas, true), QStringLiteral("Synology DSM"));
        QVERIFY(tooltipOver(pve, false) != QStringLiteral("Proxmox VE")); // the row's own text
        QToolTip::hideText();
    }

    // A remote row names where it connects, under the pointer anywhere but its icon and dot; the
    // local row names nothing. An SSH row's dot tells its reachability in words.
    void rowsNameTheirConnectionAndTheDotItsReachability()
    {
        InventoryWindow w;
        Session ssh = sessionIn(QStringLiteral("db-1"), "DEV");
        ssh.username = QStringLiteral("ops");
        Session bare = sessionIn(QStringLiteral("edge-1"), "DEV");
        bare.username.clear();
        Session web = sessionIn(QStringLiteral("grafana"), "DEV", {}, SessionType::web);
        web.host = QStringLiteral("https://grafana.example/d/home");
        w.seed({ssh, bare, web});
        SessionListPanel panel(*w.state);
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        const auto tooltipAt = [&](const Session &session, bool onDot) {
            const QModelIndex index = panel.model().index(panel.model().rowOfSession(session.id), 0);
            const QRect rect = list->visualRect(index);
            const QPoint at = onDot ? SessionRowDelegate::dotRect(rect).center()
                                    : QPoint(rect.center().x() - 20, rect.center().y());
            QToolTip::hideText();
            (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); });
            QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QTRY_COMPARE(tooltipAt(ssh, false), QStringLiteral("ops@db-1.example"));
        QTRY_COMPARE(tooltipAt(bare, false), QStringLiteral("edge-1.example"));
        QTRY_COMPARE(tooltipAt(web, false), QStringLiteral("https://grafana.example/d/home"));
        QCOMPARE(tooltipAt(w.local(), false), QString());
        // The text moves on with the check and its age: the dot tells what it says at that moment.
        const auto dotTellsReachability = [&] {
            const QString shown = tooltipAt(ssh, true);
            return !shown.isEmpty() && shown == w.h.reachability->statusText(ssh.id);
        };
        QTRY_VERIFY(dotTellsReachability());
        QToolTip::hideText();
    }

    // A session row's drag holds its id as upper-case text for any drop target, a group
    // header's its "group://" name; a local row is no drag source.
    void sessionDragCarriesItsIdAsText()
    {
        InventoryWindow w;
        const Session web = sessionIn("web", "DEV");
        w.seed({web});
        SessionListPanel panel(*w.state);
        const std::unique_ptr<QMimeData> dragged(panel.dragMimeData(panel.model().rowOfSession(web.id)));
        QVERIFY(dragged);
        QCOMPARE(dragged->text(), web.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(dragged->text().size(), 36);
        QCOMPARE(dragged->data(SessionListPanel::dragMimeType), dragged->text().toUtf8());
        QVERIFY(!panel.dragMimeData(panel.model().rowOfSession(w.local().id)));
        int header = 0;
        while (panel.model().index(header, 0).data(SessionListModel::KindRole).toInt()
               != int(SessionListModel::RowKind::groupHeader))
            ++header;
        const std::unique_ptr<QMimeData> group(panel.dragMimeData(header));
        QVERIFY(group);
        QCOMPARE(group->text(), "group://" + panel.model().index(header, 0).data(SessionListModel::GroupRole).toString());
        QCOMPARE(group->data(SessionListPanel::dragMimeType), group->text().toUtf8());
    }

    void dropsThroughTheListsOwnMimeType()
    {
        InventoryWindow w;
        const Session web = sessionIn("web", "DEV");
        const Session db = sessionIn("db", "PROD");
        const Session api = sessionIn("api", "Apps", "edge");
        w.seed({web, db, api});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();

        // A session onto a subgroup of a custom label, then onto a plain group.
        QVERIFY(dropOn(panel, "Apps/edge", idOf(web)));
        QCOMPARE(find(*w.state, web.id).group, QStringLiteral("Apps"));
        QCOMPARE(find(*w.state, web.id).subgroup, QStringLiteral("edge"));
        // A subgroup's rows lie in their group's content: a drop there lands in the group itself.
        QVERIFY(dropAtRow(panel, panel.model().rowOfSession(api.id), idOf(web)));
        QCOMPARE(find(*w.state, web.id).group, QStringLiteral("Apps"));
        QCOMPARE(find(*w.state, web.id).subgroup, QString());
        QVERIFY(dropOn(panel, "LOCAL", idOf(web)));
        QCOMPARE(find(*w.state, web.id).group, QStringLiteral("LOCAL"));

        // Refused: the local shell, an unknown id, a drag without text, the place it already is.
        QVERIFY(!dropOn(panel, "DEV", idOf(w.local())));
        QVERIFY(!dropOn(panel, "DEV", QUuid::createUuid().toString().toUtf8()));
        QVERIFY(!dropOn(panel, "DEV", idOf(db), QStringLiteral("application/octet-stream")));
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

    // Any drag carrying plain text is read as the list's own drags are: a group header's
    // "group://" name or a session id.
    void takesPlainTextDrops()
    {
        InventoryWindow w;
        const Session web = sessionIn("web", "DEV");
        w.seed({web, sessionIn("api", "Apps", "edge")});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();

        QVERIFY(dropOn(panel, "Apps/edge", idOf(web), QStringLiteral("text/plain")));
        QCOMPARE(find(*w.state, web.id).group, QStringLiteral("Apps"));
        QCOMPARE(find(*w.state, web.id).subgroup, QStringLiteral("edge"));
        QCOMPARE(find(*w.state, web.id).environment, EnvironmentID::dev);
        QVERIFY(dropOn(panel, "DEV", "group://PROD", QStringLiteral("text/plain")));
        QCOMPARE(w.state->inventory().orderedGroupNames().mid(0, 4), (QStringList{"LOCAL", "PROD", "DEV", "STAGING"}));
        QVERIFY(!dropOn(panel, "DEV", "not a session", QStringLiteral("text/plain")));
    }

    // A move that asks nothing is made at once and its row springs from where it stood to its
    // new place; one that asks first springs the same way once it is confirmed.
    void aMoveThatAsksNothingSpringsToItsPlace()
    {
        InventoryWindow w;
        const Session web = sessionIn("web", "DEV");
        const Session db = sessionIn("db", "PROD");
        w.seed({web, db, sessionIn("api", "Apps")});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        auto *delegate = static_cast<SessionRowDelegate *>(list->itemDelegate());
        const auto rowOf = [&](const QUuid &id) {
            for (int row = 0; row < panel.model().rowCount(); ++row) {
                const QModelIndex index = panel.model().index(row, 0);
                if (index.data(SessionListModel::SessionIdRole).toUuid() == id
                    && SessionListModel::RowKind(index.data(SessionListModel::KindRole).toInt())
                        == SessionListModel::RowKind::session)
                    return index;
            }
            return QModelIndex();
        };
        const int from = list->visualRect(rowOf(web.id)).top();

        QVERIFY(dropOn(panel, "Apps", idOf(web)));
        QCOMPARE(find(*w.state, web.id).group, QStringLiteral("Apps"));
        const int to = list->visualRect(rowOf(web.id)).top();
        QVERIFY(to > from);
        // Drawn at first near where it was, then sprung into its place.
        QVERIFY2(delegate->rowShift(rowOf(web.id)) < -(to - from) / 2.0,
                 qPrintable(QString::number(delegate->rowShift(rowOf(web.id)))));
        QTest::qWait(120);
        saveShot(panel, "sidebar-move-springing");
        QTRY_COMPARE(delegate->rowShift(rowOf(web.id)), 0.0);
        saveShot(panel, "sidebar-move-settled");

        // A group dragged above another carries its rows with the same spring.
        const int dbFrom = list->visualRect(rowOf(db.id)).top();
        QVERIFY(dropOn(panel, "DEV", "group://PROD"));
        const int dbTo = list->visualRect(rowOf(db.id)).top();
        QVERIFY(dbTo < dbFrom);
        QVERIFY2(delegate->rowShift(rowOf(db.id)) > (dbFrom - dbTo) / 2.0,
                 qPrintable(QString::number(delegate->rowShift(rowOf(db.id)))));
        QTRY_COMPARE(delegate->rowShift(rowOf(db.id)), 0.0);

        // Watched from the event loop: the confirmation's answer makes the move inside it.
        double confirmedShift = 0;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (const QModelIndex row = rowOf(db.id); row.isValid())
                confirmedShift = std::max(confirmedShift, std::abs(delegate->rowShift(row)));
        });
        watch.start();
        DialogAnswerer answerer("PROD");
        QVERIFY(dropOn(panel, "DEV", idOf(db)));
        QTRY_COMPARE_WITH_TIMEOUT(find(*w.state, db.id).group, QStringLiteral("DEV"), 120000);
        QTRY_COMPARE(delegate->rowShift(rowOf(db.id)), 0.0);
        QVERIFY2(confirmedShift > 0, "the confirmed move landed without the spring");
    }

    // Moved together from the selection's menu, a PROD session among DEV ones still asks
    // for PROD to be typed before anything moves.
    // The selection's menu counts the selection in its first line and in its duplicate and
    // delete items; a group with subgroups offers its root, a divider and each subgroup.
    void bulkMenuCountsAndOffersSubgroups()
    {
        InventoryWindow w;
        QList<Session> four;
        for (const char *name : {"a", "b", "c", "d"})
            four << sessionIn(name, "DEV");
        w.seed(four + QList<Session>{sessionIn("e", "Apps", "edge"), sessionIn("f", "Apps", "R&D")});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();
        for (const Session &session : std::as_const(four))
            panel.clickRow(panel.model().rowOfSession(session.id), Qt::ControlModifier);
        QMenu menu;
        panel.fillRowMenu(menu, panel.model().rowOfSession(four[2].id));
        QStringList items;
        QMenu *move = nullptr;
        for (QAction *action : menu.actions()) {
            if (action->isSeparator())
                continue;
            items << action->text();
            if (action->text() == "Move to Environment")
                move = action->menu();
        }
        QCOMPARE(items, (QStringList{"4 sessions selected", "Duplicate 4 Sessions", "Move to Environment",
                                     "Delete 4 Sessions"}));
        QVERIFY(move);
        QMenu *apps = nullptr;
        for (QAction *group : move->actions())
            if (group->text() == "Apps")
                apps = group->menu();
        QVERIFY(apps);
        QStringList entries;
        for (QAction *entry : apps->actions())
            entries << (entry->isSeparator() ? QStringLiteral("—") : entry->iconText()); // as shown
        QCOMPARE(entries.mid(0, 2), (QStringList{"Root of Apps", "—"}));
        QCOMPARE(QSet<QString>(entries.begin() + 2, entries.end()), (QSet<QString>{"edge", "R&D"}));
        for (QAction *entry : apps->actions())
            if (entry->text() == "edge")
                entry->trigger();
        for (const Session &session : std::as_const(four)) {
            QTRY_COMPARE_WITH_TIMEOUT(find(*w.state, session.id).subgroup, QStringLiteral("edge"), 120000);
            QCOMPARE(find(*w.state, session.id).group, QStringLiteral("Apps"));
        }
    }

    // The selection's menu counts the ids selected, also one whose session went meanwhile,
    // and deleting from it asks the selection's confirmation for the sessions still there.
    void bulkMenuCountsTheSelectionAsSelected()
    {
        InventoryWindow w;
        const Session a = sessionIn("a", "DEV");
        const Session b = sessionIn("b", "DEV");
        w.seed({a, b});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();
        panel.clickRow(panel.model().rowOfSession(a.id), Qt::ControlModifier);
        panel.clickRow(panel.model().rowOfSession(b.id), Qt::ControlModifier);
        w.state->deleteSession(b);
        QCOMPARE(panel.selection().ids().size(), 2);
        QMenu menu;
        panel.fillRowMenu(menu, panel.model().rowOfSession(a.id));
        QStringList items;
        for (QAction *action : menu.actions())
            if (!action->isSeparator())
                items << action->text();
        QCOMPARE(items, (QStringList{"2 sessions selected", "Duplicate 2 Sessions", "Move to Environment",
                                     "Delete 2 Sessions"}));
        DialogAnswerer answerer("Delete All");
        QVERIFY(choose(panel, panel.model().rowOfSession(a.id), "Delete 2 Sessions"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.state->inventory().session(a.id), 120000);
        QCOMPARE(answerer.titles, QStringList{"Delete 1 Session?"});
    }

    // Every item of the three session menus shows its symbol from the icon set, none the
    // placeholder of a symbol without an icon; the bulk move's groups carry their dot.
    void sessionMenuItemsShowTheirSymbols()
    {
        InventoryWindow w;
        Session starred = sessionIn("starred", "DEV");
        starred.isFavorite = true;
        const Session plain = sessionIn("plain", "DEV");
        w.seed({starred, plain});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();
        const auto shape = [](const QIcon &icon) {
            return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_Alpha8);
        };
        const QImage placeholder = shape(Symbols::icon(QStringLiteral("no.such.symbol")));
        QStringList unmarked;
        const auto check = [&](const QList<QAction *> &actions) {
            for (QAction *action : actions) {
                if (action->isSeparator() || qobject_cast<QWidgetAction *>(action))
                    continue;
                if (action->icon().isNull() || shape(action->icon()) == placeholder)
                    unmarked << action->text();
            }
        };
        const auto menuOf = [&](const Session &session) {
            auto menu = std::make_unique<QMenu>();
            panel.fillRowMenu(*menu, panel.model().rowOfSession(session.id));
            return menu;
        };
        for (const Session &session : {w.local(), starred, plain})
            check(menuOf(session)->actions());
        const auto starredMenu = menuOf(starred);
        starredMenu->adjustSize();
        saveShot(*starredMenu, QStringLiteral("session-row-menu-starred"));
        panel.clickRow(panel.model().rowOfSession(starred.id), Qt::ControlModifier);
        panel.clickRow(panel.model().rowOfSession(plain.id), Qt::ControlModifier);
        const auto bulk = menuOf(plain);
        check(bulk->actions());
        QMenu *move = nullptr;
        for (QAction *action : bulk->actions())
            if (action->text() == "Move to Environment")
                move = action->menu();
        QVERIFY(move);
        check(move->actions());
        move->adjustSize();
        saveShot(*move, QStringLiteral("session-row-bulk-move-menu"));
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(", ")));
    }

    void aBulkMoveAsksForItsProtectedSession()
    {
        InventoryWindow w;
        const Session api = sessionIn("api", "DEV");
        const Session db = sessionIn("db", "PROD");
        w.seed({api, db});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();
        panel.clickRow(panel.model().rowOfSession(api.id), Qt::ControlModifier);
        panel.clickRow(panel.model().rowOfSession(db.id), Qt::ControlModifier);
        QCOMPARE(panel.selection().ids().size(), 2);
        QMenu menu;
        panel.fillRowMenu(menu, panel.model().rowOfSession(db.id));
        QAction *toDev = nullptr;
        for (QAction *action : menu.actions())
            if (action->text() == "Move to Environment")
                for (QAction *group : action->menu()->actions())
                    if (group->text() == "DEV")
                        toDev = group;
        QVERIFY(toDev);
        DialogAnswerer answerer("PROD");
        toDev->trigger();
        QCOMPARE(find(*w.state, db.id).group, QStringLiteral("PROD"));
        QTRY_COMPARE_WITH_TIMEOUT(find(*w.state, db.id).group, QStringLiteral("DEV"), 120000);
        QCOMPARE(answerer.titles.size(), 1);
    }

    // Deleting a selection across environments names them weightiest first, whatever the
    // list's order.
    void aBulkDeleteNamesProdBeforeDev()
    {
        InventoryWindow w;
        const Session api = sessionIn("api", "DEV");
        const Session db = sessionIn("db", "PROD");
        w.seed({api, db});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();
        panel.clickRow(panel.model().rowOfSession(api.id), Qt::ControlModifier);
        panel.clickRow(panel.model().rowOfSession(db.id), Qt::ControlModifier);
        DialogAnswerer answerer("PROD");
        QVERIFY(choose(panel, panel.model().rowOfSession(api.id), "Delete 2 Sessions"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.state->inventory().session(db.id), 120000);
        QCOMPARE(answerer.titles, QStringList{"Confirm PROD Deletion"});
        QVERIFY2(answerer.messages.first().contains(
                     u"Permanently deleting 2 sessions: 1 PROD session  \u00B7  1 DEV session."),
                 qPrintable(answerer.messages.first()));
    }

    // A delete asks first; a session deleted elsewhere while it asks is skipped, so it is
    // recorded as deleted once, and a session outside the choice stays.
    void aDeleteSkipsASessionDeletedWhileItAsks_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("a selection") << QStringList{"a", "b"} << "a" << "Delete 2 Sessions" << QStringList{"c"};
        QTest::newRow("one session") << QStringList{} << "b" << "Delete" << QStringList{"a", "c"};
    }
    void aDeleteSkipsASessionDeletedWhileItAsks()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, row);
        QFETCH(QString, item);
        QFETCH(QStringList, remaining);
        InventoryWindow w;
        QHash<QString, Session> byName;
        for (const char *name : {"a", "b", "c"})
            byName.insert(name, sessionIn(name, "DEV"));
        w.seed({byName["a"], byName["b"], byName["c"]});
        SessionListPanel panel(*w.state);
        panel.resize(320, 900);
        panel.show();
        for (const QString &name : std::as_const(selected))
            panel.clickRow(panel.model().rowOfSession(byName[name].id), Qt::ControlModifier);
        QTimer answer;
        answer.setInterval(10);
        bool answered = false;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || answered)
                return;
            answered = true;
            w.state->deleteSession(byName["b"]);
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::AcceptRole)
                    button->click();
        });
        answer.start();
        QVERIFY(choose(panel, panel.model().rowOfSession(byName[row].id), item));
        QTRY_VERIFY_WITH_TIMEOUT(answered && !w.state->inventory().session(byName[row].id), 120000);
        w.drain();
        QCOMPARE(w.auditActions().filter("session_deleted").size(), 3 - remaining.size());
        QStringList left;
        for (const Session &session : w.state->inventory().sessions())
            if (session.type != SessionType::local)
                left << session.name;
        QCOMPARE(left, remaining);
    }

    // The menus' editing shortcuts (Ctrl+Shift+letter; Ctrl+Alt with Option) edit the prompt's
    // field although the prompt's modality keeps the menus from answering; other keys are the
    // field's own.
    void textPromptFieldTakesTheEditingShortcuts()
    {
        QMainWindow window;
        buildMenuBar(*window.menuBar(), NotificationCenter::shared(), [] {}, [] {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList steps;
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            auto *field = dialog->findChild<QLineEdit *>("promptField");
            QVERIFY(field);
            const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
                QTest::keyClick(field, key, modifiers);
                steps << field->text() + u'|' + field->selectedText() + u'|' + QApplication::clipboard()->text();
            };
            const Qt::KeyboardModifiers command = Qt::ControlModifier | Qt::ShiftModifier;
            QApplication::clipboard()->setText("Site C");
            press(Qt::Key_A, command);
            press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
            press(Qt::Key_B, command);
            press(Qt::Key_X, command);
            QApplication::clipboard()->setText("Site C");
            press(Qt::Key_V, command);
            press(Qt::Key_Z, Qt::ControlModifier);
            press(Qt::Key_Z, command);
            dialog->close();
        });
        promptForText(&window, "Rename Subgroup", "Enter a new name for 'old':", "old", {}, "Rename");
        QCOMPARE(steps, (QStringList{"old|old|Site C", "old|old|old", "old|old|old", "||old", "Site C||Site C", "||Site C",
                                     "Site C||Site C"}));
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

        // A name is shown as typed: one that looks like markup is not drawn as markup.
        QStringList shown;
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                // A label drawn as plain text is as wide as its whole text.
                if (label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(label->text()))
                    shown << label->text();
            }
            dialog->close();
        });
        promptForText(nullptr, "New Subgroup in <b>Ops</b>", "Enter a new name for '<i>web</i>':", {}, {}, "Add");
        QVERIFY(shown.contains("New Subgroup in <b>Ops</b>"));
        QVERIFY(shown.contains("Enter a new name for '<i>web</i>':"));
    }

    // The rows' dots and tooltips read the network's state: its change repaints them even when
    // no probe was running to report it.
    void rowsRepaintWhenTheNetworkGoes()
    {
        InventoryWindow w;
        Session host = sessionIn("db-01", "DEV");
        host.host = "127.0.0.1";
        host.port = 1; // refused at once: the row's probe reports quickly and nothing runs after it
        w.seed({host});
        SessionListPanel panel(*w.state);
        panel.resize(320, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        test::EventCount paints(QEvent::Paint);
        QVERIFY(w.h.reachability->networkUp());
        const QUuid id = host.id;
        QTRY_VERIFY_WITH_TIMEOUT(w.h.reachability->state(id) && w.h.reachability->state(id)->lastFailure
                                     && !w.h.reachability->state(id)->probeInFlight,
                                 20000);
        paints.watch(panel.listView()->viewport());
        QTest::qWait(200);
        paints.count = 0;
        w.h.reachability->handlePathUpdate(false, {});
        QTRY_VERIFY(paints.count > 0);
        QCOMPARE(w.h.reachability->statusText(id), QString("No network"));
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
        // The long list scrolls without showing a scroll bar, to 12 points below its last row.
        QListView *list = panel.listView();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QVERIFY(list->verticalScrollBar()->value() > 0);
        QVERIFY(!list->verticalScrollBar()->isVisible());
        const QRect last = list->visualRect(panel.model().index(panel.model().rowCount() - 1, 0));
        QCOMPARE(list->viewport()->height() - 1 - last.bottom(), 12);

        const int first = panel.model().rowOfSession(sessions[0].id);
        panel.clickRow(first, Qt::ControlModifier);
        panel.clickRow(panel.model().rowOfSession(sessions[3].id), Qt::ShiftModifier);
        QCOMPARE(panel.selection().ids().size(), 4);
        QStringList labels;
        for (QLabel *label : panel.findChildren<QLabel *>())
            if (label->isVisibleTo(&panel))
                labels << label->text();
        QVERIFY(labels.contains("4 selected"));
        test::saveShot(panel, "session-list-bulk-bar");

        // A plain click empties the selection and opens the session.
        panel.clickRow(first, {});
        QVERIFY(panel.selection().isEmpty());
        QCOMPARE(w.state->tabs().activeTabs().last().session.id, sessions[0].id);
    }

    // The count is written in the user's number format, in the tooltip too.
    // With nothing saved but the local session the list offers its two buttons under the
    // symbol and the texts; a search that finds nothing says so under a magnifying glass.
    void emptyStateAndNoMatchShowTheirPieces()
    {
        InventoryWindow w;
        SessionListPanel panel(*w.state);
        panel.resize(320, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWidget *empty = panel.findChild<QWidget *>("emptyState");
        QTRY_VERIFY(empty && empty->isVisible());
        const auto rectIn = [&](QWidget *child) { return QRect(child->mapTo(empty, QPoint(0, 0)), child->size()); };
        QLabel *title = nullptr;
        QLabel *text = nullptr;
        for (QLabel *label : empty->findChildren<QLabel *>()) {
            if (label->text() == "No sessions yet")
                title = label;
            if (label->text().startsWith("Add an infrastructure host"))
                text = label;
        }
        QVERIFY(title && text);
        auto *symbol = empty->findChild<QLabel *>("emptyStateSymbol");
        auto *add = empty->findChild<QPushButton *>("addSessionButton");
        auto *import = empty->findChild<QPushButton *>("importSessionsButton");
        QVERIFY(symbol && add && import);
        QCOMPARE(add->iconSize(), QSize(12, 12));
        QCOMPARE(import->iconSize(), QSize(12, 12));
        QCOMPARE(rectIn(title).top() - rectIn(symbol).bottom() - 1, 14);
        QCOMPARE(rectIn(text).top() - rectIn(title).bottom() - 1, 5);
        QCOMPARE(rectIn(add).top() - rectIn(text).bottom() - 1, 14 + 2);
        QCOMPARE(rectIn(import).top() - rectIn(add).bottom() - 1, 8);
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(w.state->navigation().isAddingSession());
        QTest::mouseClick(import, Qt::LeftButton);
        QVERIFY(w.state->navigation().isImportingSSH());
        test::saveShot(panel, "session-list-empty-state");

        w.seed({sessionIn(QStringLiteral("db-01"), "DEV")});
        auto *filter = panel.findChild<QLineEdit *>();
        QVERIFY(filter);
        filter->setText(QStringLiteral("  zzz "));
        QWidget *noMatch = panel.findChild<QWidget *>("noMatchView");
        QTRY_VERIFY(noMatch && noMatch->isVisible());
        auto *lens = noMatch->findChild<QLabel *>("noMatchSymbol");
        QVERIFY(lens && lens->isVisible() && !lens->pixmap().isNull());
        QLabel *message = nullptr;
        for (QLabel *label : noMatch->findChildren<QLabel *>())
            if (label != lens)
                message = label;
        QVERIFY(message);
        QCOMPARE(message->text(), QString("No sessions match \u201Czzz\u201D"));
        QCOMPARE(message->mapTo(noMatch, QPoint(0, 0)).y() - (lens->mapTo(noMatch, QPoint(0, 0)).y() + lens->height()),
                 6);

        // Matches are listed 4 below the search field; the grouped sections start at the top.
        filter->setText(QStringLiteral("db"));
        QTRY_VERIFY(panel.listView()->isVisible());
        QCOMPARE(panel.listView()->viewport()->y(), 4);
        test::saveShot(panel, "session-list-search-results");
        filter->setText(QStringLiteral("  "));
        QCOMPARE(panel.listView()->viewport()->y(), 0);
    }

    // The empty state and the no-match message lie where the list's rows would, down to the
    // panel's foot: a right click anywhere on them, on a button too, opens the list's menu,
    // whose one item raises the new-session form.
    void rightClickBesideTheRowsOpensTheListsMenu()
    {
        InventoryWindow w;
        SessionListPanel panel(*w.state);
        panel.resize(320, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWidget *empty = panel.findChild<QWidget *>("emptyState");
        QTRY_VERIFY(empty && empty->isVisible());
        auto *add = empty->findChild<QPushButton *>("addSessionButton");
        QVERIFY(add);
        // The menu a right click at the point opens, its one item chosen; none when nothing opens.
        const auto menuAt = [&](QPoint at) {
            QStringList seen;
            QTimer::singleShot(0, &panel, [&seen] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction *action : menu->actions())
                    seen << action->text();
                menu->actions().constFirst()->trigger();
                menu->close();
            });
            QWidget *target = panel.childAt(at);
            if (!target)
                target = &panel;
            QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(&panel, at), panel.mapToGlobal(at));
            QApplication::sendEvent(target, &event);
            QCoreApplication::processEvents();
            return seen;
        };
        const QList<QPoint> points{
            empty->findChild<QLabel *>("emptyStateSymbol")->mapTo(&panel, QPoint(2, 2)),
            add->mapTo(&panel, QPoint(add->width() / 2, add->height() / 2)),
            QPoint(panel.width() / 2, panel.height() - 4), // below the buttons, at the panel's foot
        };
        for (const QPoint &at : points) {
            w.state->navigation().setAddingSession(false);
            QCOMPARE(menuAt(at), QStringList{"New Session…"});
            QVERIFY(w.state->navigation().isAddingSession());
        }

        w.seed({sessionIn(QStringLiteral("db-01"), "DEV")});
        panel.findChild<QLineEdit *>()->setText(QStringLiteral("zzz"));
        QWidget *noMatch = panel.findChild<QWidget *>("noMatchView");
        QTRY_VERIFY(noMatch && noMatch->isVisible());
        for (const QPoint &at : {noMatch->findChild<QLabel *>("noMatchSymbol")->mapTo(&panel, QPoint(2, 2)),
                                 QPoint(panel.width() / 2, panel.height() - 4)}) {
            w.state->navigation().setAddingSession(false);
            QCOMPARE(menuAt(at), QStringList{"New Session…"});
            QVERIFY(w.state->navigation().isAddingSession());
        }
    }

    void theSelectionCountIsALocalisedNumber()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        InventoryWindow w;
        QList<Session> sessions;
        for (int i = 0; i < 1200; ++i)
            sessions << sessionIn(QStringLiteral("host-%1").arg(i, 4, 10, QLatin1Char('0')), "DEV");
        w.seed(sessions);
        SessionListPanel panel(*w.state);
        panel.resize(320, 600);
        panel.show();
        panel.clickRow(panel.model().rowOfSession(sessions.first().id), Qt::ControlModifier);
        panel.clickRow(panel.model().rowOfSession(sessions.last().id), Qt::ShiftModifier);
        QCOMPARE(panel.selection().ids().size(), 1200);
        QStringList labels;
        for (QLabel *label : panel.findChildren<QLabel *>())
            if (label->isVisibleTo(&panel))
                labels << label->text();
        QVERIFY2(labels.contains("1.200 selected"), qPrintable(labels.join(" | ")));
        QStringList tips;
        for (QToolButton *button : panel.findChildren<QToolButton *>())
            tips << button->toolTip();
        QVERIFY(tips.contains("Duplicate 1.200 sessions"));
    }

    // A row's symbol is grey whatever its group's colour or its guessed device kind: the
    // symbol still follows the guess (a telnet router shows the router).
    void rowSymbolsAreGreyWhateverTheirDeviceOrGroupColour()
    {
        InventoryWindow w;
        const Session firewall = sessionIn("edge-fw", "Apps");
        const Session server = sessionIn("web-01", "Apps");
        const Session telnetRouter = sessionIn("core-rtr", "Apps", {}, SessionType::telnet);
        w.seed({firewall, server, telnetRouter});
        w.state->inventory().setGroupColors({{"Apps", "#FB923C"}});
        SessionListPanel panel(*w.state);
        auto *delegate = static_cast<SessionRowDelegate *>(panel.listView()->itemDelegate());
        for (const Session &session : {firewall, server, telnetRouter}) {
            const SessionIconLook look = delegate->iconLook(session);
            QCOMPARE(look.kind, SessionIconLook::Kind::symbol);
            QCOMPARE(look.colourHex, QStringLiteral("#A0A0A0"));
        }
        QCOMPARE(delegate->iconLook(firewall).name, QStringLiteral("lock.shield.fill"));
        QCOMPARE(delegate->iconLook(telnetRouter).name, QStringLiteral("wifi.router.fill"));
    }

    // Stored colour texts are read as one hexadecimal number, whatever their prefix or case.
    void subgroupsStandBesideTheirGroupsGuide_data()
    {
        QTest::addColumn<QString>("groupColor");
        QTest::addColumn<QString>("subgroupColor");
        QTest::newRow("with a hash") << "#FB923C" << "#22D3EE";
        QTest::newRow("0x lower case spaced") << "0xfb923c" << " 22d3ee ";
    }

    // A group's guide runs beside all of its content, its subgroups' headers and rows included;
    // a subgroup's own guide stands 12 points into the group's content.
    void subgroupsStandBesideTheirGroupsGuide()
    {
        QFETCH(QString, groupColor);
        QFETCH(QString, subgroupColor);
        using Kind = SessionListModel::RowKind;
        InventoryWindow w;
        w.seed({sessionIn("web", "Apps"), sessionIn("api", "Apps", "edge")});
        w.state->inventory().setCustomLabels({"Apps"});
        w.state->inventory().setGroupColors({{"Apps", groupColor}});
        w.state->inventory().setSubgroupColors({{subgroupColorKey("Apps", "edge"), subgroupColor}});
        SessionListPanel panel(*w.state);
        panel.resize(320, 500);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        const SessionListModel &model = panel.model();
        const QImage image = list->viewport()->grab().toImage();
        obre::test::saveShot(panel, QStringLiteral("sidebar-guides-") + QString(QTest::currentDataTag()).section(' ', 0, 0));
        const auto at = [&](int row, int x) {
            const QRect rect = list->visualRect(model.index(row, 0));
            return image.pixelColor(rect.left() + x, rect.center().y());
        };
        const int web = rowOfKind(model, Kind::session, "Apps");
        const int edge = rowOfKind(model, Kind::subgroupHeader, "Apps/edge");
        const int api = rowOfKind(model, Kind::session, "Apps/edge");
        QVERIFY(web >= 0 && edge >= 0 && api >= 0);
        for (const int row : {web, edge, api})
            QVERIFY2(nearColor(at(row, 20), overSurface(QColor("#FB923C"), 0.3)),
                     qPrintable(QString::number(row) + at(row, 20).name()));
        QVERIFY2(nearColor(at(api, 40), overSurface(QColor("#22D3EE"), 0.15)), qPrintable(at(api, 40).name()));
    }

    // A group's header stays whole at the top while its rows scroll under it, from the first
    // point it is scrolled, until the next group's header arrives and pushes it up.
    void theSectionHeaderIsPinnedUntilTheNextPushesIt()
    {
        using Kind = SessionListModel::RowKind;
        InventoryWindow w;
        QList<Session> sessions;
        for (int i = 0; i < 30; ++i)
            sessions << sessionIn(QStringLiteral("host-%1").arg(i), "Alpha");
        for (int i = 0; i < 15; ++i)
            sessions << sessionIn(QStringLiteral("later-%1").arg(i), "Omega");
        w.seed(sessions);
        w.state->inventory().setCustomLabels({"Alpha", "Omega"});
        SessionListPanel panel(*w.state);
        panel.resize(320, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        QWidget *viewport = list->viewport();
        const SessionListModel &model = panel.model();
        const int alpha = rowOfKind(model, Kind::groupHeader, "Alpha");
        const int omega = rowOfKind(model, Kind::groupHeader, "Omega");
        QVERIFY(alpha >= 0 && omega > alpha);
        const auto scrollSoThat = [&](int row, int top) {
            QScrollBar *bar = list->verticalScrollBar();
            bar->setValue(bar->value() + list->visualRect(model.index(row, 0)).top() - top);
            QCOMPARE(list->visualRect(model.index(row, 0)).top(), top);
        };
        // Where the last "ALPHA" title was drawn: the pinned header is painted over the rows.
        const auto alphaTitleCentre = [&] {
            test::PaintRecording recording(viewport->size());
            viewport->render(&recording);
            double centre = -1000;
            for (const test::PaintedItem &item : recording.of(test::PaintedItem::Kind::text))
                if (item.text == u"ALPHA")
                    centre = item.bounds.center().y();
            return centre;
        };
        const double resting = [&] {
            scrollSoThat(alpha, 0);
            return alphaTitleCentre();
        }();
        QVERIFY2(resting > 0 && resting < 34, qPrintable(QString::number(resting)));
        scrollSoThat(alpha, -10); // the header itself is the top row
        QCOMPARE(alphaTitleCentre(), resting);
        scrollSoThat(alpha + 3, 0); // a session of the group is the top row
        QCOMPARE(alphaTitleCentre(), resting);
        scrollSoThat(omega, 10); // the next header is arriving
        QCOMPARE(alphaTitleCentre(), resting + 10 - 34);
        test::saveShot(panel, "session-list-pinned-header-pushed");
    }

    // While a group header is dragged it is dimmed; the section under the drag is tinted in its
    // colour: a group's header (0.12) and content (0.07), or a subgroup's header (0.1) alone.
    void dragsDimTheGroupAndTintTheTarget()
    {
        using Kind = SessionListModel::RowKind;
        InventoryWindow w;
        w.seed({sessionIn("web", "DEV"), sessionIn("api", "Apps", "edge")});
        SessionListPanel panel(*w.state);
        panel.resize(320, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        const SessionListModel &model = panel.model();
        const auto rowOf = [&](Kind kind, const QString &key) { return rowOfKind(model, kind, key); };
        const int devHeader = rowOf(Kind::groupHeader, "DEV");
        const int webRow = rowOf(Kind::session, "DEV");
        const int appsHeader = rowOf(Kind::groupHeader, "Apps");
        const int edgeHeader = rowOf(Kind::subgroupHeader, "Apps/edge");
        QVERIFY(devHeader >= 0 && webRow >= 0 && appsHeader >= 0 && edgeHeader >= 0);
        const auto colourOf = [&](int row) { return QColor(model.index(row, 0).data(SessionListModel::ColorRole).toString()); };
        // The backdrop of a row, left of anything it draws.
        const auto backdrop = [&](int row) {
            const QRect rect = list->visualRect(model.index(row, 0));
            return list->viewport()->grab().toImage().pixelColor(rect.left() + 2, rect.center().y());
        };
        const QColor &surface = sidebarSurface;
        const auto over = overSurface;
        const auto near = nearColor;
        QMimeData mime;
        mime.setData(SessionListPanel::dragMimeType, "group://Apps");
        const auto dragOver = [&](int row) {
            const QPoint at = list->visualRect(model.index(row, 0)).center();
            QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(list->viewport(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(list->viewport(), &move);
        };
        QVERIFY(near(backdrop(devHeader), surface));

        // The tint comes in and goes out (0.15 s) rather than jumping.
        dragOver(webRow);
        QVERIFY(!near(backdrop(devHeader), over(colourOf(devHeader), 0.12)));
        QTRY_VERIFY2(near(backdrop(devHeader), over(colourOf(devHeader), 0.12)), qPrintable(backdrop(devHeader).name()));
        QVERIFY2(near(backdrop(webRow), over(colourOf(devHeader), 0.07)), qPrintable(backdrop(webRow).name()));
        QVERIFY(near(backdrop(appsHeader), surface));

        dragOver(edgeHeader);
        QVERIFY(!near(backdrop(devHeader), surface));
        QTRY_VERIFY2(near(backdrop(edgeHeader), over(colourOf(edgeHeader), 0.1)), qPrintable(backdrop(edgeHeader).name()));
        QTRY_VERIFY(near(backdrop(devHeader), surface));
        QVERIFY(near(backdrop(appsHeader), surface));

        QDragLeaveEvent leave;
        QApplication::sendEvent(list->viewport(), &leave);
        QTRY_VERIFY(near(backdrop(edgeHeader), surface));

        // The Apps header while it is being dragged: dimmed to 0.4, whole again after.
        const QRect header = list->visualRect(model.index(appsHeader, 0));
        const auto ink = [&] {
            const QImage shot = list->viewport()->grab(header).toImage();
            int most = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    most = std::max(most, std::abs(c.red() - surface.red()) + std::abs(c.green() - surface.green())
                                              + std::abs(c.blue() - surface.blue()));
                }
            return most;
        };
        auto *delegate = static_cast<SessionRowDelegate *>(list->itemDelegate());
        const int whole = ink();
        delegate->setDragState({QStringLiteral("Apps"), {}, {}});
        const int during = ink();
        QVERIFY2(during < whole * 0.5 && during > whole * 0.3, qPrintable(QStringLiteral("%1 of %2").arg(during).arg(whole)));
        delegate->setDragState({});
        QCOMPARE(ink(), whole);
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

    // A group or subgroup that lists nothing keeps 8 points under its header: a drop there moves
    // the session into the group. The cursor, clicks and menus pass over that place.
    void anEmptyGroupKeepsAPlaceToDropInto()
    {
        using Kind = SessionListModel::RowKind;
        InventoryWindow w;
        const Session web = sessionIn("web", "DEV");
        const Session db = sessionIn("db", "DEV");
        w.seed({web, db});
        w.state->inventory().setCustomLabels({"Apps", "Ops"});
        w.state->inventory().setCustomSubgroups({{"Ops", {"edge"}}});
        SessionListPanel panel(*w.state);
        panel.resize(1000, 650);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        const SessionListModel &model = panel.model();
        const auto spacerOf = [&](const QString &key) { return rowOfKind(model, Kind::spacer, key); };
        QVERIFY(spacerOf("DEV") < 0 && spacerOf("Ops") < 0); // a group with a subgroup is not empty
        const int apps = spacerOf("Apps");
        QCOMPARE(apps, rowOfKind(model, Kind::groupHeader, "Apps") + 1);
        QCOMPARE(list->visualRect(model.index(apps, 0)).height(), 8);
        QCOMPARE(spacerOf("Ops/edge"), rowOfKind(model, Kind::subgroupHeader, "Ops/edge") + 1);
        saveShot(panel, "session-list-empty-groups");

        // Clicked or pointed at with the menu, it acts on nothing.
        const qsizetype tabs = w.state->tabs().activeTabs().size();
        panel.clickRow(apps, Qt::NoModifier);
        QVERIFY(model.collapsedSections().isEmpty());
        QCOMPARE(w.state->tabs().activeTabs().size(), tabs);
        QMenu menu;
        panel.fillRowMenu(menu, apps);
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("New Session…"));

        // The arrow keys go from the empty STAGING header straight to the PROD header, and back.
        list->setFocus();
        const int staging = rowOfKind(model, Kind::groupHeader, "STAGING");
        QCOMPARE(spacerOf("STAGING"), staging + 1);
        list->setCurrentIndex(model.index(staging, 0));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), rowOfKind(model, Kind::groupHeader, "PROD"));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), staging);
        // The list ends with the empty subgroup's place: End stops on the header before it.
        QCOMPARE(spacerOf("Ops/edge"), model.rowCount() - 1);
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex().row(), rowOfKind(model, Kind::subgroupHeader, "Ops/edge"));

        // Dragged over, it is tinted as its group's content, and so is the group's header.
        QMimeData mime;
        mime.setData(SessionListPanel::dragMimeType, idOf(web));
        const QPoint over = list->visualRect(model.index(apps, 0)).center();
        QDragEnterEvent enter(over, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        const QColor appsColour(model.index(apps, 0).data(SessionListModel::ColorRole).toString());
        const auto backdrop = [&](int row) {
            const QRect rect = list->visualRect(model.index(row, 0));
            return list->viewport()->grab().toImage().pixelColor(rect.left() + 2, rect.center().y());
        };
        QTRY_VERIFY2(nearColor(backdrop(apps), overSurface(appsColour, 0.07)), qPrintable(backdrop(apps).name()));
        QVERIFY(nearColor(backdrop(apps - 1), overSurface(appsColour, 0.12)));
        saveShot(panel, "session-list-empty-group-under-a-drag");
        QDragLeaveEvent leave;
        QApplication::sendEvent(list->viewport(), &leave);

        // Dropped there, the session joins the group, which is empty no more.
        QVERIFY(dropAtRow(panel, apps, idOf(web)));
        QCOMPARE(find(*w.state, web.id).group, QStringLiteral("Apps"));
        QCOMPARE(spacerOf("Apps"), -1);
        QCOMPARE(model.rowOfSession(web.id), rowOfKind(model, Kind::groupHeader, "Apps") + 1);
        // An empty subgroup lies in its group's content: a drop there lands in the group.
        QVERIFY(dropAtRow(panel, spacerOf("Ops/edge"), idOf(db)));
        QCOMPARE(find(*w.state, db.id).group, QStringLiteral("Ops"));
        QCOMPARE(find(*w.state, db.id).subgroup, QString());
    }

    // The groups listed follow the saved labels: deleting a label that holds nothing changes
    // no session, subgroup or colour, and still takes its section away.
    void theGroupsFollowTheSavedLabels()
    {
        using Kind = SessionListModel::RowKind;
        InventoryWindow w;
        w.seed({sessionIn("web", "DEV")});
        w.state->inventory().setCustomLabels({"Apps"});
        SessionListPanel panel(*w.state);
        const SessionListModel &model = panel.model();
        QVERIFY(rowOfKind(model, Kind::groupHeader, "Apps") >= 0);
        w.state->inventory().setCustomLabels({"Apps", "Ops"});
        QVERIFY(rowOfKind(model, Kind::groupHeader, "Ops") > rowOfKind(model, Kind::groupHeader, "Apps"));
        w.state->deleteGroup("Apps");
        QVERIFY(!w.state->inventory().orderedGroupNames().contains("Apps"));
        QCOMPARE(rowOfKind(model, Kind::groupHeader, "Apps"), -1);
        QVERIFY(rowOfKind(model, Kind::groupHeader, "Ops") >= 0);
    }

    // The keyboard cursor stays where the user left it while the rows are rebuilt: on a session
    // moved to another group it follows the session. Without a cursor, the window coming back
    // (a dialog closed) puts it on no row, where a Tab into the list starts at the top.
    void theCursorStaysWhereTheUserLeftIt()
    {
        InventoryWindow w;
        const Session web = sessionIn("web", "DEV");
        const Session db = sessionIn("db", "DEV");
        w.seed({web, db});
        SessionListPanel panel(*w.state);
        panel.resize(320, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListView *list = panel.listView();
        list->setFocus();
        list->setCurrentIndex(panel.model().index(panel.model().rowOfSession(web.id), 0));
        w.state->moveSession(web.id, "PROD", {});
        QTRY_COMPARE(panel.model().index(panel.model().rowOfSession(web.id), 0)
                         .data(SessionListModel::SectionKeyRole).toString() != QString("DEV"), true);
        QCOMPARE(list->currentIndex().row(), panel.model().rowOfSession(web.id));


        SessionListPanel fresh(*w.state);
        fresh.resize(320, 600);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        list = fresh.listView();
        QVERIFY(!list->currentIndex().isValid());
        list->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(list->hasFocus());
        QVERIFY(!list->currentIndex().isValid());
        list->clearFocus();
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->currentIndex().row(), 0);
    }
};

OBRE_TEST(SessionListPanelTest)
#include "SessionListPanelTest.moc"
