#include "ClippedWidgets.h"
#include "ConsoleLines.h"
#include "DialogAnswerer.h"
#include "DiagnosticCapture.h"
#include "SaveShot.h"
#include "SftpFixture.h"

#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/local/LocalFileItem.h"
#include "files/transfer/SFTPRemoteDragPayload.h"
#include "files/transfer/SFTPTransferCoordinator.h"
#include "files/ui/SFTPTransferConfirmationSheet.h"
#include "files/transfer/SFTPTransferRequest.h"
#include "files/ui/FileTable.h"
#include "files/ui/PathCrumb.h"
#include "sftp/SFTPDisplayOrder.h"
#include "sftp/ui/RemoteFileEditorView.h"
#include "sftp/ui/SFTPBrowserView.h"
#include "sftp/ui/SFTPTableModel.h"
#include "platform/ui/SystemFolderIcon.h"
#include "platform/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QClipboard>
#include <QDropEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QTableView>
#include <QTextDocument>
#include <QInputDialog>
#include <QToolButton>
#include <QTimer>
#include <QUrl>

namespace {

// The editor page's scheme is declared before the application object exists.
const bool engineReady = [] {
    EditorWebView::prepareEngine();
    return true;
}();

SFTPItem entry(const QString &name, bool folder, qint64 size = 0, const QString &modified = {})
{
    SFTPItem item;
    item.name = name;
    item.path = "/data/" + name;
    item.isDirectory = folder;
    item.size = size;
    item.modified = modified;
    return item;
}

QStringList names(const QList<SFTPItem> &items)
{
    QStringList list;
    for (const SFTPItem &item : items)
        list << item.name;
    return list;
}

// A menu's entries: "-" for a divider, "!" before one drawn in red as destructive.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator()                      ? QStringLiteral("-")
                  : action->property("destructive").toBool() ? QStringLiteral("!") + action->text()
                                                             : action->text());
    return texts;
}

} // namespace

// The rows the table shows: filter, folders first, the four orders.
class SFTPDisplayOrderTest : public QObject {
    Q_OBJECT

private slots:
    void orders_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // Listing order: Logs (folder, 300), alpha (folder, no size yet), auth.txt, Zeta, syslog.1, big (folder, 10)
        QTest::newRow("names case-sensitive, folders first")
            << "" << int(SFTPSortKey::name) << true << QStringList{"Logs", "alpha", "big", "Zeta", "auth.txt", "syslog.1"};
        QTest::newRow("names descending")
            << "" << int(SFTPSortKey::name) << false << QStringList{"big", "alpha", "Logs", "syslog.1", "auth.txt", "Zeta"};
        QTest::newRow("filter ignores case")
            << "LOG" << int(SFTPSortKey::name) << true << QStringList{"Logs", "syslog.1"};
        QTest::newRow("size ascending: unmeasured folders last")
            << "" << int(SFTPSortKey::size) << true << QStringList{"big", "Logs", "alpha", "Zeta", "syslog.1", "auth.txt"};
        QTest::newRow("size descending: folders still first, unmeasured last")
            << "" << int(SFTPSortKey::size) << false << QStringList{"Logs", "big", "alpha", "auth.txt", "syslog.1", "Zeta"};
        QTest::newRow("kind label, equal labels in listing order")
            << "" << int(SFTPSortKey::kind) << true << QStringList{"Logs", "alpha", "big", "syslog.1", "Zeta", "auth.txt"};
        QTest::newRow("modified text")
            << "" << int(SFTPSortKey::modified) << true << QStringList{"big", "Logs", "alpha", "syslog.1", "Zeta", "auth.txt"};
    }
    void orders()
    {
        QFETCH(QString, filter);
        QFETCH(int, key);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        const QList<SFTPItem> listing{entry("Logs", true, 0, "Jan 3"),   entry("alpha", true, 0, "Jan 5"),
                                      entry("auth.txt", false, 900, "Mar 1"), entry("Zeta", false, 5, "Feb 2"),
                                      entry("syslog.1", false, 20, "Feb 1"), entry("big", true, 0, "Jan 1")};
        const QHash<QString, FolderSizeState> sizes{{"/data/Logs", FolderSizeState::calculated(300)},
                                                     {"/data/big", FolderSizeState::calculated(10)},
                                                     {"/data/alpha", {FolderSizeState::Case::calculating, 0}}};
        QCOMPARE(names(displayedItems(listing, filter, {SFTPSortKey(key), ascending}, sizes)), expected);
    }

    // The filter ignores case as the user's language does: a sharp s is found by "SS".
    void filterFollowsTheFullCaseMapping()
    {
        const QList<SFTPItem> listing{entry("Straße", true, 0, "Jan 3"), entry("strand.txt", false, 1, "Jan 4")};
        QCOMPARE(names(displayedItems(listing, "STRASSE", {}, {})), QStringList{"Straße"});
        QCOMPARE(names(displayedItems(listing, "straß", {}, {})), QStringList{"Straße"});
    }

    // Equal keys keep the listing's order; the model keeps its rows when only sizes change.
    // A click on a column's header sorts by it ascending first, whatever the order before it;
    // a second click on the same header turns it to descending.
    void headerClicksSortAscendingFirst()
    {
        SFTPTableModel model;
        model.setRows({entry("a", false, 1), entry("b", false, 2)}, {});
        QTableView table;
        table.setModel(&model);
        styleFileTable(&table);
        QList<SFTPSortOrder> asked;
        connect(&model, &SFTPTableModel::sortRequested, this, [&](SFTPSortOrder order) { asked << order; });
        table.resize(700, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QHeaderView *header = table.horizontalHeader();
        const auto click = [&](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
        };
        asked.clear();
        click(SFTPTableModel::size);
        click(SFTPTableModel::size);
        click(SFTPTableModel::modified);
        QCOMPARE(asked, (QList<SFTPSortOrder>{{SFTPSortKey::size, true},
                                              {SFTPSortKey::size, false},
                                              {SFTPSortKey::modified, true}}));
    }

    void stableAndSizesInPlace()
    {
        QList<SFTPItem> listing;
        for (int i = 0; i < 10000; ++i)
            listing << entry(QStringLiteral("f%1").arg(i % 7), false, i % 3);
        const QList<SFTPItem> rows = displayedItems(listing, {}, {SFTPSortKey::size, true}, {});
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows[i - 1].size < rows[i].size
                    || (rows[i - 1].size == rows[i].size && rows[i - 1].name.mid(1).toInt() <= 6));

        SFTPTableModel model;
        const QList<SFTPItem> folders{entry("a", true), entry("b", true)};
        model.setRows(folders, {});
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setRows(folders, {{"/data/b", FolderSizeState::calculated(2048)}});
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.data(model.index(1, SFTPTableModel::size), Qt::DisplayRole).toString(),
                 localfiles::formatByteCount(2048));
        QCOMPARE(model.data(model.index(0, SFTPTableModel::size), Qt::DisplayRole).toString(), QStringLiteral("\u2014"));

        // The same paths with a new date (a refresh of the folder) redraw the rows in place: the
        // table keeps its selection and shows the new date.
        QTableView table;
        model.setRows({entry("a", false, 1, "Jan 1 10:00"), entry("b", false, 2, "Jan 1 10:00")}, {});
        table.setModel(&model);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.selectRow(1);
        reset.clear();
        model.setRows({entry("a", false, 1, "Jan 1 10:00"), entry("b", false, 5, "Jan 2 11:30")}, {});
        QCOMPARE(reset.size(), 0);
        QCOMPARE(table.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table.selectionModel()->selectedRows().first().row(), 1);
        QCOMPARE(model.data(model.index(1, SFTPTableModel::modified), Qt::DisplayRole).toString(), QStringLiteral("Jan 2 11:30"));
        table.setModel(nullptr);

        // A link shows where it points; its name and path stay the link's own.
        SFTPItem link = entry("data", false);
        link.isSymlink = true;
        link.linkTarget = "/srv/data";
        model.setRows({link, entry("plain", false)}, {});
        QCOMPARE(model.data(model.index(0, SFTPTableModel::name), Qt::DisplayRole).toString(),
                 QStringLiteral("data -> /srv/data"));
        QCOMPARE(model.data(model.index(1, SFTPTableModel::name), Qt::DisplayRole).toString(), QStringLiteral("plain"));
    }

    // A folder's row carries the desktop's folder icon, drawn untinted; files and links have
    // none and show their tinted symbols.
    void foldersShowTheDesktopFolderIcon()
    {
        const QIcon desktop = systemFolderIcon();
        QVERIFY(!desktop.isNull());
        SFTPItem link = entry("current", false);
        link.isSymlink = true;
        SFTPTableModel model;
        model.setRows({entry("logs", true), entry("notes.txt", false), link}, {});
        const auto icon = [&](int row) { return model.data(model.index(row, SFTPTableModel::name), fileRowIconRole); };
        QVERIFY(icon(0).canConvert<QIcon>());
        QCOMPARE(icon(0).value<QIcon>().pixmap(28, 28).toImage(), desktop.pixmap(28, 28).toImage());
        QVERIFY(!icon(1).isValid());
        QVERIFY(!icon(2).isValid());
    }
};

// The tab over the fixture's sshd: start folder, table, keys, menu, drag out, drops, the
// confirmation on PROD and the remote editor.
// The name dialogs of the browser: the whole message in the body, the field ready to type.
class SFTPNameDialogTest : public QObject {
    Q_OBJECT

private slots:
    void renameShowsTheWholeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("short") << "a.txt";
        QTest::newRow("long") << "quarterly-capacity-report-for-the-storage-cluster-2026-final-v3.txt";
        QTest::newRow("markup is text") << "<b>bold</b> & co.txt";
    }
    void renameShowsTheWholeName()
    {
        QFETCH(QString, name);
        const auto dialog = SFTPBrowserView::makeNameDialog(nullptr, SFTPBrowserView::NameDialog::rename, name);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename"));
        auto *label = dialog->findChild<QLabel *>();
        QVERIFY(label);
        QTextDocument shown;
        shown.setHtml(label->text());
        QCOMPARE(shown.toPlainText(), "Rename \"" + name + "\"\nEnter a new name:");
        // Every line of it fits the label as laid out.
        QVERIFY(label->width() <= dialog->width());
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(name));
        QVERIFY(label->width() >= QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("Enter a new name:")));
        auto *field = dialog->findChild<QLineEdit *>();
        QCOMPARE(field->text(), name);
        QCOMPARE(field->selectedText(), name);
        QVERIFY(field->width() >= 280);
        QCOMPARE(field->height(), 24);
        QCOMPARE(dialog->okButtonText(), QStringLiteral("Rename"));
        QCOMPARE(dialog->cancelButtonText(), QStringLiteral("Cancel"));
        test::saveShot(*dialog, "rename-dialog-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    }

    void newEntryDialogsAskForAName_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("file") << false << "New File" << "Enter file name:"
                              << "filename.txt";
        QTest::newRow("folder") << true << "New Folder" << "Enter folder name:"
                                << "new-folder";
    }
    void newEntryDialogsAskForAName()
    {
        QFETCH(bool, folder);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QFETCH(QString, placeholder);
        const auto dialog = SFTPBrowserView::makeNameDialog(
            nullptr, folder ? SFTPBrowserView::NameDialog::newFolder : SFTPBrowserView::NameDialog::newFile, QString());
        QCOMPARE(dialog->windowTitle(), title);
        auto *label = dialog->findChild<QLabel *>();
        QVERIFY(label);
        QTextDocument shown;
        shown.setHtml(label->text());
        QCOMPARE(shown.toPlainText(), title + "\n" + question);
        auto *field = dialog->findChild<QLineEdit *>();
        QVERIFY(field);
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->placeholderText(), placeholder);
        QCOMPARE(dialog->okButtonText(), QStringLiteral("Create"));
    }
};

// The remote editor's header buttons: Save on green while there is a change, grey without
// one, and Exit on red.
class RemoteFileEditorLookTest : public QObject {
    Q_OBJECT

    static QToolButton *button(RemoteFileEditorView &editor, const QString &title)
    {
        for (QToolButton *candidate : editor.findChildren<QToolButton *>())
            if (candidate->text().endsWith(title))
                return candidate;
        return nullptr;
    }
    // The button's fill, read beside its text.
    static QColor fill(QToolButton *button)
    {
        return button->grab().toImage().pixelColor(3, button->height() / 2);
    }

private slots:
    void saveAndExitButtonsShowTheirState()
    {
        RemoteFileEditorView editor(QStringLiteral("app.conf"), QStringLiteral("/etc/app.conf"),
                                    QStringLiteral("port=1\n"), false);
        editor.resize(1000, 650);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QToolButton *save = button(editor, QStringLiteral("Save"));
        QToolButton *exit = button(editor, QStringLiteral("Exit"));
        QVERIFY(save && exit);
        QVERIFY(!save->isEnabled());
        QCOMPARE(fill(exit), QColor(0xFF, 0x45, 0x3A));
        const QColor idle = fill(save);
        QVERIFY2(idle.red() == idle.green() && idle.green() == idle.blue(), qPrintable(idle.name()));
        editor.setEditedText(QStringLiteral("port=2\n"));
        QVERIFY(save->isEnabled());
        QCOMPARE(fill(save), QColor(0x34, 0xC7, 0x59));
        // The keys in bold, the title in the regular weight 4 after them: the white ink spans
        // about that much, well short of the whole label in bold.
        for (QToolButton *keyed : {save, exit}) {
            const QImage drawn = keyed->grab().toImage();
            int first = drawn.width(), last = -1;
            for (int x = 0; x < drawn.width(); ++x)
                for (int y = 0; y < drawn.height(); ++y)
                    if (const QColor c = drawn.pixelColor(x, y); c.green() > 200 && c.blue() > 200) {
                        first = std::min(first, x);
                        last = x;
                    }
            const qsizetype gap = keyed->text().indexOf(QStringLiteral("  "));
            QVERIFY(gap > 0);
            QFont bold = keyed->font();
            bold.setWeight(QFont::Bold);
            QFont plain = keyed->font();
            plain.setWeight(QFont::Normal);
            const int expected = QFontMetrics(bold).horizontalAdvance(keyed->text().left(gap)) + 4
                + QFontMetrics(plain).horizontalAdvance(keyed->text().mid(gap + 2));
            QVERIFY2(std::abs(last - first + 1 - expected) <= 2,
                     qPrintable(QStringLiteral("%1 drawn, %2 expected").arg(last - first + 1).arg(expected)));
        }
        saveShot(editor, "remote-editor-changed");
    }

    // A file opened through sudo says so in an amber badge after the title; the modified
    // marker shows only while the text differs from the file as opened.
    void sudoBadgeAndModifiedMarker()
    {
        RemoteFileEditorView plain(QStringLiteral("app.conf"), QStringLiteral("/etc/app.conf"), QStringLiteral("a"), false);
        QVERIFY(!plain.findChild<QLabel *>(QStringLiteral("sudoBadge")));
        RemoteFileEditorView editor(QStringLiteral("shadow"), QStringLiteral("/etc/shadow"), QStringLiteral("a"), true);
        editor.resize(1000, 650);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *badge = editor.findChild<QLabel *>(QStringLiteral("sudoBadge"));
        QVERIFY(badge);
        QCOMPARE(badge->text(), QStringLiteral(" SUDO "));
        QCOMPARE(badge->grab().toImage().pixelColor(1, badge->height() / 2), QColor(0xF5, 0x9E, 0x0B));
        // The amber hugs its text, centred on the title's line, not the header's full height.
        QCOMPARE(badge->height(), badge->sizeHint().height());
        auto *title = editor.findChildren<QLabel *>().value(0);
        QCOMPARE(title->text(), QStringLiteral("  File Editor  "));
        QVERIFY(std::abs(badge->geometry().center().y() - title->geometry().center().y()) <= 1);
        QLabel *marker = nullptr;
        for (QLabel *label : editor.findChildren<QLabel *>())
            if (label->text() == QStringLiteral(" \u25CF Modified"))
                marker = label;
        QVERIFY(marker);
        QVERIFY(!marker->isVisible());
        editor.setEditedText(QStringLiteral("ab"));
        QVERIFY(marker->isVisible());
        editor.setEditedText(QStringLiteral("a")); // typed and taken back: unchanged again
        QVERIFY(!marker->isVisible());
        saveShot(editor, "remote-editor-sudo");
    }
};

class SFTPBrowserViewTest : public QObject {
    Q_OBJECT

    SftpFixture f;
    std::unique_ptr<SFTPTransferCoordinator> m_coordinator;
    QString m_dir;

    std::unique_ptr<SFTPBrowserView> makeView(const QString &start, EnvironmentID environment = EnvironmentID::dev)
    {
        Session session = f.session();
        session.environment = environment;
        SFTPBrowser::Environment e = f.environment();
        e.prodGate = [](Session) -> QCoro::Task<bool> { co_return true; };
        auto view = std::make_unique<SFTPBrowserView>(
            session, SFTPBrowserView::Options{std::nullopt, start, e, m_coordinator.get()});
        view->resize(1440, 900);
        view->show();
        view->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(view.get())); }();
        return view;
    }

    // A drag as the window system delivers it: enter, move and drop on the listing. The action
    // the drop was taken with, IgnoreAction when it was refused.
    static Qt::DropAction dragOnto(SFTPBrowserView &view, const QMimeData *data, Qt::DropActions offered,
                                   const std::function<void()> &whileOver = {})
    {
        QWidget *viewport = view.tableView()->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        if (whileOver)
            whileOver();
        QDropEvent dropped(QPointF(at), offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
        return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    }

    static SFTPTransferConfirmationSheet *shownSheet(QWidget &view)
    {
        for (auto *sheet : view.findChildren<SFTPTransferConfirmationSheet *>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    static bool waitListed(SFTPBrowserView &view, const QString &path)
    {
        return waitUntil([&] {
            return view.browser().connectionState() == SFTPBrowser::ConnectionState::ready
                && view.browser().currentPath() == path && !view.browser().isLoading();
        });
    }

private slots:
    void initTestCase()
    {
        f.start();
        m_coordinator = std::make_unique<SFTPTransferCoordinator>(f.m_audit.get());
        m_dir = f.folder("view");
        QVERIFY(QDir().mkpath(m_dir + "/Logs/2024"));
        QVERIFY(QDir().mkpath(m_dir + "/alpha"));
        QVERIFY(writeFile(m_dir + "/Logs/2024/app.log", QByteArray(5000, 'x')));
        QVERIFY(writeFile(m_dir + "/notes.txt", "first line\nsecond line\n"));
        QVERIFY(writeFile(m_dir + "/Zeta.conf", "zeta=1\n"));
        QVERIFY(writeFile(m_dir + "/syslog.1", QByteArray(1200, 's')));
        QVERIFY(QFile::link("notes.txt", m_dir + "/notes link"));
    }
    void cleanupTestCase()
    {
        m_coordinator.reset();
        f.stop();
    }

    // A click on a crumb lists that folder afresh: the typed filter and the deep search text go.
    void crumbClickEmptiesFilterAndSearch()
    {
        auto view = makeView(m_dir + "/Logs");
        QVERIFY(waitListed(*view, m_dir + "/Logs"));
        view->setFilterText("20");
        QLineEdit *search = nullptr;
        for (QLineEdit *field : view->findChildren<QLineEdit *>())
            if (field->placeholderText() == u"Deep search...")
                search = field;
        QVERIFY(search);
        search->setText("app");
        PathCrumb *parent = nullptr;
        for (PathCrumb *crumb : view->findChild<QWidget *>("sftpPathBar")->findChildren<PathCrumb *>())
            if (crumb->text() == QFileInfo(m_dir).fileName())
                parent = crumb;
        QVERIFY(parent);
        // The whole crumb clicks: its folder symbol as much as its title.
        QTest::mouseClick(parent, Qt::LeftButton, {}, QPoint(10, parent->height() / 2));
        QVERIFY(waitListed(*view, m_dir));
        QCOMPARE(view->filterText(), QString());
        QCOMPARE(search->text(), QString());
        QCOMPARE(view->table().items().size(), 6);
    }

    // Escape empties the filter and gives up the keyboard; the clear button empties it and the
    // keyboard stays. Return in an empty deep search field leaves the listing as it is; with
    // text it lists the matches below the folder, and the text stays.
    void filterAndDeepSearchKeys()
    {
        auto view = makeView(m_dir);
        QVERIFY(waitListed(*view, m_dir));
        QLineEdit *filter = view->findChild<QWidget *>("sftpFilter")->findChild<QLineEdit *>();
        QLineEdit *search = view->findChild<QWidget *>("sftpSearch")->findChild<QLineEdit *>();
        auto *clear = view->findChild<QWidget *>("sftpFilter")->findChild<QToolButton *>();
        QVERIFY(filter && search && clear);

        filter->setFocus();
        QTest::keyClicks(filter, "no");
        QStringList shown = names(view->table().items());
        shown.sort();
        QCOMPARE(shown, QStringList({"notes link", "notes.txt"}));
        QVERIFY(clear->isVisible());
        QTest::keyClick(filter, Qt::Key_Escape);
        QCOMPARE(filter->text(), QString());
        QVERIFY(!filter->hasFocus());
        QCOMPARE(view->table().items().size(), 6);

        filter->setFocus();
        QTest::keyClicks(filter, "zeta");
        QCOMPARE(names(view->table().items()), QStringList({"Zeta.conf"}));
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(filter->text(), QString());
        QVERIFY(filter->hasFocus());
        QVERIFY(!clear->isVisible());

        search->setFocus();
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(!view->browser().isLoading());
        QTest::qWait(200);
        QVERIFY(!view->browser().isShowingSearchResults());
        QCOMPARE(view->table().items().size(), 6);
        QTest::keyClicks(search, "APP");
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(view->browser().isShowingSearchResults(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(names(view->table().items()), QStringList({"app.log"}), 10000);
        QCOMPARE(search->text(), QStringLiteral("APP"));
    }

    // A transfer's end stays on screen, whole at the small window and the large one, until an
    // error takes its place.
    void aTransfersEndStaysOnScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x650") << QSize(1000, 650);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }
    void aTransfersEndStaysOnScreen()
    {
        QFETCH(QSize, size);
        SFTPBrowserView view(f.session(), SFTPBrowserView::Options{std::nullopt, m_dir, f.environment(), m_coordinator.get()});
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(waitListed(view, m_dir));
        auto *completion = view.findChild<QLabel *>("sftpCompletionText");
        QVERIFY(completion);
        QVERIFY(!completion->isVisibleTo(&view));

        const QString target = f.m_login.filePath("banner-download.txt");
        SFTPItem notes = itemFor(m_dir + "/notes.txt", 23);
        view.browser().downloadItem(notes, target);
        QTRY_VERIFY_WITH_TIMEOUT(completion->isVisibleTo(&view), hang);
        QCOMPARE(completion->text(), "Downloaded 'notes.txt' from 127.0.0.1");
        QCOMPARE(test::clippedWidgets(view), QStringList());
        saveShot(view, "sftp-transfer-end-" + QString(QTest::currentDataTag()));

        // The next transfer takes the place of that end with its progress, then shows its own.
        view.browser().downloadItem(itemFor(m_dir + "/Zeta.conf", 7), f.m_login.filePath("banner-second.txt"));
        QVERIFY(!completion->isVisibleTo(&view));
        QTRY_COMPARE_WITH_TIMEOUT(completion->text(), "Downloaded 'Zeta.conf' from 127.0.0.1", hang);
        QVERIFY(completion->isVisibleTo(&view));

        view.browser().showError("Copy failed: the source host is not valid.");
        QVERIFY(!completion->isVisibleTo(&view));

        // A long error shows two whole lines, the second cut, and nothing of a third.
        QString longError = "Copy failed:";
        for (int i = 0; i < 12; ++i)
            longError += " the source host closed the connection before the copy of '/var/log/app" + QString::number(i) + "' ended.";
        view.browser().showError(longError);
        auto *error = view.findChild<QLabel *>("sftpErrorText");
        QVERIFY(error && error->isVisibleTo(&view));
        QCOMPARE(error->toolTip(), longError);
        QTRY_VERIFY_WITH_TIMEOUT(error->text().contains(u'\n'), hang);
        QVERIFY(error->text().endsWith(u'\u2026'));
        const QFontMetrics metrics = error->fontMetrics();
        const auto drawn = [&] {
            return metrics.boundingRect(QRect(0, 0, error->contentsRect().width(), 10000), Qt::TextWordWrap, error->text())
                .height();
        };
        QVERIFY2(drawn() <= 2 * metrics.lineSpacing(), qPrintable(error->text()));
        QTRY_VERIFY2_WITH_TIMEOUT(drawn() <= error->contentsRect().height(),
                                  qPrintable(QStringLiteral("%1 px drawn in %2").arg(drawn()).arg(error->contentsRect().height())),
                                  hang);
        QCOMPARE(test::clippedWidgets(view), QStringList());
        saveShot(view, "sftp-long-error-" + QString(QTest::currentDataTag()));
    }

    // The toolbar gives way as the tab narrows; every threshold already holds at its own width.
    void toolbarAdaptsToItsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("badgeTitle");
        QTest::addColumn<int>("filterWidth");
        QTest::addColumn<bool>("deepSearch");
        QTest::addColumn<bool>("buttons");
        QTest::newRow("279") << 279 << false << 110 << false << false;
        QTest::newRow("280") << 280 << true << 110 << false << false;
        QTest::newRow("339") << 339 << true << 110 << false << false;
        QTest::newRow("340") << 340 << true << 110 << false << true;
        QTest::newRow("379") << 379 << true << 110 << false << true;
        QTest::newRow("380") << 380 << true << 150 << false << true;
        QTest::newRow("529") << 529 << true << 150 << false << true;
        QTest::newRow("530") << 530 << true << 180 << true << true;
        QTest::newRow("1000") << 1000 << true << 180 << true << true;
    }
    void toolbarAdaptsToItsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, badgeTitle);
        QFETCH(int, filterWidth);
        QFETCH(bool, deepSearch);
        QFETCH(bool, buttons);
        // In a holder without a layout, so the view takes exactly the width it is given.
        QWidget holder;
        holder.resize(1200, 500);
        SFTPBrowserView view(f.session(), SFTPBrowserView::Options{std::nullopt, m_dir, f.environment(), m_coordinator.get()},
                             &holder);
        view.setGeometry(0, 0, width, 500);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCOMPARE(view.width(), width);
        QWidget *badge = view.findChild<QWidget *>("sftpBadge");
        QVERIFY(badge);
        const QList<QLabel *> badgeLabels = badge->findChildren<QLabel *>();
        const auto title = std::find_if(badgeLabels.begin(), badgeLabels.end(),
                                        [](const QLabel *label) { return label->text() == QStringLiteral("SFTP"); });
        QVERIFY(title != badgeLabels.end());
        QCOMPARE(!(*title)->isHidden(), badgeTitle);
        QCOMPARE(view.findChild<QWidget *>("sftpFilter")->maximumWidth(), filterWidth);
        QCOMPARE(!view.findChild<QWidget *>("sftpSearch")->isHidden(), deepSearch);
        QToolButton *upload = nullptr;
        QToolButton *more = nullptr;
        for (QToolButton *button : view.findChildren<QToolButton *>()) {
            if (button->toolTip() == QStringLiteral("Upload file(s)"))
                upload = button;
            if (button->toolTip() == QStringLiteral("More actions"))
                more = button;
        }
        QVERIFY(upload && more);
        QCOMPARE(!upload->isHidden(), buttons);
        QCOMPARE(!more->isHidden(), !buttons);
        if (width >= 1000)
            QCOMPARE(upload->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        else if (buttons)
            QCOMPARE(upload->toolButtonStyle(), Qt::ToolButtonIconOnly);
        if (width < 1000)
            return;
        // The row stands 10 below the bar's top and 10 above its bottom: its tallest item
        // touches both margins, none crosses them.
        QWidget *bar = view.findChild<QWidget *>("sftpToolbar");
        QVERIFY(bar);
        int tallest = 0;
        for (QWidget *item : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (item->isHidden() || qobject_cast<QMenu *>(item))
                continue;
            QVERIFY2(item->y() >= 10 && item->geometry().bottom() < bar->height() - 10, item->metaObject()->className());
            tallest = std::max(tallest, item->height());
        }
        QCOMPARE(bar->height(), tallest + 20);
        saveShot(view, "sftp-toolbar-1000");
        // The filter's symbol stands 6 before its text, the deep search's 8.
        for (const auto &[name, gap] : {std::pair{"sftpFilter", 6}, std::pair{"sftpSearch", 8}}) {
            QWidget *field = view.findChild<QWidget *>(name);
            QVERIFY(field);
            const QLabel *symbol = field->findChild<QLabel *>();
            const QLineEdit *text = field->findChild<QLineEdit *>();
            QVERIFY(symbol && text);
            QCOMPARE(text->x() - (symbol->x() + symbol->width()), gap);
        }
        // The filter field takes a blue tint while it has the focus, and stands 6 above and
        // below its line.
        QWidget *box = view.findChild<QWidget *>("sftpFilter");
        auto *edit = box->findChild<QLineEdit *>();
        QVERIFY(box->height() >= edit->height() + 12);
        const auto fill = [&] {
            const QPoint spot = box->mapTo(&holder, QPoint(3, box->height() / 2));
            return holder.grab(QRect(spot, QSize(1, 1))).toImage().pixelColor(0, 0);
        };
        view.tableView()->setFocus();
        QTRY_VERIFY(view.tableView()->hasFocus());
        const QColor resting = fill();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QVERIFY2(fill().blue() > resting.blue() + 10,
                 qPrintable(fill().name() + QStringLiteral(" focused, ") + resting.name() + QStringLiteral(" resting")));
        view.tableView()->setFocus();
        QTRY_COMPARE(fill(), resting);
    }

    // With nothing selected, Download is drawn in the half-strength secondary grey, symbol and
    // title alike; none of the action blue shows through.
    void downloadIsGreyWhileNothingIsSelected()
    {
        SFTPBrowserView view(f.session(), SFTPBrowserView::Options{std::nullopt, m_dir, f.environment(), m_coordinator.get()});
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(waitListed(view, m_dir));
        QToolButton *download = nullptr;
        for (QToolButton *button : view.findChildren<QToolButton *>())
            if (button->toolTip() == QStringLiteral("Download selected file"))
                download = button;
        QVERIFY(download);
        QVERIFY(!download->isEnabled());
        const QImage symbol = download->icon().pixmap(QSize(15, 15), QIcon::Disabled).toImage();
        QColor strongest(0, 0, 0, 0);
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                if (symbol.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = symbol.pixelColor(x, y);
        QVERIFY2(std::abs(strongest.alpha() - 128) <= 3 && std::abs(strongest.red() - 0x8E) <= 3
                     && std::abs(strongest.blue() - 0x93) <= 3,
                 qPrintable(strongest.name(QColor::HexArgb)));
        // Text edges may carry colour fringes of their own; on average the drawn pixels lean
        // to no hue.
        const QImage drawn = download->grab().toImage();
        const QColor ground = drawn.pixelColor(0, 0);
        qint64 lean = 0, inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (c == ground)
                    continue;
                lean += c.blue() - c.red();
                ++inked;
            }
        QVERIFY(inked > 20);
        QVERIFY2(lean / inked < 8, qPrintable(QString::number(double(lean) / inked)));
        saveShot(view, "sftp-toolbar-download-disabled");
    }

    // The busy card turns an indicator (no still symbol) and casts its shadow downwards: the
    // shade under the card is deeper than the shade over it.
    void busyCardTurnsAndCastsItsShadow()
    {
        SFTPBrowserView view(f.session(), SFTPBrowserView::Options{std::nullopt, m_dir, f.environment(), m_coordinator.get()});
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(waitListed(view, m_dir));
        auto *overlay = view.findChild<QWidget *>("sftpBusy");
        QVERIFY(overlay);
        QWidget *card = overlay->findChild<QWidget *>("sftpBusyCard");
        QVERIFY(card && overlay->findChild<QWidget *>("sftpBusyIndicator"));
        for (const QLabel *label : card->findChildren<QLabel *>())
            QVERIFY2(label->pixmap().isNull(), qPrintable(label->objectName()));
        // Shown as it stands once faded in.
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isHidden(), hang);
        overlay->setGraphicsEffect(nullptr);
        overlay->show();
        overlay->raise();
        // Over an even grey, so that only the shadow tells the two sides apart.
        QImage shot(overlay->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(QColor(200, 200, 200));
        overlay->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect r = card->geometry();
        for (int d : {2, 5}) {
            const QColor above = shot.pixelColor(r.center().x(), r.top() - d);
            const QColor below = shot.pixelColor(r.center().x(), r.bottom() + d);
            QVERIFY2(below.lightness() + 2 < above.lightness(), qPrintable(above.name() + u' ' + below.name()));
        }
        saveShot(view, "sftp-busy-card");
    }

    // The tab lists its start folder first and only: no listing of "/" lands after it. Rows,
    // filter, header sort and the keys.
    void opensAtItsStartFolder()
    {
        QStringList reported;
        Session session = f.session();
        SFTPBrowser::Environment e = f.environment();
        SFTPBrowserView view(session, SFTPBrowserView::Options{std::nullopt, m_dir, e, m_coordinator.get()});
        view.onPathChange = [&](const QString &path) { reported << path; };
        QStringList layoutLines;
        test::TaggedLineCapture layout(u"OBRE-SFTP", layoutLines);
        view.resize(1440, 900);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QVERIFY(waitListed(view, m_dir));
        // The table's size and place are told as it takes them.
        const QString size = QString::number(view.tableView()->width()) + ".0\u00D7"
            + QString::number(view.tableView()->height()) + ".0";
        QVERIFY2(layoutLines.contains("[OBRE-SFTP] setFrameSize " + size), qPrintable(layoutLines.join('\n')));
        QVERIFY(std::any_of(layoutLines.cbegin(), layoutLines.cend(), [](const QString &line) {
            return line.startsWith("[OBRE-SFTP] container frame=(") && line.contains(") windowOrigin=(")
                && line.contains(") scrollViewW=");
        }));
        // The busy card faded in while the folder was listed.
        const auto *busyFade = view.findChild<QWidget *>("sftpBusy")->findChild<QPropertyAnimation *>("motionFadeIn");
        QVERIFY(busyFade);
        QCOMPARE(busyFade->duration(), 150);
        // So is the width the name column is fitted to, and what it takes.
        const QString fitted = "[OBRE-SFTP] resizeName containerW=" + QString::number(view.tableView()->viewport()->width())
            + ".0 fixedW=";
        const auto fitLine = std::find_if(layoutLines.crbegin(), layoutLines.crend(),
                                          [&](const QString &line) { return line.startsWith(fitted); });
        QVERIFY2(fitLine != layoutLines.crend(), qPrintable(layoutLines.join('\n')));
        QVERIFY2(fitLine->contains(" nameW=" + QString::number(view.tableView()->columnWidth(0)) + ".0 (was ")
                     && fitLine->contains(QString::fromUtf8(") totalColW\u2248")),
                 qPrintable(*fitLine));
        // Three size changes in one turn make one fit, to the last width, and one line of where
        // the table stands.
        const auto fitLines = [&] { return layoutLines.filter("] resizeName "); };
        const auto frameLines = [&] { return layoutLines.filter("[OBRE-SFTP] container frame=("); };
        QTest::qWait(50);
        const qsizetype fitsBefore = fitLines().size();
        const qsizetype framesBefore = frameLines().size();
        view.resize(1300, 900);
        view.resize(1200, 900);
        view.resize(1100, 900);
        QCOMPARE(fitLines().size(), fitsBefore);
        QCOMPARE(frameLines().size(), framesBefore);
        QTRY_VERIFY(fitLines().size() > fitsBefore);
        QCOMPARE(frameLines().size() - framesBefore, fitLines().size() - fitsBefore);
        QVERIFY2(frameLines().last().contains(", " + QString::number(view.tableView()->width()) + ".0, "),
                 qPrintable(frameLines().last()));
        QVERIFY2(fitLines().at(fitsBefore).contains(
                     "containerW=" + QString::number(view.tableView()->viewport()->width()) + ".0 "),
                 qPrintable(layoutLines.join('\n')));
        QCOMPARE(reported, QStringList{m_dir});
        QCOMPARE(names(view.table().items()),
                 QStringList({"Logs", "alpha", "Zeta.conf", "notes link", "notes.txt", "syslog.1"}));
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().folderSizes().value(m_dir + "/Logs").state,
                                  FolderSizeState::Case::calculated, hang);
        // The path bar, 40 high: the drive symbol on "/", a folder symbol on every other crumb.
        QWidget *bar = view.findChild<QWidget *>("sftpPathBar");
        QVERIFY(bar);
        QCOMPARE(bar->height(), 40);
        const QList<PathCrumb *> crumbs = bar->findChildren<PathCrumb *>();
        QVERIFY(crumbs.size() > 1);
        QCOMPARE(crumbs.first()->text(), QString("/"));
        for (const PathCrumb *crumb : crumbs) {
            QVERIFY2(!crumb->icon().isNull(), qPrintable(crumb->text()));
            // The drive symbol is drawn at 12, the desktop's own folder icon at 14.
            QCOMPARE(crumb->iconSide(), crumb == crumbs.first() ? 12 : 14);
            if (crumb != crumbs.first())
                QCOMPARE(crumb->icon().pixmap(14, 14).toImage(), systemFolderIcon().pixmap(14, 14).toImage());
        }
        saveShot(view, "sftp-tab-1440x900");

        view.setFilterText("LOG");
        QCOMPARE(names(view.table().items()), QStringList({"Logs", "syslog.1"}));
        view.setFilterText({});
        view.tableView()->horizontalHeader()->setSortIndicator(SFTPTableModel::size, Qt::DescendingOrder);
        QCOMPARE(names(view.table().items()),
                 QStringList({"Logs", "alpha", "syslog.1", "notes.txt", "notes link", "Zeta.conf"}));
        view.setSortOrder({});

        // Keys: Ctrl+F reaches the filter, Down goes back to the list, Return opens the folder,
        // Backspace goes up again.
        view.tableView()->setFocus();
        QTest::keyClick(view.tableView(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit *filter = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(filter);
        // A field being edited keeps Ctrl+F for itself.
        QLineEdit *search = nullptr;
        for (QLineEdit *field : view.findChildren<QLineEdit *>())
            if (field->placeholderText() == u"Deep search...")
                search = field;
        QVERIFY(search);
        search->setFocus();
        QTest::keyClick(search, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), search);
        filter->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), view.tableView());
        view.tableView()->setCurrentIndex(view.table().index(0, 0));
        QTest::keyClick(view.tableView(), Qt::Key_Return);
        QVERIFY(waitListed(view, m_dir + "/Logs"));
        QCOMPARE(names(view.table().items()), QStringList{"2024"});
        QTest::keyClick(view.tableView(), Qt::Key_Backspace);
        QVERIFY(waitListed(view, m_dir));
        QCOMPARE(reported, QStringList({m_dir, m_dir + "/Logs", m_dir}));

        // Each column keeps to its own limits.
        QHeaderView *header = view.tableView()->horizontalHeader();
        const auto widthAfter = [header](int section, int asked) {
            header->resizeSection(section, asked);
            return header->sectionSize(section);
        };
        QCOMPARE(widthAfter(SFTPTableModel::size, 300), 100);
        QCOMPARE(widthAfter(SFTPTableModel::size, 20), 60);
        QCOMPARE(widthAfter(SFTPTableModel::kind, 20), 70);
        QCOMPARE(widthAfter(SFTPTableModel::kind, 300), 140);
        QCOMPARE(widthAfter(SFTPTableModel::modified, 20), 100);
        QCOMPARE(widthAfter(SFTPTableModel::modified, 300), 180);
        QCOMPARE(widthAfter(SFTPTableModel::name, 40), 160);
        header->resizeSection(SFTPTableModel::size, 80);
        header->resizeSection(SFTPTableModel::kind, 100);
        header->resizeSection(SFTPTableModel::modified, 130);

        view.resize(900, 500);
        view.tableView()->setFocus();
        view.select({m_dir + "/notes.txt"});
        QTest::qWait(50);
        saveShot(view, "sftp-tab-900x500-focused");

        // The row menu: a file's actions, a folder's (no sudo), and for empty space only the
        // two create actions.
        std::unique_ptr<QMenu> menu(view.rowMenu(view.table().items()[4], &view));
        QCOMPARE(menuTexts(menu.get()), QStringList({"Open as sudo", "-", "Download", "Copy Remote Path", "Rename\u2026", "-",
                                                     "New File\u2026", "New Folder\u2026", "-", "!Delete"}));
        std::unique_ptr<QMenu> folder(view.rowMenu(view.table().items()[0], &view));
        QCOMPARE(menuTexts(folder.get()), QStringList({"Download", "Copy Remote Path", "Rename\u2026", "-",
                                                       "New File\u2026", "New Folder\u2026", "-", "!Delete"}));
        std::unique_ptr<QMenu> empty(view.rowMenu(std::nullopt, &view));
        QCOMPARE(menuTexts(empty.get()), QStringList({"New File\u2026", "New Folder\u2026"}));
        menu->popup(view.mapToGlobal(QPoint(200, 200)));
        QTest::qWait(50);
        saveShot(*menu, "sftp-row-menu");
        menu->hide();
        // Copy Remote Path hands the exact path to the clipboard.
        view.copyPath(view.table().items()[4]);
        QCOMPARE(QApplication::clipboard()->text(), m_dir + "/notes.txt");

        // A deep-search hit leads to the folder that holds it, a hit right under "/" to "/";
        // "/" itself has no folder above it.
        view.runDeepSearch("app.log");
        QVERIFY(waitUntil([&] { return view.browser().isShowingSearchResults() && !view.table().items().isEmpty(); }));
        const SFTPItem hit = view.table().items().first();
        QCOMPARE(hit.path, m_dir + "/Logs/2024/app.log");
        std::unique_ptr<QMenu> found(view.rowMenu(hit, &view));
        QCOMPARE(menuTexts(found.get()).mid(0, 4), QStringList({"Show in Enclosing Folder", "-", "Open as sudo", "-"}));
        SFTPItem top = hit;
        top.path = "/app.log";
        std::unique_ptr<QMenu> topMenu(view.rowMenu(top, &view));
        QCOMPARE(menuTexts(topMenu.get()).first(), "Show in Enclosing Folder");
        SFTPItem root = hit;
        root.path = "/";
        root.isDirectory = true;
        std::unique_ptr<QMenu> rootMenu(view.rowMenu(root, &view));
        QCOMPARE(menuTexts(rootMenu.get()).first(), "Download");
        found->actions().first()->trigger();
        QVERIFY(waitListed(view, m_dir + "/Logs/2024"));
        QVERIFY(!view.browser().isShowingSearchResults());
        QCOMPARE(names(view.table().items()), QStringList{"app.log"});
    }

    // Dragging out brings the items down first, then names them in text/uri-list: a file with
    // its bytes, a folder through tar whole; the remote items ride along for other browsers.
    // Ctrl+F anywhere in the window puts the keyboard into the filter of the browser on
    // screen; text being edited and a view that claims its Ctrl keys (a terminal) keep it,
    // and a browser of a tab not shown leaves it alone.
    void findKeyReachesTheShownBrowsersFilter()
    {
        // Takes Ctrl keys before the window's shortcuts, as a terminal does.
        struct ClaimingView : QWidget {
            int findKeys = 0;
            ClaimingView() { setFocusPolicy(Qt::StrongFocus); }
            bool event(QEvent *event) override
            {
                if (event->type() == QEvent::ShortcutOverride) {
                    event->accept();
                    return true;
                }
                if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Find))
                    ++findKeys;
                return QWidget::event(event);
            }
        };
        SFTPBrowser::Environment e = f.environment();
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *sidebar = new QPushButton("sidebar");
        auto *field = new QLineEdit;
        auto *terminal = new ClaimingView;
        auto *tabs = new QStackedWidget;
        for (QWidget *w : {static_cast<QWidget *>(sidebar), static_cast<QWidget *>(field), static_cast<QWidget *>(terminal)})
            row->addWidget(w);
        row->addWidget(tabs, 1);
        auto *shown = new SFTPBrowserView(f.session(), SFTPBrowserView::Options{std::nullopt, m_dir, e, m_coordinator.get()});
        auto *other = new SFTPBrowserView(f.session(), SFTPBrowserView::Options{std::nullopt, m_dir, e, m_coordinator.get()});
        tabs->addWidget(shown);
        tabs->addWidget(other);
        window.resize(1400, 700);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto filterOf = [](SFTPBrowserView *view) {
            return view->findChild<QWidget *>("sftpFilter")->findChild<QLineEdit *>();
        };
        QVERIFY(filterOf(shown) && filterOf(other));
        QStringList posted;
        QObject listener;
        NotificationCenter::shared().observe("OBRE.focusSFTPFilter", &listener,
                                             [&posted](const QVariantMap &) { posted << "posted"; });

        sidebar->setFocus();
        QTest::keyClick(sidebar, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), filterOf(shown));
        QCOMPARE(posted.size(), 1);

        field->setFocus();
        QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), field);
        terminal->setFocus();
        QTest::keyClick(terminal, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), terminal);
        QCOMPARE(terminal->findKeys, 1);
        QCOMPARE(posted.size(), 1);

        // Inside the browser too: from its list.
        shown->tableView()->setFocus();
        QTest::keyClick(shown->tableView(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), filterOf(shown));

        // The other tab comes on screen: its browser takes the key, the hidden one no longer.
        tabs->setCurrentWidget(other);
        sidebar->setFocus();
        QTest::keyClick(sidebar, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), filterOf(other));
        tabs->hide();
        sidebar->setFocus();
        QTest::keyClick(sidebar, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), sidebar);
        QCOMPARE(posted.size(), 3);
    }

    void dragOutOffersDownloadedCopies()
    {
        auto view = makeView(m_dir);
        QVERIFY(waitListed(*view, m_dir));
        const QList<SFTPItem> items = view->table().items();
        const auto find = [&](const QString &name) {
            return *std::find_if(items.cbegin(), items.cend(), [&](const SFTPItem &i) { return i.name == name; });
        };
        std::unique_ptr<QMimeData> data(view->dragData({find("notes.txt"), find("Logs")}));
        QVERIFY(data->hasFormat(QString(remoteItemMimeType)));
        // The copies' type first, the remote items' own type last.
        QCOMPARE(data->formats(), QStringList({"text/uri-list", "com.ferrun.obre.sftp.remote-item"}));
        const auto payloads = remoteDragPayloads(data.get());
        QVERIFY(payloads);
        QCOMPARE(payloads->size(), 2);
        QCOMPARE(payloads->at(1).path, m_dir + "/Logs");
        QVERIFY(payloads->at(1).isDirectory);
        QCOMPARE(m_coordinator->pendingRequest(), std::nullopt);

        const QList<QUrl> urls = data->urls();
        QCOMPARE(urls.size(), 2);
        const QString file = urls[0].toLocalFile();
        const QString folder = urls[1].toLocalFile();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("notes.txt"));
        QCOMPARE(readFile(file), readFile(m_dir + "/notes.txt"));
        QCOMPARE(readFile(folder + "/2024/app.log"), QByteArray(5000, 'x'));
        // Staged in a private folder of their own.
        struct stat folderInfo {};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &folderInfo), 0);
        QCOMPARE(folderInfo.st_mode & 0777, mode_t(0700));
        // Asked again, the same copies: nothing is downloaded twice.
        QCOMPARE(data->urls(), urls);

        // Two found items of one name (a deep search's results) are both offered, by that name.
        SFTPItem other = find("notes.txt");
        other.path = m_dir + "/Logs/2024/app.log";
        std::unique_ptr<QMimeData> twins(view->dragData({find("notes.txt"), other}));
        const QList<QUrl> twinUrls = twins->urls();
        QCOMPARE(twinUrls.size(), 2);
        QVERIFY(twinUrls[0] != twinUrls[1]);
        QCOMPARE(QFileInfo(twinUrls[1].toLocalFile()).fileName(), QStringLiteral("notes.txt"));
        QCOMPARE(readFile(twinUrls[0].toLocalFile()), readFile(m_dir + "/notes.txt"));
        QCOMPARE(readFile(twinUrls[1].toLocalFile()), QByteArray(5000, 'x'));
        view.reset();
        QVERIFY(!QFileInfo::exists(file));
    }

    // The toolbar's Upload: a DEV host takes every chosen file at once; a STAGING host first
    // asks for the typed environment name, and a refused answer uploads nothing.
    void toolbarUploadAsksOnlyAboveDev()
    {
        const QString one = f.m_login.filePath("up-one.txt");
        const QString two = f.m_login.filePath("up-two.txt");
        QVERIFY(writeFile(one, "one") && writeFile(two, "two"));
        QList<SafeguardConfirmation> asked;
        bool agree = false;
        const auto answer = [&](const SafeguardConfirmation &question, std::function<void()> onConfirm) {
            asked << question;
            if (agree)
                onConfirm();
        };

        const QString devTarget = f.folder("toolbar-dev");
        auto dev = makeView(devTarget);
        QVERIFY(waitListed(*dev, devTarget));
        dev->confirm = answer;
        dev->chooseUploadFiles = [&](QWidget *) { return QStringList{one, two}; };
        dev->uploadFromPanel();
        QVERIFY(asked.isEmpty());
        QVERIFY(waitUntil([&] { return readFile(devTarget + "/up-one.txt") == "one" && readFile(devTarget + "/up-two.txt") == "two"; }));
        QTRY_VERIFY_WITH_TIMEOUT(!dev->browser().isTransferring(), hang);

        const QString stagingTarget = f.folder("toolbar-staging");
        auto staging = makeView(stagingTarget, EnvironmentID::staging);
        QVERIFY(waitListed(*staging, stagingTarget));
        staging->confirm = answer;
        staging->chooseUploadFiles = [&](QWidget *) { return QStringList{one}; };
        staging->uploadFromPanel();
        const SafeguardConfirmation typed{QStringLiteral("Upload to STAGING?"),
                                          QStringLiteral("'up-one.txt' will be uploaded to a STAGING server."),
                                          QStringLiteral("STAGING"), QStringLiteral("Upload")};
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first() == typed);
        QTest::qWait(100);
        QVERIFY(entries(stagingTarget).isEmpty());
        agree = true;
        staging->uploadFromPanel();
        QVERIFY(waitUntil([&] { return readFile(stagingTarget + "/up-one.txt") == "one"; }));
        QTRY_VERIFY_WITH_TIMEOUT(!staging->browser().isTransferring(), hang);
        // A cancelled panel asks nothing.
        staging->chooseUploadFiles = [](QWidget *) { return QStringList(); };
        staging->uploadFromPanel();
        QCOMPARE(asked.size(), 2);
    }

    // Below 340 the four actions fold into the More-actions menu, in the toolbar's order with a
    // line before New File; its Download is offered only while something is selected.
    void moreActionsMenuFollowsTheSelection()
    {
        QWidget holder;
        holder.resize(400, 500);
        SFTPBrowserView view(f.session(), SFTPBrowserView::Options{std::nullopt, m_dir, f.environment(), m_coordinator.get()},
                             &holder);
        view.setGeometry(0, 0, 320, 500);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QVERIFY(waitListed(view, m_dir));
        QToolButton *more = nullptr;
        for (QToolButton *button : view.findChildren<QToolButton *>())
            if (button->toolTip() == QStringLiteral("More actions"))
                more = button;
        QVERIFY(more && !more->isHidden() && more->menu());
        QMenu *menu = more->menu();
        QStringList entries;
        for (QAction *action : menu->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(entries, (QStringList{"Upload", "Download", "-", "New File", "New Folder"}));
        QAction *download = menu->actions().at(1);
        emit menu->aboutToShow();
        QVERIFY(!download->isEnabled());
        view.select({m_dir + "/notes.txt"});
        emit menu->aboutToShow();
        QVERIFY(download->isEnabled());
        view.select({});
        emit menu->aboutToShow();
        QVERIFY(!download->isEnabled());
    }

    // Download offers one of the selected items in the save panel, by its name, and brings that
    // one down; with nothing selected it offers nothing.
    void toolbarDownloadOffersOneOfTheSelection()
    {
        auto view = makeView(m_dir);
        QVERIFY(waitListed(*view, m_dir));
        QStringList offered;
        const QString target = f.m_login.filePath("toolbar-download");
        view->chooseDownloadTarget = [&](QWidget *, const QString &name) {
            offered << name;
            return target;
        };
        view->downloadSelection();
        QVERIFY(offered.isEmpty());
        view->select({m_dir + "/notes.txt", m_dir + "/Zeta.conf"});
        QCOMPARE(view->selection().size(), 2);
        QToolButton *download = nullptr;
        for (QToolButton *button : view->findChildren<QToolButton *>())
            if (button->toolTip() == QStringLiteral("Download selected file"))
                download = button;
        QVERIFY(download && download->isEnabled());
        download->click();
        QCOMPARE(offered.size(), 1);
        QVERIFY2(offered.first() == u"notes.txt" || offered.first() == u"Zeta.conf", qPrintable(offered.first()));
        QVERIFY(waitUntil([&] { return readFile(target) == readFile(m_dir + "/" + offered.first()); }));
        QTRY_VERIFY_WITH_TIMEOUT(!view->browser().isTransferring(), hang);
        QFile::remove(target);
    }

    // Local files dropped on the table upload into the shown folder after the confirmation
    // (drops always ask); a cancelled one uploads nothing. Text alone, or a web link, is refused.
    void dropsUploadAfterConfirmation()
    {
        const QString target = f.folder("drops");
        auto view = makeView(target);
        QVERIFY(waitListed(*view, target));
        const QString local = f.m_login.filePath("-dropped 'file'.bin");
        const QByteArray bytes = randomBytes(2 * 1024 * 1024);
        QVERIFY(writeFile(local, bytes));

        QMimeData text;
        text.setText("just text");
        QVERIFY(!view->table().canDropMimeData(&text, Qt::CopyAction, -1, -1, {}));
        QMimeData link;
        link.setUrls({QUrl("https://example.com/file.bin")});
        QVERIFY(!view->table().canDropMimeData(&link, Qt::CopyAction, -1, -1, {}));

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(local)});
        QVERIFY(view->table().canDropMimeData(&files, Qt::CopyAction, -1, -1, {}));
        QVERIFY(view->table().dropMimeData(&files, Qt::CopyAction, -1, -1, {}));
        QVERIFY(m_coordinator->pendingRequest());
        QCOMPARE(m_coordinator->pendingRequest()->destination.remote()->path, target);
        m_coordinator->cancel();
        QTest::qWait(100);
        QVERIFY(entries(target).isEmpty());

        QVERIFY(view->table().dropMimeData(&files, Qt::CopyAction, -1, -1, {}));
        m_coordinator->confirm();
        QVERIFY(waitUntil([&] { return readFile(target + "/-dropped 'file'.bin") == bytes; }));
        QTRY_VERIFY_WITH_TIMEOUT(view->table().items().size() == 1 && !view->browser().isTransferring(), hang);
        QCOMPARE(view->browser().lastError(), std::nullopt);

        // A dropped file that is gone by then still asks, without a size, and its upload fails
        // in the banner.
        QMimeData vanished;
        vanished.setUrls({QUrl::fromLocalFile(f.m_login.filePath("vanished.txt"))});
        QVERIFY(view->table().dropMimeData(&vanished, Qt::CopyAction, -1, -1, {}));
        QVERIFY(m_coordinator->pendingRequest());
        QCOMPARE(m_coordinator->pendingRequest()->sources.size(), 1);
        QCOMPARE(m_coordinator->pendingRequest()->estimatedBytes, std::nullopt);
        m_coordinator->confirm();
        QTRY_VERIFY_WITH_TIMEOUT(view->browser().lastError() && !view->browser().isTransferring(), hang);
        QVERIFY2(view->browser().lastError()->startsWith("Upload failed: "), qPrintable(*view->browser().lastError()));
        QCOMPARE(entries(target).size(), 1);
    }

    // Files dragged from the desktop's file manager (text/uri-list, offered as copy or move)
    // are taken as a copy: the highlight names the environment and the folder, a folder among
    // them is refused in the banner, the rest waits in the confirmation sheet and goes up when
    // its Upload button is clicked. A drop of folders only asks nothing.
    void fileManagerDropGoesThroughTheSheet()
    {
        const QString target = f.folder("file manager drops");
        auto view = makeView(target);
        view->resize(1000, 650);
        QVERIFY(waitListed(*view, target));
        const QString local = f.m_login.filePath("dropped from files.txt");
        QVERIFY(writeFile(local, "from the file manager"));
        const QString folder = f.m_login.filePath("a folder");
        QVERIFY(QDir().mkpath(folder));
        QMimeData uris;
        uris.setUrls({QUrl::fromLocalFile(local), QUrl::fromLocalFile(folder)});
        QVERIFY(uris.hasFormat("text/uri-list"));

        QString highlight;
        const Qt::DropAction taken = dragOnto(*view, &uris, Qt::CopyAction | Qt::MoveAction, [&] {
            QVERIFY(view->dropHighlight()->isVisible());
            const auto *fade = view->dropHighlight()->findChild<QPropertyAnimation *>("motionFadeIn");
            QVERIFY(fade);
            QCOMPARE(fade->duration(), 120);
            highlight = view->dropHighlight()->findChild<QLabel *>("sftpDropTitle")->text() + " "
                + view->dropHighlight()->findChild<QLabel *>("sftpDropPath")->text();
            QTest::qWait(200); // the fade in has ended
            saveShot(*view, "sftp-drop-highlight-1000x650");
        });
        QCOMPARE(taken, Qt::CopyAction);
        QCOMPARE(highlight, "Drop to upload to DEV " + target);
        QVERIFY(!view->dropHighlight()->isVisible());
        QCOMPARE(*view->browser().lastError(),
                 QStringLiteral("Directory 'a folder' cannot be uploaded \u2014 only individual files are supported."));
        QVERIFY(test::consoleMentions(QStringLiteral("SFTP drop: directory 'a folder' rejected \u2014 only files supported.")));
        QVERIFY(m_coordinator->pendingRequest());
        QCOMPARE(m_coordinator->pendingRequest()->kind, SFTPTransferKind::localToRemote);
        QCOMPARE(m_coordinator->pendingRequest()->sources.size(), 1);
        QCOMPARE(m_coordinator->pendingRequest()->estimatedBytes, qint64(21));
        SFTPTransferConfirmationSheet *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = shownSheet(*view)) != nullptr, hang);
        {
            // The sheet over its window, as the user sees it.
            QImage shot = view->grab().toImage();
            QPainter painter(&shot);
            const QPixmap over = sheet->grab();
            painter.drawPixmap((shot.width() - over.width()) / 2, 60, over);
            painter.end();
            const QString folderOfShots = qEnvironmentVariable("OBRE_SHOTS_DIR");
            if (!folderOfShots.isEmpty()) {
                QDir().mkpath(folderOfShots);
                shot.save(folderOfShots + "/sftp-drop-confirmation-1000x650.png");
            }
        }
        QPushButton *upload = nullptr;
        for (QPushButton *button : sheet->findChildren<QPushButton *>())
            if (button->text() == "Upload")
                upload = button;
        QVERIFY(upload);
        QTest::mouseClick(upload, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return readFile(target + "/dropped from files.txt") == "from the file manager"; }));
        QVERIFY(test::consoleMentions("Drop-upload started: dropped from files.txt \u2192 " + target + " on "
                                      + f.m_sshd.host()));
        QTRY_VERIFY_WITH_TIMEOUT(view->table().items().size() == 1 && !view->browser().isTransferring(), hang);
        // Starting the files and listing the folder again leave the refusal in sight.
        QCOMPARE(view->browser().lastError(),
                 QStringLiteral("Directory 'a folder' cannot be uploaded \u2014 only individual files are supported."));

        QMimeData folders;
        folders.setUrls({QUrl::fromLocalFile(folder)});
        view->browser().clearLastError();
        QCOMPARE(dragOnto(*view, &folders, Qt::CopyAction), Qt::CopyAction);
        QCOMPARE(m_coordinator->pendingRequest(), std::nullopt);
        QVERIFY(view->browser().lastError()->startsWith("Directory 'a folder' cannot be uploaded"));
        // A drag that cannot be a copy is not taken.
        QCOMPARE(dragOnto(*view, &uris, Qt::MoveAction), Qt::IgnoreAction);
        QCOMPARE(m_coordinator->pendingRequest(), std::nullopt);
    }

    // Items dragged from one SFTP tab onto another are copied host to host after the
    // confirmation: a file with a hostile name and a folder whole. Dropped where they lie
    // already, nothing happens.
    void dragsBetweenTabsCopyHostToHost()
    {
        const QString source = f.folder("r2r source");
        const QString destination = f.folder("r2r destination");
        QVERIFY(writeFile(source + "/-it's $(x).txt", "copied bytes"));
        QVERIFY(QDir().mkpath(source + "/conf dir/sub"));
        QVERIFY(writeFile(source + "/conf dir/sub/a.conf", "a=1"));
        auto from = makeView(source);
        QVERIFY(waitListed(*from, source));
        auto to = makeView(destination);
        QVERIFY(waitListed(*to, destination));

        // The drag's data as the source table makes it when a drag of its rows starts.
        QModelIndexList rows;
        for (int row = 0; row < from->table().rowCount(); ++row)
            rows << from->table().index(row, 0);
        std::unique_ptr<QMimeData> same(from->table().mimeData(rows));
        QVERIFY(same->hasFormat(QString(remoteItemMimeType)));
        // Not taken: the source learns the drop was refused.
        QCOMPARE(dragOnto(*from, same.get(), Qt::CopyAction | Qt::MoveAction), Qt::IgnoreAction);
        QCOMPARE(m_coordinator->pendingRequest(), std::nullopt);
        QVERIFY(test::consoleMentions(QStringLiteral("R\u2192R drop suppressed: source and destination identical.")));
        // One of the same tab's items found deeper down (a search result): the whole drop goes
        // ahead, the item of this folder included.
        {
            const Session here = from->browser().session();
            SFTPRemoteDragMimeData mixed({{here.id, here.host, int(here.port), here.username, here.environment,
                                           source + "/-it's $(x).txt", false},
                                          {here.id, here.host, int(here.port), here.username, here.environment,
                                           source + "/conf dir/sub/a.conf", false}});
            QCOMPARE(dragOnto(*from, &mixed, Qt::CopyAction), Qt::CopyAction);
            QVERIFY(m_coordinator->pendingRequest());
            QCOMPARE(m_coordinator->pendingRequest()->sources.size(), 2);
            m_coordinator->cancel();
            QCOMPARE(m_coordinator->pendingRequest(), std::nullopt);
            QVERIFY(!m_coordinator->hasExecutor());
        }

        std::unique_ptr<QMimeData> data(from->table().mimeData(rows));
        QCOMPARE(dragOnto(*to, data.get(), Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
        QVERIFY(m_coordinator->pendingRequest());
        QCOMPARE(m_coordinator->pendingRequest()->kind, SFTPTransferKind::remoteToRemote);
        QCOMPARE(m_coordinator->pendingRequest()->sources.size(), 2);
        m_coordinator->confirm();
        QVERIFY(waitUntil([&] {
            return readFile(destination + "/-it's $(x).txt") == "copied bytes"
                && readFile(destination + "/conf dir/sub/a.conf") == "a=1" && !to->browser().isTransferring();
        }));
        QCOMPARE(to->browser().lastError(), std::nullopt);
        const QString summary = "2 items \u00b7 " + f.m_sshd.host() + " \u2192 " + f.m_sshd.host() + ":" + destination;
        QVERIFY(test::consoleMentions("R\u2192R transfer start: " + summary));
        QTRY_VERIFY_WITH_TIMEOUT(test::consoleMentions("R\u2192R transfer completed: " + summary), hang);
        // Each scp's key-only set-up is told under the run's own name, and the items go one
        // after another: a pull and its push, then the next item's.
        QStringList phases;
        const QStringList texts = test::consoleTexts();
        for (qsizetype i = texts.lastIndexOf("R\u2192R transfer start: " + summary); i >= 0 && i < texts.size(); ++i)
            for (const char *run : {"r2r-pull[", "r2r-push["})
                if (texts[i].contains('[' + QLatin1StringView(run) + f.m_sshd.host() + "]] key-only path: no SSH_ASKPASS created."))
                    phases << QLatin1StringView(run);
        QCOMPARE(phases, QStringList({"r2r-pull[", "r2r-push[", "r2r-pull[", "r2r-push["}));
        QTRY_COMPARE_WITH_TIMEOUT(to->table().items().size(), 2, hang);
        QVERIFY(!QFileInfo::exists(source + "/x"));
        QCOMPARE(f.auditCount("file_copied", AuditResult::success), 2);

        // An item that is not there: the run ends with errors, told by item and phase. Its long
        // name makes the banner's text take two lines, and it gets them.
        const QString gone = QStringLiteral("gone-") + QString(90, u'x') + QStringLiteral(".txt");
        const Session origin = from->browser().session();
        SFTPRemoteDragMimeData missing({{origin.id, origin.host, int(origin.port), origin.username, origin.environment,
                                         source + u'/' + gone, false}});
        QCOMPARE(dragOnto(*to, &missing, Qt::CopyAction), Qt::CopyAction);
        m_coordinator->confirm();
        QTRY_VERIFY_WITH_TIMEOUT(to->browser().lastError().has_value() && !to->browser().isTransferring(), hang);
        QVERIFY2(to->browser().lastError()->startsWith(u'\'' + gone + "' (pull): "), qPrintable(*to->browser().lastError()));
        QVERIFY(test::consoleMentions("R\u2192R transfer completed with errors: 1 item \u00b7 "));
        // Told at once with the host, path and scp's status, and again with the run's lines.
        QVERIFY(test::consoleMentions("R\u2192R pull failed [" + origin.host + u':' + source + u'/' + gone + "] exit 1: "));
        QVERIFY(test::consoleMentions("R\u2192R transfer errors: '" + gone + "' (pull): "));
        // One line at once for the failed phase, not a second one for the item.
        QVERIFY(!test::consoleMentions("R\u2192R copy of '" + gone + "'"));
        auto *banner = to->findChild<QWidget *>(QStringLiteral("sftpError"));
        QVERIFY(banner && banner->isVisible());
        QLabel *text = nullptr;
        for (QLabel *label : banner->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                text = label;
        QVERIFY(text);
        const QFontMetrics metrics = text->fontMetrics();
        const int wanted = std::min(metrics.boundingRect(QRect(0, 0, text->contentsRect().width(), 10000),
                                                         Qt::TextWordWrap, text->text()).height(),
                                    2 * metrics.lineSpacing());
        QVERIFY2(wanted > metrics.lineSpacing(), qPrintable(text->text()));
        QTRY_VERIFY2_WITH_TIMEOUT(text->contentsRect().height() >= wanted,
                                  qPrintable(QStringLiteral("%1 px for %2").arg(text->contentsRect().height()).arg(wanted)),
                                  hang);
        saveShot(*to, "sftp-banner-two-lines");

        // A push that fails: the item's line holds scp's own words, without what ssh's verbose
        // mode adds to a run that went well up to there. The failing name is no UTF-8 text;
        // scp writes it escaped. A folder that is there already takes the copy inside it.
        const QByteArray oddName("\xff\xfe");
        const QString odd = f.folder("r2r source/odd names");
        const int oddFile = ::open((QFile::encodeName(odd + "/") + oddName).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(oddFile >= 0);
        ::close(oddFile);
        QVERIFY(QDir().mkpath(destination + "/odd names/odd names"));
        QVERIFY(::mkdir((QFile::encodeName(destination + "/odd names/odd names/") + oddName).constData(), 0700) == 0);
        SFTPRemoteDragMimeData oddFolder({{origin.id, origin.host, int(origin.port), origin.username, origin.environment,
                                           odd, true}});
        QCOMPARE(dragOnto(*to, &oddFolder, Qt::CopyAction), Qt::CopyAction);
        m_coordinator->confirm();
        QTRY_VERIFY_WITH_TIMEOUT(to->browser().lastError().has_value()
                                     && to->browser().lastError()->startsWith("'odd names' (push): "),
                                 hang);
        const QStringList pushLines = to->browser().lastError()->mid(QStringLiteral("'odd names' (push): ").size()).split(u'\n');
        QVERIFY2(pushLines.first().startsWith("/usr/bin/scp: dest open ") && pushLines.first().contains("\\377\\376"),
                 qPrintable(pushLines.join(u'|')));
        for (const QString &line : pushLines)
            QVERIFY2(line.startsWith("/usr/bin/scp: "), qPrintable(pushLines.join(u'|')));
        QVERIFY(test::consoleMentions("R\u2192R push failed [" + origin.host + u':' + destination + "/odd names] exit 1: /usr/bin/scp: "));
    }

    // On a PROD host a download and a drag out wait for the confirmation; refused, nothing
    // comes down and the drag offers no files.
    void prodTransfersAreConfirmed()
    {
        auto view = makeView(m_dir, EnvironmentID::prod);
        QVERIFY(waitListed(*view, m_dir));
        const QList<SFTPItem> items = view->table().items();
        const SFTPItem notes = *std::find_if(items.cbegin(), items.cend(), [](const SFTPItem &i) { return i.name == "notes.txt"; });
        const QString target = f.m_login.filePath("prod-notes.txt");
        view->chooseDownloadTarget = [&](QWidget *, const QString &) { return target; };
        view->download(notes);
        QVERIFY(m_coordinator->pendingRequest());
        QVERIFY(touchesProduction(*m_coordinator->pendingRequest()));
        QTest::qWait(50);
        saveShot(*view, "sftp-prod-tab");
        if (auto *sheet = view->findChild<QDialog *>())
            saveShot(*sheet, "sftp-prod-confirmation");
        m_coordinator->cancel();
        QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(target));

        std::unique_ptr<QMimeData> data(view->dragData({notes}));
        QTimer::singleShot(0, this, [&] {
            QVERIFY(m_coordinator->pendingRequest());
            m_coordinator->cancel();
        });
        QCOMPARE(data->urls(), QList<QUrl>());
        std::unique_ptr<QMimeData> confirmed(view->dragData({notes}));
        QTimer::singleShot(0, this, [&] { m_coordinator->confirm(); });
        const QList<QUrl> urls = confirmed->urls();
        QCOMPARE(urls.size(), 1);
        QCOMPARE(readFile(urls.first().toLocalFile()), readFile(m_dir + "/notes.txt"));

        view->download(notes);
        m_coordinator->confirm();
        QVERIFY(waitUntil([&] { return readFile(target) == readFile(m_dir + "/notes.txt"); }));
    }

    // Moved to PROD while its tab is open, the browser confirms as PROD at once.
    void followsAMoveIntoProd()
    {
        auto view = makeView(m_dir);
        QVERIFY(waitListed(*view, m_dir));
        Session moved = view->browser().session();
        moved.environment = EnvironmentID::prod;
        moved.group = QStringLiteral("PROD");
        view->followSession(moved);
        QCOMPARE(view->browser().session().environment, EnvironmentID::prod);
        const QList<SFTPItem> items = view->table().items();
        const SFTPItem notes = *std::find_if(items.cbegin(), items.cend(), [](const SFTPItem &i) { return i.name == "notes.txt"; });
        view->chooseDownloadTarget = [&](QWidget *, const QString &) { return f.m_login.filePath("moved-notes.txt"); };
        view->download(notes);
        QVERIFY(m_coordinator->pendingRequest());
        QVERIFY(touchesProduction(*m_coordinator->pendingRequest()));
        m_coordinator->cancel();

        // Another connection is not followed: its tab closes and opens afresh.
        Session elsewhere = moved;
        elsewhere.host = QStringLiteral("other.example");
        view->followSession(elsewhere);
        QCOMPARE(view->browser().session().host, f.session().host);
    }

    // A transfer in progress shows its card with a cancel button; cancelling ends it.
    void transferShowsProgressAndCancels()
    {
        const QString dir = f.folder("slow");
        const QString pipe = dir + "/stream";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        auto view = makeView(dir);
        QVERIFY(waitListed(*view, dir));
        view->resize(900, 500);
        QSignalSpy finished(&view->browser(), &SFTPBrowser::transferFinished);
        const QString target = f.m_login.filePath("slow.bin");
        view->chooseDownloadTarget = [&](QWidget *, const QString &) { return target; };
        view->download(view->table().items().first());
        PipeWriter writer;
        QVERIFY(writer.open(pipe));
        QVERIFY(writer.write(QByteArray(16 * 1024, 'p')));
        QTRY_VERIFY_WITH_TIMEOUT(view->browser().transfers().value(0).bytesDone > 0, hang);
        QTest::qWait(50);
        saveShot(*view, "sftp-transfer-in-progress");
        // A listing that starts meanwhile does not take the caption from the transfer.
        view->refresh();
        QVERIFY(view->browser().isLoading());
        QStringList captions;
        for (QLabel *label : view->findChild<QWidget *>("sftpBusyCard")->findChildren<QLabel *>())
            if (label->text().contains(u'\u2026'))
                captions << label->text();
        QCOMPARE(captions.size(), 1);
        QVERIFY2(captions.first().startsWith(u"Transferring\u2026"), qPrintable(captions.first()));
        view->cancelTransfers();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY(!finished[0][1].toBool());
        QVERIFY(!QFileInfo::exists(target));
        QTRY_VERIFY_WITH_TIMEOUT(!view->browser().isTransferring(), hang);
    }

    // The sheet names the account as user@host and the file by its path on at most two lines;
    // a path too long for them loses its middle, keeping its start and the file's name. The
    // password goes out exactly as typed, and only once one is typed.
    void sudoSheetRowsAndPassword()
    {
        Session session = f.session();
        session.username = QStringLiteral("deploy");
        session.host = QStringLiteral("db.example");
        const QString longPath = QStringLiteral("/srv/") + QString(300, u'a') + QStringLiteral("/secret-name.conf");
        const QString unbroken = QStringLiteral("/srv/") + QString(400, u'b') + QStringLiteral(".conf");
        const QString shortPath = QStringLiteral("/etc/app.conf");
        for (const QString &path : {longPath, unbroken, shortPath}) {
            SudoPasswordSheet sheet(itemFor(path), session);
            QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("UserValue"))->text(), QStringLiteral("deploy@db.example"));
            const QLabel *file = sheet.findChild<QLabel *>(QStringLiteral("FileValue"));
            QVERIFY(file);
            const QStringList lines = file->text().split(u'\n');
            QVERIFY2(lines.size() <= 2, qPrintable(file->text()));
            const QFontMetricsF metrics(file->font());
            for (const QString &line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) <= 380 - 36 - 6, qPrintable(line));
            const QString shown = lines.join(QString());
            // What the rows show is all there is: no tooltip brings back the cut middle.
            QCOMPARE(file->toolTip(), QString());
            if (path == shortPath) {
                QCOMPARE(shown, path);
                continue;
            }
            QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
            QVERIFY2(shown.startsWith(QStringLiteral("/srv/")), qPrintable(shown));
            QVERIFY2(shown.endsWith(path == longPath ? QStringLiteral("/secret-name.conf") : QStringLiteral("b.conf")),
                     qPrintable(shown));
            if (path == longPath) {
                sheet.show();
                saveShot(sheet, "sftp-sudo-sheet-long-path");
            }
        }

        SudoPasswordSheet sheet(itemFor(shortPath), session);
        QStringList sent;
        sheet.onAuthenticate = [&](const QString &password) { sent << password; };
        QTest::keyClick(sheet.passwordField(), Qt::Key_Return);
        QCOMPARE(sent, QStringList());
        QTest::keyClicks(sheet.passwordField(), QStringLiteral(" p w "));
        QTest::keyClick(sheet.passwordField(), Qt::Key_Return);
        QCOMPARE(sent, QStringList{QStringLiteral(" p w ")});
    }

    // Text files open in the code editor; Save & Exit writes and closes only once the save
    // succeeded, and a failed save keeps the editor with its edits.
    // The sudo sheet: nothing to submit without a password, one attempt for two Returns, a
    // failure shown in the sheet (not the banner) with the password kept; then a file opened
    // as sudo shows the badge and is saved back through sudo. Runs as root, whom sudo does
    // not ask for a password; the password account's prompt is in the browser's own test.
    void sudoSheetOpensAndSaves()
    {
        if (::getuid() != 0 || !QFileInfo(QStringLiteral("/usr/bin/sudo")).isExecutable())
            QSKIP("needs root and /usr/bin/sudo");
        const QString dir = f.folder("sudo-view");
        QVERIFY(writeFile(dir + "/root.conf", "secret=1\n", 0600));
        auto view = makeView(dir);
        QVERIFY(waitListed(*view, dir));
        const SFTPItem item = view->table().items().first();

        const qsizetype failures = f.auditCount("file_opened", AuditResult::failure);
        view->openAsSudo(itemFor(dir + "/gone.conf"));
        QTRY_VERIFY_WITH_TIMEOUT(view->sudoSheet() && view->sudoSheet()->isVisible(), hang);
        QPointer<SudoPasswordSheet> sheet = view->sudoSheet();
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QTest::keyClick(sheet->passwordField(), Qt::Key_Return);
        QVERIFY(!sheet->isAuthenticating());
        QTest::keyClicks(sheet->passwordField(), "pw");
        QVERIFY(sheet->confirmButton()->isEnabled());
        saveShot(*sheet, "sftp-sudo-sheet");
        QTest::keyClick(sheet->passwordField(), Qt::Key_Return);
        QTest::keyClick(sheet->passwordField(), Qt::Key_Return);
        QVERIFY(sheet->isAuthenticating());
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QTest::qWait(50);
        saveShot(*sheet, "sftp-sudo-sheet-authenticating");
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isAuthenticating(), hang);
        QVERIFY2(sheet->authError().value_or("").startsWith("File not found: "), qPrintable(sheet->authError().value_or("")));
        QCOMPARE(sheet->passwordField()->text(), QStringLiteral("pw"));
        QCOMPARE(view->browser().lastError(), std::nullopt);
        QCOMPARE(f.auditCount("file_opened", AuditResult::failure), failures + 1);
        saveShot(*sheet, "sftp-sudo-sheet-error");
        sheet->cancelButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, hang);

        // Cancelled during its attempt, the attempt runs on, and a sheet opened meanwhile
        // starts no second one until it ends.
        view->openAsSudo(itemFor(dir + "/gone.conf"));
        sheet = view->sudoSheet();
        QVERIFY(sheet);
        QTest::keyClicks(sheet->passwordField(), "pw");
        QTest::keyClick(sheet->passwordField(), Qt::Key_Return);
        QVERIFY(sheet->isAuthenticating());
        sheet->cancelButton()->click();
        view->openAsSudo(itemFor(dir + "/gone.conf"));
        QPointer<SudoPasswordSheet> next = view->sudoSheet();
        QVERIFY(next && next != sheet);
        QVERIFY(next->isAuthenticating());
        QTest::keyClicks(next->passwordField(), "pw");
        QTest::keyClick(next->passwordField(), Qt::Key_Return);
        QVERIFY(!next->confirmButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!next->isAuthenticating(), hang);
        QCOMPARE(f.auditCount("file_opened", AuditResult::failure), failures + 2);
        QVERIFY(next->confirmButton()->isEnabled());
        next->cancelButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!next, hang);

        // The row menu offers it for files only.
        std::unique_ptr<QMenu> menu(view->rowMenu(item, view.get()));
        QAction *openAsSudo = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == "Open as sudo")
                openAsSudo = action;
        QVERIFY(openAsSudo);
        openAsSudo->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(view->sudoSheet(), hang);
        sheet = view->sudoSheet();
        QTest::keyClicks(sheet->passwordField(), "pw");
        sheet->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(view->editor() && !sheet, hang);
        RemoteFileEditorView *editor = view->editor();
        QVERIFY(editor->isSudoMode());
        QVERIFY(editor->findChild<QLabel *>("sudoBadge"));
        QCOMPARE(editor->editedText(), QStringLiteral("secret=1\n"));
        const qsizetype saved = f.auditCount("file_saved", AuditResult::success);
        editor->setEditedText("secret=2\n");
        editor->save();
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isSaving() && !editor->isChanged(), hang);
        QCOMPARE(readFile(dir + "/root.conf"), QByteArray("secret=2\n"));
        QCOMPARE(QFileInfo(dir + "/root.conf").permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(f.auditCount("file_saved", AuditResult::success), saved + 1);
    }

    // A file the login may not read offers sudo in the banner; "Open as sudo" clears the
    // banner before the sheet appears.
    void bannerOffersSudo()
    {
        if (!f.m_sshd.hasPasswordUser())
            QSKIP(qPrintable(f.m_sshd.passwordUserUnavailableReason()));
        const passwd *account = ::getpwnam(f.m_sshd.passwordUser().toUtf8().constData());
        QVERIFY(account);
        const QString home = QString::fromUtf8(account->pw_dir);
        QVERIFY(writeFile(home + "/root-only.conf", "x", 0600));
        Session session = f.session();
        session.username = f.m_sshd.passwordUser();
        SFTPBrowser::Environment e = f.environment();
        const QString password = f.m_sshd.password();
        e.resolvePassword = [password](Session) -> QCoro::Task<QString> { co_return password; };
        SFTPBrowserView view(session, SFTPBrowserView::Options{std::nullopt, home, e, m_coordinator.get()});
        view.resize(1000, 650);
        view.show();
        QVERIFY(waitListed(view, home));
        view.open(itemFor(home + "/root-only.conf"));
        QTRY_VERIFY_WITH_TIMEOUT(view.browser().permissionDeniedItem().has_value(), hang);
        QToolButton *open = view.findChild<QToolButton *>("bannerOpenAsSudo");
        QVERIFY(open && open->isVisible());
        QVERIFY(view.findChild<QToolButton *>("bannerDownloadAsSudo")->isVisible());
        // The message is in the red of its symbol.
        auto *message = view.findChild<QLabel *>("sftpErrorText");
        QVERIFY(message);
        message->ensurePolished();
        QCOMPARE(message->palette().color(message->foregroundRole()), QColor(0xFF, 0x45, 0x3A));
        saveShot(view, "sftp-banner-sudo");
        open->click();
        QCOMPARE(view.browser().lastError(), std::nullopt);
        QCOMPARE(view.browser().permissionDeniedItem(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(view.sudoSheet() && view.sudoSheet()->isVisible(), hang);
        QVERIFY(!open->isVisible());
        view.sudoSheet()->cancelButton()->click();
    }

    // The name dialogs' answers are trimmed; an empty answer, a cancel or a rename to the same
    // name asks nothing of the host, and the other answers make exactly the trimmed name.
    void nameDialogsTrimAndSkipWhatChangesNothing()
    {
        const QString dir = f.folder("names");
        QVERIFY(writeFile(dir + "/notes.txt", "n\n", 0644));
        auto view = makeView(dir);
        QVERIFY(waitListed(*view, dir));
        const SFTPItem notes = view->table().items().first();
        std::optional<QString> answer;
        view->askName = [&](QWidget *, SFTPBrowserView::NameDialog, const QString &) { return answer; };
        const qsizetype renamed = f.auditCount("file_renamed", AuditResult::success);
        const qsizetype renameFailures = f.auditCount("file_renamed", AuditResult::failure);
        const qsizetype created = f.auditCount("file_created", AuditResult::success);
        const qsizetype folders = f.auditCount("folder_created", AuditResult::success);
        for (const std::optional<QString> &nothing : {std::optional<QString>(), std::optional<QString>("  notes.txt \n"),
                                                      std::optional<QString>("   ")}) {
            answer = nothing;
            view->promptRename(notes);
        }
        for (const std::optional<QString> &nothing : {std::optional<QString>(), std::optional<QString>(" \t ")}) {
            answer = nothing;
            view->promptNewFile();
            view->promptNewFolder();
        }
        answer = QStringLiteral("  it's new.txt \n");
        view->promptNewFile();
        QVERIFY(waitUntil([&] { return QFileInfo::exists(dir + "/it's new.txt"); }));
        answer = QStringLiteral(" a/b ");
        view->promptNewFolder();
        QVERIFY(waitUntil([&] { return QFileInfo(dir + "/a/b").isDir(); }));
        answer = QStringLiteral("\trenamed.txt  ");
        view->promptRename(notes);
        QVERIFY(waitUntil([&] { return QFileInfo::exists(dir + "/renamed.txt"); }));
        // Each change is on record once it has been listed again.
        QVERIFY(waitUntil([&] {
            return f.auditCount("file_renamed", AuditResult::success) == renamed + 1
                && f.auditCount("file_created", AuditResult::success) == created + 1
                && f.auditCount("folder_created", AuditResult::success) == folders + 1 && !view->browser().isLoading();
        }));
        QCOMPARE(f.auditCount("file_renamed", AuditResult::failure), renameFailures);
        QCOMPARE(view->browser().lastError(), std::nullopt);
        QVERIFY(!QFileInfo::exists(dir + "/notes.txt"));
    }

    // A tab not on screen keeps its rows as they were; shown again, it takes the new listing.
    void hiddenTabKeepsItsRowsUntilShown()
    {
        const QString dir = f.folder("hidden");
        QVERIFY(writeFile(dir + "/one.txt", "1\n", 0644));
        auto view = makeView(dir);
        QVERIFY(waitListed(*view, dir));
        QCOMPARE(names(view->table().items()), QStringList{"one.txt"});
        view->hide();
        QVERIFY(writeFile(dir + "/two.txt", "2\n", 0644));
        view->refresh();
        QVERIFY(waitUntil([&] { return view->browser().items().size() == 2; }));
        QCOMPARE(names(view->table().items()), QStringList{"one.txt"});
        view->show();
        QCOMPARE(names(view->table().items()), QStringList({"one.txt", "two.txt"}));
    }

    void remoteEditorSavesBeforeExit()
    {
        const QString dir = f.folder("edit");
        QVERIFY(writeFile(dir + "/app.conf", "port=1\n", 0640));
        auto view = makeView(dir);
        QVERIFY(waitListed(*view, dir));
        view->open(view->table().items().first());
        QTRY_VERIFY_WITH_TIMEOUT(view->editor(), hang);
        RemoteFileEditorView *editor = view->editor();
        QCOMPARE(editor->editedText(), QStringLiteral("port=1\n"));
        QVERIFY(!editor->isChanged());

        // Typing and undoing the change is no change.
        editor->setEditedText("port=2\n");
        QVERIFY(editor->isChanged());
        editor->setEditedText("port=1\n");
        QVERIFY(!editor->isChanged());

        editor->setEditedText("port=2\n");
        QSignalSpy ready(editor->editor(), &EditorHostView::ready);
        ready.wait(10000);
        QTest::qWait(300);
        saveShot(*view, "sftp-remote-editor");
        int asked = 0;
        editor->askUnsaved = [&](QWidget *, const QString &name) {
            ++asked;
            [&] { QCOMPARE(name, QStringLiteral("app.conf")); }();
            return RemoteFileEditorView::UnsavedAnswer::cancel;
        };
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(asked, 1, hang);
        QCOMPARE(view->editor(), editor);
        QVERIFY(editor->isChanged());

        // The save fails (the folder is gone): the editor stays, with the edits and the reason.
        QVERIFY(QDir(dir).removeRecursively());
        editor->askUnsaved = [](QWidget *, const QString &) { return RemoteFileEditorView::UnsavedAnswer::saveAndExit; };
        const qsizetype failedSaves = f.auditCount("file_saved", AuditResult::failure);
        editor->requestExit();
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isSaving(), hang);
        QCOMPARE(view->editor(), editor);
        QCOMPARE(editor->editedText(), QStringLiteral("port=2\n"));
        QVERIFY(view->browser().lastError()->startsWith("Save failed: "));
        QCOMPARE(f.auditCount("file_saved", AuditResult::failure), failedSaves + 1); // the failed save is traced too

        // With the folder back it saves, keeps the file's mode, and then closes.
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(writeFile(dir + "/app.conf", "port=1\n", 0640));
        editor->requestExit();
        QTRY_VERIFY_WITH_TIMEOUT(!view->editor(), hang);
        QCOMPARE(readFile(dir + "/app.conf"), QByteArray("port=2\n"));
        struct stat fileInfo {};
        QCOMPARE(::stat(QFile::encodeName(dir + "/app.conf").constData(), &fileInfo), 0);
        QCOMPARE(fileInfo.st_mode & 0777, mode_t(0640));

        // Opened and left as it is, Exit closes at once without asking.
        view->open(itemFor(dir + "/app.conf"));
        QTRY_VERIFY_WITH_TIMEOUT(view->editor(), hang);
        editor = view->editor();
        QVERIFY(!editor->isChanged());
        int askedUnchanged = 0;
        editor->askUnsaved = [&](QWidget *, const QString &) {
            ++askedUnchanged;
            return RemoteFileEditorView::UnsavedAnswer::cancel;
        };
        editor->requestExit();
        QTRY_VERIFY_WITH_TIMEOUT(!view->editor(), hang);
        QCOMPARE(askedUnchanged, 0);
    }

    // A remote delete asks the server's environment first: a plain question on DEV, the typed
    // name on PROD; a mistyped name is told and deletes nothing.
    // Leaving with changes asks "Unsaved Changes" about the file by name, and each of its three
    // buttons gives its own answer.
    void unsavedPromptNamesTheFileAndItsThreeAnswers()
    {
        RemoteFileEditorView editor("app.conf", "/srv/app.conf", "port=1\n");
        const QList<std::pair<QString, RemoteFileEditorView::UnsavedAnswer>> answers{
            {"Save & Exit", RemoteFileEditorView::UnsavedAnswer::saveAndExit},
            {"Discard Changes", RemoteFileEditorView::UnsavedAnswer::discard},
            {"Cancel", RemoteFileEditorView::UnsavedAnswer::cancel},
        };
        for (const auto &[button, answer] : answers) {
            QString title;
            QString text;
            QList<std::pair<QString, QMessageBox::ButtonRole>> buttons;
            QTimer::singleShot(0, &editor, [&, button = button] {
                QMessageBox *box = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *shown = qobject_cast<QMessageBox *>(w); shown && shown->isVisible())
                        box = shown;
                if (!box)
                    return;
                title = box->windowTitle();
                text = box->text();
                for (QAbstractButton *b : box->buttons())
                    buttons.append({b->text().replace("&&", "&"), box->buttonRole(b)});
                for (QAbstractButton *b : box->buttons())
                    if (b->text().replace("&&", "&") == button)
                        b->click();
            });
            QCOMPARE(editor.askUnsaved(&editor, editor.fileName()), answer);
            QCOMPARE(title, QStringLiteral("Unsaved Changes"));
            QCOMPARE(text, QStringLiteral("'app.conf' has unsaved changes. Save before closing?"));
            std::ranges::sort(buttons);
            QCOMPARE(buttons, (QList<std::pair<QString, QMessageBox::ButtonRole>>{
                                  {"Cancel", QMessageBox::RejectRole},
                                  {"Discard Changes", QMessageBox::DestructiveRole},
                                  {"Save & Exit", QMessageBox::AcceptRole}}));
        }
    }

    void remoteDeleteAsksTheEnvironmentFirst_data()
    {
        QTest::addColumn<bool>("prod");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("DEV, confirmed") << false << "Delete" << QStringList{"Delete File?"} << true;
        QTest::newRow("DEV, cancelled") << false << "Cancel" << QStringList{"Delete File?"} << false;
        QTest::newRow("PROD, name typed") << true << "PROD" << QStringList{"Delete from PROD?"} << true;
        QTest::newRow("PROD, lower case")
            << true << "prod" << QStringList{"Delete from PROD?", "Incorrect confirmation"} << false;
    }
    void remoteDeleteAsksTheEnvironmentFirst()
    {
        QFETCH(bool, prod);
        QFETCH(QString, answer);
        QFETCH(QStringList, titles);
        QFETCH(bool, deleted);
        const QString dir = f.folder("delete");
        const QString doomed = dir + "/doomed.txt";
        QVERIFY(writeFile(doomed, "bye\n"));
        auto view = makeView(dir, prod ? EnvironmentID::prod : EnvironmentID::dev);
        QVERIFY(waitListed(*view, dir));

        test::DialogAnswerer answerer(answer);
        view->confirmDelete(itemFor(doomed));
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles.size(), titles.size(), hang);
        QCOMPARE(answerer.titles, titles);
        if (deleted) {
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(doomed), hang);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), hang);
        view->refresh();
        QVERIFY(waitListed(*view, dir));
        QVERIFY(QFileInfo::exists(doomed));
        QVERIFY(QFile::remove(doomed));
    }
};

OBRE_TEST(SFTPDisplayOrderTest)
OBRE_TEST(SFTPNameDialogTest)
OBRE_TEST(SFTPBrowserViewTest)
OBRE_TEST(RemoteFileEditorLookTest)

#include "SFTPBrowserViewTest.moc"
