// The local file browser pane: opening, filtering, keys, the transfer sheet, and pictures of
// both at the window's sizes.
#include "DiagnosticCapture.h"
#include "TestRegistry.h"
#include "SaveShot.h"

#include "files/local/FolderSizeService.h"
#include "files/local/LocalBrowserLayout.h"
#include "files/local/LocalFileOpening.h"
#include "files/local/LocalFileSorting.h"
#include "files/transfer/SFTPTransferCoordinator.h"
#include "files/ui/FilesModule.h"
#include "files/ui/LocalFileBrowserView.h"
#include "files/ui/LocalFileTableModel.h"
#include "files/ui/PathCrumb.h"
#include "platform/ui/SystemFolderIcon.h"
#include "files/ui/SFTPTransferConfirmationSheet.h"
#include "platform/ui/ElidedLabel.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <utility>

using namespace obre;
using namespace obre::localfiles;

namespace {

// Creates the file together with its missing parent folders, filled with `bytes` times the letter
// x. WriteOnly truncates, so a second call on the same path replaces the content, and a count of 0
// leaves an empty file. The fixture uses that to make the folder and the file before it reopens
// the file for content of its own.
void writeBytes(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// Reads the table model's items, so the names come back filtered and in the order the user sees.
// The tests that need the listing as it was supplied read `view.browser().items()` instead.
QStringList shownNames(LocalFileBrowserView &view)
{
    QStringList names;
    for (const LocalFileItem &item : view.table().items())
        names << item.name();
    return names;
}

// Builds an entry by hand, with nothing on disk. The path is "/w/" plus the name, which is also
// the key under which the folder sizes are looked up: `listed("big", true)` is found as "/w/big".
// The size stays empty unless it is given.
LocalFileItem listed(const QString &name, bool directory, std::optional<qint64> size = {}, std::optional<int> day = {})
{
    LocalFileItem i;
    i.url = QUrl::fromLocalFile(u"/w/"_qs + name);
    i.isDirectory = directory;
    i.size = size;
    // `day` is a day of January 2026, at noon UTC so that no local time zone shifts it. Without a
    // day the entry stays undated, a case the date sort has to place.
    if (day)
        i.modified = QDateTime(QDate(2026, 1, *day), QTime(12, 0), Qt::UTC);
    return i;
}

} // namespace

// Checks the rules behind the pane without showing a window: free functions for the toolbar, the
// crumbs, the filter and the sort, and the table model on its own. The entries come from `listed`,
// so the results do not depend on the machine's files.
class LocalFileBrowserRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The tab's folder-size switch: only a stored false boolean turns it off.
    void automaticFolderSizesSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("on");
        // An invalid QVariant stands for a key that was never written, which is different from a
        // stored false. The rows with "0" and "no" pin that a text which reads as false counts
        // like the boolean.
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("false as 0") << QVariant(u"0"_qs) << false;
        QTest::newRow("false as no") << QVariant(u"no"_qs) << false;
        QTest::newRow("a text, not a boolean") << QVariant(u"sometimes"_qs) << true;
    }
    void automaticFolderSizesSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, on);
        QTemporaryDir dir;
        // The settings file lies in the temporary folder, so the test neither reads nor changes
        // the user's own settings.
        UserDefaults defaults(dir.path() + u"/defaults.conf"_qs);
        // Writing the invalid variant would create the key; leaving it out is what makes the
        // "absent" row test the default.
        if (stored.isValid())
            defaults.setValue(u"obreAutoCalcLocalFolderSizes"_qs, stored);
        QCOMPARE(automaticLocalFolderSizes(defaults), on);
    }
    // The rows sit on the edges of the width steps, which are inclusive: 379.5 still gives a
    // filter of 110 and 380 gives 160, 419.5 keeps the buttons in the menu and 420 brings them
    // out. A change of a threshold has to move the rows on both sides of it.
    void toolbarAdaptsToWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("title");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("inlineButtons");
        QTest::addColumn<bool>("reveal");
        QTest::addColumn<bool>("titles");
        QTest::newRow("279") << 279.0 << false << 110 << false << false << false;
        QTest::newRow("280") << 280.0 << true << 110 << false << false << false;
        QTest::newRow("379.5") << 379.5 << true << 110 << false << false << false;
        QTest::newRow("380") << 380.0 << true << 160 << false << false << false;
        QTest::newRow("419.5: menu") << 419.5 << true << 160 << false << false << false;
        QTest::newRow("420: up and refresh") << 420.0 << true << 160 << true << false << false;
        QTest::newRow("480: reveal") << 480.0 << true << 160 << true << true << false;
        QTest::newRow("559: icons") << 559.0 << true << 160 << true << true << false;
        QTest::newRow("560: titles") << 560.0 << true << 160 << true << true << true;
    }
    void toolbarAdaptsToWidth()
    {
        QFETCH(double, width);
        const ToolbarLayout layout = toolbarLayoutFor(width);
        QTEST(layout.badgeTitle, "title");
        QTEST(layout.filterWidth, "filter");
        QTEST(layout.inlineButtons, "inlineButtons");
        // The reveal button counts only together with the inline buttons, so the test compares the
        // two combined. What `revealButton` says by itself while the buttons are in the menu is
        // left open.
        QTEST(layout.inlineButtons && layout.revealButton, "reveal");
        QTEST(layout.buttonTitles, "titles");
        // The spacing hangs on the titles alone: 16 between buttons with titles, 10 between bare
        // icons. At 559 it is therefore still 10, at 560 it is 16.
        QCOMPARE(layout.buttonSpacing, layout.buttonTitles ? 16 : 10);
    }

    // The second argument of `crumbsFor` is the folder the trail starts from. A path under it
    // begins with that folder's own name, a path elsewhere begins at "/", so /srv/data with the
    // root /home gives three crumbs: /, srv and data.
    void crumbsAndFilter()
    {
        // Joins title and path into one text, such as "ann=/home/ann", so a crumb with the right
        // title but the wrong target fails too, and the failure message shows both halves.
        const auto titles = [](const QList<Crumb> &crumbs) {
            QStringList out;
            for (const Crumb &c : crumbs)
                out << c.title + u'=' + c.path;
            return out;
        };
        QCOMPARE(titles(crumbsFor(u"/home/ann/src"_qs, u"/home"_qs)),
                 (QStringList{u"home=/home"_qs, u"ann=/home/ann"_qs, u"src=/home/ann/src"_qs}));
        QCOMPARE(titles(crumbsFor(u"/home"_qs, u"/home"_qs)), QStringList{u"home=/home"_qs});
        // Two nested folders of the same name must keep separate targets. A path found by
        // searching for the title would send both crumbs to /home/a.
        QCOMPARE(titles(crumbsFor(u"/home/a/a"_qs, u"/home"_qs)),
                 (QStringList{u"home=/home"_qs, u"a=/home/a"_qs, u"a=/home/a/a"_qs}));
        QCOMPARE(titles(crumbsFor(u"/srv/data"_qs, u"/home"_qs)),
                 (QStringList{u"/=/"_qs, u"srv=/srv"_qs, u"data=/srv/data"_qs}));
        // The filter looks for the text anywhere in the name and ignores case: "Thread.log"
        // matches READ through its "read".
        QVERIFY(matchesFilter(u"readme.md"_qs, u"READ"_qs) && matchesFilter(u"Thread.log"_qs, u"READ"_qs));
        QVERIFY(!matchesFilter(u"notes.txt"_qs, u"READ"_qs));
        // A blank is a character like any other and is not trimmed away: " " hides "notes.txt" and
        // keeps "a b".
        QVERIFY(!matchesFilter(u"notes.txt"_qs, u" "_qs) && matchesFilter(u"a b"_qs, u" "_qs));
    }

    // The orders written out here also fix the ties. Under the date keys the four undated folders
    // stay as supplied (big, small, busy, none), and files without a size rank below the smallest
    // known one, so B, File and file come before a with its 10 bytes when ascending.
    void sortsWithFoldersFirst_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        // Folders: big (calculated 500), small (calculated 5), busy (calculating), none (no entry).
        // Files: a (10 B, day 3), B (no size, no date), c (30 B, day 1), File/file (equal names).
        QTest::newRow("name ascending") << int(LocalSortKey::name) << true
                                        << QStringList{u"big"_qs, u"busy"_qs, u"none"_qs, u"small"_qs, u"a"_qs, u"B"_qs, u"c"_qs, u"File"_qs, u"file"_qs};
        // Descending is not the ascending list read backwards. "File" and "file" compare as equal,
        // so a stable sort leaves File in front in both directions, while a reversal would swap
        // them.
        QTest::newRow("name descending: equal names keep their order") << int(LocalSortKey::name) << false
                                        << QStringList{u"small"_qs, u"none"_qs, u"busy"_qs, u"big"_qs, u"File"_qs, u"file"_qs, u"c"_qs, u"B"_qs, u"a"_qs};
        QTest::newRow("size ascending: unmeasured folders last") << int(LocalSortKey::size) << true
                                        << QStringList{u"small"_qs, u"big"_qs, u"busy"_qs, u"none"_qs, u"B"_qs, u"File"_qs, u"file"_qs, u"a"_qs, u"c"_qs};
        // The direction turns only the measured folders: big (500) now leads small (5), yet busy
        // and none stay behind them. For files the missing size does take part, so B, File and
        // file move to the end.
        QTest::newRow("size descending: unmeasured folders still last") << int(LocalSortKey::size) << false
                                        << QStringList{u"big"_qs, u"small"_qs, u"busy"_qs, u"none"_qs, u"c"_qs, u"a"_qs, u"B"_qs, u"File"_qs, u"file"_qs};
        QTest::newRow("date ascending: undated first") << int(LocalSortKey::modified) << true
                                        << QStringList{u"big"_qs, u"small"_qs, u"busy"_qs, u"none"_qs, u"B"_qs, u"File"_qs, u"file"_qs, u"c"_qs, u"a"_qs};
        QTest::newRow("date descending: undated last") << int(LocalSortKey::modified) << false
                                        << QStringList{u"big"_qs, u"small"_qs, u"busy"_qs, u"none"_qs, u"a"_qs, u"c"_qs, u"B"_qs, u"File"_qs, u"file"_qs};
    }
    void sortsWithFoldersFirst()
    {
        QFETCH(int, key);
        QFETCH(bool, ascending);
        // The input mixes folders and files and is in none of the expected orders, so a sort that
        // does nothing fails in each row. The relative order of equal entries here (B, File, file
        // and big, small, busy, none) is what the ties above rely on.
        QList<LocalFileItem> items{listed(u"big"_qs, true),        listed(u"a"_qs, false, 10, 3), listed(u"small"_qs, true),
                                   listed(u"B"_qs, false),          listed(u"busy"_qs, true),      listed(u"c"_qs, false, 30, 1),
                                   listed(u"none"_qs, true),        listed(u"File"_qs, false),     listed(u"file"_qs, false)};
        // Sizes are keyed by full path. "none" is missing on purpose, so that a folder without an
        // entry is tested beside one whose measuring is still running.
        const QHash<QString, FolderSizeState> sizes{{u"/w/big"_qs, FolderSizeState::calculated(500)},
                                                    {u"/w/small"_qs, FolderSizeState::calculated(5)},
                                                    {u"/w/busy"_qs, FolderSizeState::calculating()}};
        sortItems(items, LocalSortKey(key), ascending, sizes);
        QStringList names;
        for (const LocalFileItem &i : items)
            names << i.name();
        QTEST(names, "order");
        // The Name column gets the container's width less the fixed columns: 500 - 310 = 190. With
        // 400 only 90 would remain, so the minimum of 140 applies.
        QCOMPARE(fittedNameWidth(500, 310), 190.0);
        QCOMPARE(fittedNameWidth(400, 310), 140.0);
    }

    // No date counts as the distant past, older than any date a file can carry.
    void undatedItemsLeadTheOldest()
    {
        LocalFileItem old = listed(u"old"_qs, false);
        // 1850 lies before the Unix epoch. If a missing date were read as time zero, that is 1970,
        // the undated entry would sort after this one and the ascending check would fail.
        old.modified = QDateTime(QDate(1850, 6, 1), QTime(0, 0), Qt::UTC);
        // The dated entry is put in first, so a sort that treated the two as equal would leave it
        // there and be caught.
        QList<LocalFileItem> items{old, listed(u"undated"_qs, false)};
        sortItems(items, LocalSortKey::modified, true, {});
        QCOMPARE(items.first().name(), u"undated"_qs);
        sortItems(items, LocalSortKey::modified, false, {});
        QCOMPARE(items.last().name(), u"undated"_qs);
    }

    // The Size cell of a row: a folder shows what its measurement says (the dots in the fainter
    // grey while it runs), a file its own size; nothing known is a dash.
    void sizeCellFollowsTheMeasurement_data()
    {
        // fileSize and entry: -1 for none; entry otherwise a FolderSizeState::Case.
        QTest::addColumn<bool>("directory");
        // -1 marks a value that is not there, because a size of 0 and the enum's first case are
        // both real values. The test turns it into an empty optional or into no entry at all.
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        using C = FolderSizeState::Case;
        // The fainter grey belongs to the dots alone. The dash of a failed, unmeasurable or
        // unknown folder has the same grey as a real size.
        const QColor secondary(0xA0, 0xA0, 0xA0), tertiary(0x6E, 0x6E, 0x6E);
        QTest::newRow("folder measured") << true << qint64(-1) << int(C::calculated) << formatByteCount(5000)
                                         << secondary;
        QTest::newRow("folder being measured") << true << qint64(-1) << int(C::calculating) << u"\u2026"_qs
                                               << tertiary;
        QTest::newRow("folder failed") << true << qint64(-1) << int(C::failed) << u"\u2014"_qs << secondary;
        QTest::newRow("folder not measurable") << true << qint64(-1) << int(C::notApplicable) << u"\u2014"_qs
                                               << secondary;
        QTest::newRow("folder without entry") << true << qint64(-1) << -1 << u"\u2014"_qs << secondary;
        QTest::newRow("file") << false << qint64(2400) << -1 << formatByteCount(2400) << secondary;
        QTest::newRow("file without size") << false << qint64(-1) << -1 << u"\u2014"_qs << secondary;
        // A file's cell never looks at the folder sizes, even under its own path.
        QTest::newRow("file beside a running entry") << false << qint64(2400) << int(C::calculating)
                                                     << formatByteCount(2400) << secondary;
    }
    void sizeCellFollowsTheMeasurement()
    {
        QFETCH(bool, directory);
        QFETCH(qint64, fileSize);
        QFETCH(int, entry);
        const LocalFileItem item =
            listed(u"x"_qs, directory, fileSize >= 0 ? std::optional<qint64>(fileSize) : std::nullopt);
        LocalFileTableModel model;
        model.setItems({item});
        QHash<QString, FolderSizeState> sizes;
        // The state gets 5000 bytes whatever its case. Only the row "folder measured" may show
        // them; in the other folder rows the number is bait, and a cell that printed it without
        // looking at the case would fail.
        if (entry >= 0)
            sizes.insert(item.path(), FolderSizeState{FolderSizeState::Case(entry), 5000});
        // The second argument holds the running counts by path and is empty here; a separate test
        // fills it.
        model.setFolderSizes(sizes, {});
        const QModelIndex cell = model.index(0, LocalFileTableModel::size);
        QTEST(cell.data(Qt::DisplayRole).toString(), "text");
        QTEST(cell.data(Qt::ForegroundRole).value<QColor>(), "colour");
    }

    // A folder's row carries the desktop's folder icon and no tint, so a deselected folder shows
    // it as it is; a file's row has no icon of its own and keeps its kind's tint.
    void folderRowsCarryTheDesktopFolderIcon()
    {
        LocalFileTableModel model;
        model.setItems({listed(u"dir"_qs, true), listed(u"a.pdf"_qs, false, 10)});
        const QModelIndex folder = model.index(0, LocalFileTableModel::name);
        const QModelIndex file = model.index(1, LocalFileTableModel::name);
        const QIcon desktop = systemFolderIcon();
        QVERIFY(!desktop.isNull());
        // QIcon has no comparison of its own, so both icons are drawn at 28 by 28 and compared
        // pixel by pixel.
        QCOMPARE(folder.data(LocalFileTableModel::IconRole).value<QIcon>().pixmap(28, 28).toImage(),
                 desktop.pixmap(28, 28).toImage());
        // The role must yield no value at all. A default colour would count as a tint and recolour
        // the desktop's icon.
        QVERIFY(!folder.data(LocalFileTableModel::TintRole).isValid());
        QVERIFY(file.data(LocalFileTableModel::IconRole).value<QIcon>().isNull());
        // `iconTintColor` gives its parts as fractions, and they are put through the same
        // conversion to QColor as the expected cell value, so that rounding cannot make the two
        // differ.
        const Rgb pdf = iconTintColor(model.items().at(1));
        QCOMPARE(file.data(LocalFileTableModel::TintRole).value<QColor>(),
                 QColor::fromRgbF(float(pdf.red), float(pdf.green), float(pdf.blue)));
    }

    // A folder still being measured shows only that it is, whatever the walk has counted so far.
    void sizeCellOfAMeasuringFolderShowsNoRunningCount()
    {
        const LocalFileItem item = listed(u"x"_qs, true, std::nullopt);
        LocalFileTableModel model;
        model.setItems({item});
        // The state says calculating while the running count for the same path is already 4096.
        // The cell has to go by the state and keep the dots, or the number would jump about during
        // a long walk.
        model.setFolderSizes({{item.path(), FolderSizeState{FolderSizeState::Case::calculating, 0}}},
                             {{item.path(), 4096}});
        QCOMPARE(model.index(0, LocalFileTableModel::size).data(Qt::DisplayRole).toString(), u"\u2026"_qs);
    }

    // The user's sort survives the same entries handed in again (a filter that hides nothing);
    // a new listing shows in the order supplied, unsorted.
    void sortKeepsUntilTheListingChanges()
    {
        const QList<LocalFileItem> supplied{listed(u"b"_qs, false), listed(u"c"_qs, false), listed(u"a"_qs, false)};
        LocalFileTableModel model;
        model.setItems(supplied);
        // Descending is chosen because it gives c, b, a, which differs both from the order
        // supplied (b, c, a) and from the ascending one. Each later check can thus tell a kept
        // sort from a lost one.
        model.sort(LocalFileTableModel::name, Qt::DescendingOrder);
        const auto names = [&model] {
            QStringList out;
            for (const LocalFileItem &item : model.items())
                out << item.name();
            return out;
        };
        QCOMPARE(names(), (QStringList{u"c"_qs, u"b"_qs, u"a"_qs}));
        // The spy starts after the first listing and the sort, so it counts just what the repeated
        // `setItems` calls do. A model reset would cost the view its selection and current row,
        // which is why the count has to stay 0.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setItems(supplied);
        QCOMPARE(names(), (QStringList{u"c"_qs, u"b"_qs, u"a"_qs}));
        QCOMPARE(resets.count(), 0);
        // The same entries with one read again (a file saved in place): the row shows the new
        // reading where it stands.
        QList<LocalFileItem> reread = supplied;
        // Entry 0 of the supplied list is "b", but in the sorted rows c, b, a it stands at row 1.
        // That is the row whose Size cell is read below.
        reread[0].size = 4096;
        model.setItems(reread);
        QCOMPARE(names(), (QStringList{u"c"_qs, u"b"_qs, u"a"_qs}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.index(1, LocalFileTableModel::size).data().toString(), formatByteCount(4096));
        // One entry fewer makes this a new listing, so the sort is dropped. Had it been kept, the
        // names would read c, b.
        model.setItems({supplied[0], supplied[1]});
        QCOMPARE(names(), (QStringList{u"b"_qs, u"c"_qs}));
        // Supplied as b, c, a and shown just so: neither an ascending sort (a, b, c) nor a
        // descending one (c, b, a) could give this order.
        model.setItems({listed(u"b"_qs, false), listed(u"c"_qs, false), listed(u"a"_qs, false)});
        QCOMPARE(names(), (QStringList{u"b"_qs, u"c"_qs, u"a"_qs}));
    }

    // New folder sizes re-sort the rows only while they are sorted by size; under another key
    // the rows stay and only the Size cells are told of it.
    void folderSizesResortOnlyBySize()
    {
        const QList<LocalFileItem> folders{listed(u"x"_qs, true), listed(u"y"_qs, true)};
        // Builds the sizes for both folders in one go, so a test step reads as the pair of numbers
        // for x and y.
        const auto measured = [&](qint64 x, qint64 y) {
            return QHash<QString, FolderSizeState>{
                {folders[0].path(), FolderSizeState{FolderSizeState::Case::calculated, x}},
                {folders[1].path(), FolderSizeState{FolderSizeState::Case::calculated, y}}};
        };
        LocalFileTableModel model;
        const auto names = [&model] {
            QStringList out;
            for (const LocalFileItem &item : model.items())
                out << item.name();
            return out;
        };
        model.setItems(folders);
        model.setFolderSizes(measured(5, 500), {});
        model.sort(LocalFileTableModel::size, Qt::AscendingOrder);
        QCOMPARE(names(), (QStringList{u"x"_qs, u"y"_qs}));
        // x grows from 5 to 900 and passes y with its 500, so the rows change places without
        // another call of `sort`.
        model.setFolderSizes(measured(900, 500), {});
        QCOMPARE(names(), (QStringList{u"y"_qs, u"x"_qs}));

        model.sort(LocalFileTableModel::name, Qt::AscendingOrder);
        // Both spies are made after the sort by name, since that sort may itself announce a new
        // layout and would spoil the counts.
        QSignalSpy moved(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
        model.setFolderSizes(measured(5, 500), {});
        QCOMPARE(names(), (QStringList{u"x"_qs, u"y"_qs}));
        // The order x, y would look the same if the rows had been sorted by size again, as 5 is
        // below 500. It is the missing layout signal that shows no sort took place.
        QCOMPARE(moved.count(), 0);
        QCOMPARE(cells.count(), 1);
        // The two arguments of `dataChanged` are the top left and the bottom right cell. With both
        // in the Size column, the one signal covers that column for the rows and leaves the other
        // cells undisturbed.
        QCOMPARE(cells.first().at(0).toModelIndex().column(), int(LocalFileTableModel::size));
        QCOMPARE(cells.first().at(1).toModelIndex().column(), int(LocalFileTableModel::size));
    }
};

// Drives the real pane over a small folder tree on disk. Loading and measuring go on while the
// event loop runs, so the tests wait with QTRY macros bounded by `hang`; a check placed directly
// after a call, with no wait, pins what has to happen before that call returns.
class LocalFileBrowserViewTest : public QObject {
    Q_OBJECT
    static constexpr int hang = 20000;

    // Shows the view and waits for its first listing; false on a hang.
    static bool showListed(LocalFileBrowserView &view, QSize size = QSize(900, 500))
    {
        // The wait asks for at least one item besides the end of loading, so that the state before
        // the load has begun does not pass as finished. It is therefore of no use for an empty
        // folder, where it would run into the time limit and give false.
        view.resize(size);
        view.show();
        return QTest::qWaitForWindowExposed(&view)
               && QTest::qWaitFor([&] { return !view.browser().isLoading() && !view.table().items().isEmpty(); }, hang);
    }

    // Holds what a view is built from. The view gets plain pointers to `places` and `sizes`, so a
    // test declares the fixture before its view, which is then destroyed first. `dir` is the first
    // member and so the last to go, and the tree stays on disk until the others are gone.
    struct Fixture {
        QTemporaryDir dir;
        QString home;
        LocalFilePlaces places;
        std::unique_ptr<FolderSizeService> sizes;
        Fixture()
        {
            // The canonical path resolves symbolic links in the location of the temporary folder.
            // The tests compare `home` with the paths the browser reports, and two spellings of
            // one folder would not match.
            home = QFileInfo(dir.path()).canonicalFilePath() + u"/home/ann"_qs;
            writeBytes(home + u"/readme.md"_qs, 120);
            writeBytes(home + u"/Thread.log"_qs, 2400);
            writeBytes(home + u"/notes.txt"_qs, 64);
            writeBytes(home + u"/photo.png"_qs, 0);
            // Reopening truncates the file made a line before. The length 16 is given by hand
            // because the data holds zero bytes, at which a length taken from the text would stop:
            // 8 bytes of PNG signature, 4 of chunk length and 4 for the name IHDR.
            QFile png(home + u"/photo.png"_qs);
            png.open(QIODevice::WriteOnly);
            png.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
            writeBytes(home + u"/huge.json"_qs, 0);
            QFile huge(home + u"/huge.json"_qs);
            // ReadWrite keeps the file, and `resize` sets its length without writing the content
            // byte by byte. One byte past the limit is the smallest file that has to bring up the
            // large-file question.
            huge.open(QIODevice::ReadWrite);
            huge.resize(largeTextFileLimit + 1);
            // src holds 800 bytes directly and 3000 one level deeper. The 3800 that the tests
            // expect is reached only by a walk that goes into subfolders.
            writeBytes(home + u"/src/main.cpp"_qs, 800);
            writeBytes(home + u"/src/deep/x"_qs, 3000);
            writeBytes(home + u"/Documents/letter.txt"_qs, 10);
            // The root is the folder above the user's own, so the pane can go up exactly once from
            // `home`, and the crumb trail starts with "home". Documents is named as a personal
            // folder, which keeps it out of the automatic measuring.
            places = LocalFilePlaces::make(home, QFileInfo(dir.path()).canonicalFilePath() + u"/home"_qs,
                                           {home + u"/Documents"_qs}, {});
            sizes = std::make_unique<FolderSizeService>(places);
        }
    };

private slots:
    // The badge names the pane with the file manager's own icon, 14 across, not a folder symbol.
    void badgeShowsTheFileManagerIcon()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), true, 0});
        auto *icon = view.findChild<QLabel *>(u"localFilesBadgeIcon"_qs);
        QVERIFY(icon);
        const QImage shown = icon->pixmap().toImage();
        // Draws the folder symbol at the badge's size for comparison. Images of different sizes
        // would differ anyway, and the check would then prove nothing.
        const QPixmap folder = Symbols::icon(u"folder.fill"_qs, QColor(0x8E, 0x8E, 0x93)).pixmap(14, 14);
        QVERIFY(shown != folder.toImage());
        // The icon depends on the desktop's theme. Where the theme has one, the test can merely
        // say that it is not the folder and has the right size; where it has none, the built-in
        // mark is expected pixel for pixel, at the view's own pixel ratio.
        if (QIcon::fromTheme(u"system-file-manager"_qs).isNull()) {
            const QPixmap mark = Symbols::markPixmap(u"FileManager"_qs, 14, view.devicePixelRatioF());
            QVERIFY(!mark.isNull());
            QCOMPARE(shown, mark.toImage());
        }
        QCOMPARE(icon->pixmap().deviceIndependentSize(), QSizeF(14, 14));
        // Padded 7 across and 4 above and below the taller of icon and title.
        auto *badge = view.findChild<QWidget *>(u"localFilesBadge"_qs);
        QVERIFY(badge);
        // The title's height follows the font of the machine, so the expected height is worked out
        // from it: with a title 17 high the badge is 17 + 8 = 25, with one of 12 the icon decides
        // and it is 14 + 8 = 22.
        const int inner = std::max(14, badge->layout()->itemAt(1)->sizeHint().height());
        QCOMPARE(badge->sizeHint().height(), inner + 2 * 4);
        // The filter field beside it: padded 6 above and below its line.
        auto *field = view.findChild<QWidget *>(u"localFilesFilter"_qs);
        QVERIFY(field);
        // Takes the taller of the first two things in the field's layout, so the check holds for
        // fonts smaller and larger than the symbol.
        const int line = std::max(field->layout()->itemAt(0)->sizeHint().height(),
                                  field->layout()->itemAt(1)->sizeHint().height());
        QCOMPARE(field->sizeHint().height(), line + 2 * 6);
    }

    // The path bar: black at 15 % over the pane, crumbs padded 8 by 4, the current folder's crumb
    // white on white at 12 % whatever the pointer does, another crumb easing to white at 7 % with
    // its title at 90 % while the pointer is over it; only the title clicks.
    void crumbBarLook()
    {
        Fixture f;
        LocalFileBrowserView view(f.home + u"/src"_qs, {&f.places, f.sizes.get(), true, 0});
        view.resize(900, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isLoading(), hang);
        QWidget *bar = view.findChild<QWidget *>(u"localFilesPathBar"_qs);
        QVERIFY(bar);
        QCOMPARE(bar->height(), 40);
        // The bar is drawn over a known grey so that its transparency can be read as a number: 200
        // under 15 % black is 200 × 0.85 = 170. The pixel is taken near the right edge, away from
        // the crumbs.
        QImage under(bar->size(), QImage::Format_ARGB32_Premultiplied);
        under.fill(QColor(200, 200, 200));
        // Passing DrawChildren alone leaves out DrawWindowBackground. With that flag the widget's
        // background would be painted over the grey first, and the mixture could not be measured.
        bar->render(&under, QPoint(), QRegion(), QWidget::DrawChildren); // drawn as in the window, over the pane
        QCOMPARE(under.pixelColor(bar->width() - 2, 15), QColor(170, 170, 170));

        const QList<PathCrumb *> crumbs = bar->findChildren<PathCrumb *>();
        // Three crumbs because the trail starts at the fixture's root: home, ann and src. The last
        // is the current folder, the middle one an ordinary crumb to hover and click.
        QCOMPARE(crumbs.size(), 3);
        PathCrumb *ann = crumbs[1];
        PathCrumb *src = crumbs[2];
        QVERIFY(src->isCurrent() && !ann->isCurrent());
        // Each crumb carries the desktop's own folder icon, 14 across.
        const QIcon folder = systemFolderIcon();
        QVERIFY(!folder.isNull());
        for (PathCrumb *crumb : crumbs) {
            QCOMPARE(crumb->iconSide(), 14);
            QCOMPARE(crumb->icon().pixmap(14, 14).toImage(), folder.pixmap(14, 14).toImage());
        }
        QCOMPARE(ann->sizeHint().height(), std::max(14, QFontMetrics(ann->font()).height()) + 2 * 4);
        QCOMPARE(src->font().weight(), QFont::DemiBold);
        QCOMPARE(ann->font().weight(), QFont::Normal);
        // Alpha is the share of 255, rounded: 12 % is 30.6 and gives 31. In the same way the 7 %
        // below gives 18 and the title's 90 % gives 230.
        QCOMPARE(src->fillColor().rgba(), qRgba(255, 255, 255, 31));
        QCOMPARE(ann->fillColor().alpha(), 0);
        QCOMPARE(ann->titleColor().rgba(), QColor(u"#A0A0A0"_qs).rgba());

        QCOMPARE(ann->hoverMotion().curve, Motion::Curve::easeInOut);
        QCOMPARE(ann->hoverMotion().durationMs, 120);
        // The events are sent straight to the crumbs, so the result does not hang on where the
        // real pointer is. The current crumb gets one too, to show that its look does not change.
        for (PathCrumb *crumb : {ann, src}) {
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QCoreApplication::sendEvent(crumb, &enter);
        }
        QVERIFY(ann->isHovered());
        // Read before the event loop runs again, while the animation is at its start. A value of 1
        // here would mean the hover colour was set at once.
        QVERIFY(ann->hoverShown() < 1.0); // it eases in, it does not jump
        QTRY_COMPARE_WITH_TIMEOUT(ann->hoverShown(), 1.0, hang);
        QCOMPARE(ann->fillColor().rgba(), qRgba(255, 255, 255, 18));
        QCOMPARE(ann->titleColor().rgba(), qRgba(255, 255, 255, 230));
        QCOMPARE(src->fillColor().rgba(), qRgba(255, 255, 255, 31));
        QCOMPARE(src->titleColor().rgba(), qRgba(255, 255, 255, 255));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(ann, &leave);
        QTRY_COMPARE_WITH_TIMEOUT(ann->hoverShown(), 0.0, hang);

        // A click on the symbol or the padding is no click; one on the title goes to the folder.
        QSignalSpy clicks(ann, &PathCrumb::clicked);
        // The crumb is padded by 8 and its symbol is 14 wide, so x = 10 falls on the symbol, and 3
        // from the right edge falls in the padding.
        QTest::mouseClick(ann, Qt::LeftButton, {}, QPoint(10, ann->height() / 2));
        QTest::mouseClick(ann, Qt::LeftButton, {}, QPoint(ann->width() - 3, ann->height() / 2));
        QCOMPARE(clicks.count(), 0);
        // 12 from the right edge is 4 inside the padding of 8, which puts the click on the end of
        // the title whatever the width of the text.
        QTest::mouseClick(ann, Qt::LeftButton, {}, QPoint(ann->width() - 12, ann->height() / 2));
        QCOMPARE(clicks.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().currentPath(), f.home, hang);
    }

    // The loading card, with its turning indicator, fades in over 0.15 s as a load starts and
    // goes when it ends.
    void loadingOverlayFades()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), true, 0});
        view.resize(900, 500);
        view.show();
        auto *overlay = view.findChild<QWidget *>(u"localFilesLoading"_qs);
        QVERIFY(overlay);
        QVERIFY(overlay->findChild<QWidget *>(u"localFilesLoadingIndicator"_qs));
        // The first load may be over by now on a fast machine, so the fade is looked at here only
        // while that load still runs. The refresh further down covers the same ground without the
        // condition.
        if (view.browser().isLoading()) {
            QVERIFY(!overlay->isHidden());
            auto *fade = overlay->findChild<QPropertyAnimation *>(u"motionFadeIn"_qs);
            QVERIFY(fade);
            QCOMPARE(fade->duration(), 150);
            QCOMPARE(fade->easingCurve().type(), QEasingCurve::InOutQuad);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isLoading(), hang);
        QVERIFY(overlay->isHidden());
        // `refresh` has to start the load before it returns: the three checks after it run without
        // a turn of the event loop, and the card must be up by then.
        view.refresh();
        QVERIFY(view.browser().isLoading());
        QVERIFY(!overlay->isHidden());
        QVERIFY(overlay->findChild<QPropertyAnimation *>(u"motionFadeIn"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isHidden(), hang);
    }

    // A failed load's text shows in the banner on at most two lines, the rest cut.
    void errorBannerTakesTwoLines()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), true, 0});
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isLoading(), hang);
        // 15 times 13 characters make a name of 195, long enough to push the message past two
        // lines in a pane 500 wide, yet below the 255 that common file systems allow for a name.
        const QString longName = QString(u"not-a-folder-"_qs).repeated(15);
        // A plain file under that name: it exists, but it cannot be listed as a folder, so the
        // load fails for any user, without relying on access rights.
        writeBytes(f.home + u'/' + longName, 1);
        view.browser().navigate(f.home + u'/' + longName);
        QTRY_VERIFY_WITH_TIMEOUT(view.browser().error().has_value(), hang);
        auto *text = view.findChild<QLabel *>(u"localFilesErrorText"_qs);
        QVERIFY(text);
        QTRY_VERIFY(text->isVisible());
        // The line break is part of the label's text, so one newline means two lines. The ellipsis
        // at the end shows that the rest was cut and did not simply fit.
        QCOMPARE(text->text().count(u'\n'), 1);
        QVERIFY(text->text().endsWith(u'\u2026'));
        QVERIFY(text->text().startsWith(u"The folder"_qs));
        // In the system red, as the remote browser's banner.
        QCOMPARE(text->palette().color(text->foregroundRole()), QColor(0xFF, 0x45, 0x3A));
        // The row is centred: the symbol stands at the middle of the two lines.
        QLabel *symbol = nullptr;
        // The symbol has no name to search by; it is the label beside the text that carries a
        // pixmap.
        for (QLabel *label : text->parentWidget()->findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                symbol = label;
        QVERIFY(symbol);
        // Waits until the layout has given the label its second line. More than one and a half
        // line heights can only be two lines, and before that the middles would be compared in an
        // unfinished layout.
        QTRY_VERIFY_WITH_TIMEOUT(text->height() > text->fontMetrics().lineSpacing() * 3 / 2, hang);
        // Both middles are mapped into the view, since the labels' own coordinates have different
        // origins. One pixel of difference is allowed for halving odd heights.
        const int textMiddle = text->mapTo(&view, text->rect().center()).y();
        QVERIFY2(std::abs(symbol->mapTo(&view, symbol->rect().center()).y() - textMiddle) <= 1,
                 qPrintable(QString::number(symbol->geometry().top())));
    }

    // The large-file prompt heads with its title and answers by its three buttons, in order
    // on every desktop (one role for all: a desktop's layout orders buttons by role), or by
    // Escape as Cancel.
    void largeFilePromptAsksWithItsTexts()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), true, 0});
        using Answer = LocalFileBrowserView::LargeFileAnswer;
        // "Escape" is not the text of a button; it selects the key press in the handler below. The
        // other three entries are looked up among the buttons by their text.
        for (const auto &[button, answer] : {std::pair{u"Open in Monaco"_qs, Answer::openInEditor},
                                             std::pair{u"Open Externally"_qs, Answer::openExternally},
                                             std::pair{u"Cancel"_qs, Answer::cancel},
                                             std::pair{u"Escape"_qs, Answer::cancel}}) {
            QString heading, message;
            QStringList buttons;
            QSet<int> roles;
            // `askLargeFile` does not return until the box is answered, so the answer is arranged
            // beforehand: the timer fires inside the box's own event loop, when it is the active
            // modal window. `button` is copied into the lambda by name because it is a structured
            // binding.
            QTimer::singleShot(0, [&, button = button] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                heading = box->text();
                message = box->informativeText();
                // In the order they stand, left to right.
                QList<QPushButton *> shown = box->findChildren<QPushButton *>();
                // `findChildren` follows the order of creation, not the order on screen. Sorting
                // by the x position within the box makes the list of texts a check of the layout.
                std::sort(shown.begin(), shown.end(), [box](QPushButton *a, QPushButton *b) {
                    return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
                });
                for (QPushButton *b : shown) {
                    // A desktop style may put a mnemonic "&" into a button's text, so it is
                    // removed before texts are compared here and in the search below.
                    buttons << b->text().remove(u'&');
                    roles << int(box->buttonRole(b));
                }
                if (button == u"Cancel"_qs)
                    obre::test::saveShot(*box, u"local-large-file-prompt"_qs);
                if (button == u"Escape"_qs)
                    QTest::keyClick(box, Qt::Key_Escape);
                for (QPushButton *b : shown)
                    if (b->text().remove(u'&') == button)
                        b->click();
            });
            QCOMPARE(view.askLargeFile(&view, f.home + u"/huge.json"_qs), answer);
            QCOMPARE(heading, u"Open large file in editor?"_qs);
            QCOMPARE(message, u"This file is larger than 10 MB. Monaco may be slow on very large files."_qs);
            QCOMPARE(buttons, (QStringList{u"Open in Monaco"_qs, u"Open Externally"_qs, u"Cancel"_qs}));
            // The set holds the distinct roles, so a size of 1 says that the three buttons share
            // one. With different roles the order from left to right would be the desktop's
            // choice.
            QCOMPARE(roles.size(), 1);
        }
    }

    // Walks through one session: opening by kind, filtering, moving by keys, then the sizes and
    // the row menu. The steps build on each other; the filter is empty again before a folder is
    // opened, and the later menu checks need the sizes that arrived earlier.
    void opensByKindAndAnswersKeys()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), true, 0});
        QStringList editor, external, asked, paths, revealed;
        view.onOpenTextFile = [&](const QString &p) { editor << QFileInfo(p).fileName(); };
        view.openExternally = [&](const QString &p) { external << QFileInfo(p).fileName(); };
        view.reveal = [&](const QString &p) { revealed << p; };
        view.askLargeFile = [&](QWidget *, const QString &p) {
            asked << QFileInfo(p).fileName();
            return LocalFileBrowserView::LargeFileAnswer::openExternally;
        };
        view.onPathChanged = [&](const QString &p) { paths << p; };
        QVERIFY(showListed(view));
        // The first listing is told once, for the starting folder. The list grows with each move
        // and is compared again after the way into src and back.
        QCOMPARE(paths, QStringList{f.home});
        QCOMPARE(shownNames(view).first(), u"Documents"_qs);

        const auto openNamed = [&](const QString &name) {
            for (const LocalFileItem &i : view.table().items())
                if (i.name() == name)
                    view.open(i);
        };
        // The three files take the three ways: a small text goes to the editor, a picture goes
        // outside without a question, and a text over the limit is asked about first.
        openNamed(u"readme.md"_qs);
        openNamed(u"photo.png"_qs);
        openNamed(u"huge.json"_qs);
        QCOMPARE(editor.join(u","_qs), u"readme.md"_qs);
        QCOMPARE(asked, QStringList{u"huge.json"_qs});
        QCOMPARE(external, (QStringList{u"photo.png"_qs, u"huge.json"_qs}));

        // Typing filters at once; Escape in the field clears it.
        QLineEdit *filter = view.findChild<QLineEdit *>();
        filter->setFocus();
        QTest::keyClicks(filter, u"READ"_qs);
        // The rows keep the listing's order under the filter, and both the upper-case start of
        // "Thread.log" and the lower-case "readme.md" match.
        QCOMPARE(shownNames(view), (QStringList{u"readme.md"_qs, u"Thread.log"_qs}));
        // Return changes nothing: the filter, the listing and the focus stay.
        QTest::keyClick(filter, Qt::Key_Return);
        QCOMPARE(view.filterText(), u"READ"_qs);
        QCOMPARE(shownNames(view), (QStringList{u"readme.md"_qs, u"Thread.log"_qs}));
        QCOMPARE(QApplication::focusWidget(), filter);
        QTest::keyClick(filter, Qt::Key_Escape);
        QCOMPARE(view.filterText(), QString());

        // Return on a folder's row goes into it, Backspace comes back up, a typed filter is cleared.
        QTableView *table = view.tableView();
        table->setFocus();
        const int src = int(shownNames(view).indexOf(u"src"_qs));
        table->setCurrentIndex(view.table().index(src, 0));
        view.setFilterText(u"s"_qs);
        // The row is looked up again after the filter is set, since a row number counts just the
        // rows shown at that moment.
        table->setCurrentIndex(view.table().index(int(shownNames(view).indexOf(u"src"_qs)), 0));
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().currentPath(), f.home + u"/src"_qs, hang);
        QCOMPARE(view.filterText(), QString());
        // The path changes before the new listing is complete, so the end of the load is awaited
        // as well before Backspace is pressed.
        QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isLoading(), hang);
        QTest::keyClick(table, Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().currentPath(), f.home, hang);
        QCOMPARE(paths, (QStringList{f.home, f.home + u"/src"_qs, f.home}));
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(filter->hasFocus());

        // Folder sizes arrive; the personal folder is not measured and offers the calculation.
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().folderSizes().value(f.home + u"/src"_qs),
                                  FolderSizeState::calculated(3800), hang);
        QVERIFY(!view.browser().folderSizes().contains(f.home + u"/Documents"_qs));
        // A copy, because the same folder is used to the end of the test while the listing's own
        // items may be replaced.
        const LocalFileItem documents = view.table().items().first();
        // The menu belongs to the caller, hence the unique_ptr. It also has the view as its
        // parent, which does no harm: a QObject that is deleted first takes itself off its
        // parent's list.
        std::unique_ptr<QMenu> menu(view.rowMenu(documents, &view));
        QStringList actions;
        for (QAction *a : menu->actions())
            actions << a->text();
        // The order matters beyond the look, as the steps below trigger entries by position: 1 is
        // the calculation, 2 the reveal.
        QCOMPARE(actions, (QStringList{u"Open Folder"_qs, u"Calculate Folder Size"_qs, u"Reveal in Files"_qs}));
        // A file's menu only reveals it.
        const auto readme = std::ranges::find(view.table().items(), u"readme.md"_qs, &LocalFileItem::name);
        QVERIFY(readme != view.table().items().end());
        std::unique_ptr<QMenu> fileMenu(view.rowMenu(*readme, &view));
        QCOMPARE(fileMenu->actions().size(), 1);
        QCOMPARE(fileMenu->actions().first()->text(), u"Reveal in Files"_qs);
        menu->actions()[2]->trigger();
        QCOMPARE(revealed, QStringList{documents.path()});
        // Measuring a personal folder on request fails: it shows "—" and offers it again.
        menu->actions()[1]->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().folderSizes().value(documents.path()), FolderSizeState::failed(), hang);
        QCOMPARE(view.table().sizeText(documents), u"\u2014"_qs);
        // The calculation is offered again after a failure, never for a folder measured or
        // being measured.
        const auto menuTexts = [&view](const LocalFileItem &item) {
            std::unique_ptr<QMenu> shown(view.rowMenu(item, &view));
            QStringList texts;
            for (QAction *a : shown->actions())
                texts << a->text();
            return texts;
        };
        const QStringList offered{u"Open Folder"_qs, u"Calculate Folder Size"_qs, u"Reveal in Files"_qs};
        const QStringList withheld{u"Open Folder"_qs, u"Reveal in Files"_qs};
        QCOMPARE(menuTexts(documents), offered);
        const auto measured = std::ranges::find(view.table().items(), u"src"_qs, &LocalFileItem::name);
        QVERIFY(measured != view.table().items().end());
        QCOMPARE(menuTexts(*measured), withheld);
        // The entry turns to calculating within the call, so the dots and the withheld offer can
        // be checked at once. Letting the event loop run in between could bring the failure first.
        view.calculateSize(documents);
        QCOMPARE(view.browser().folderSizes().value(documents.path()), FolderSizeState::calculating());
        QCOMPARE(view.table().sizeText(documents), u"\u2026"_qs);
        QCOMPARE(menuTexts(documents), withheld);
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().folderSizes().value(documents.path()), FolderSizeState::failed(), hang);
    }

    // Leaving the tab stops the measuring under way; that folder can be measured again later,
    // and sizes already known stay.
    void leavingStopsMeasuring()
    {
        Fixture f;
        // Automatic measuring is off here, so the sizes in the map come from the calls in this
        // test, and an entry cannot reappear by itself after the view is hidden.
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), false, 0});
        QVERIFY(showListed(view));
        const auto item = [&](const QString &name) {
            return *std::ranges::find(view.browser().items(), name, &LocalFileItem::name);
        };
        // Documents is a personal folder and ends as failed. That gives a finished result to set
        // beside the running one: hiding has to drop src and keep this.
        view.calculateSize(item(u"Documents"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().folderSizes().value(item(u"Documents"_qs).path()),
                                  FolderSizeState::failed(), hang);
        view.calculateSize(item(u"src"_qs));
        QCOMPARE(view.browser().folderSizes().value(item(u"src"_qs).path()), FolderSizeState::calculating());
        // Hiding removes the unfinished entry altogether, before the event loop runs. Left as
        // calculating it would show dots with nobody working on it, and the menu would withhold a
        // new calculation.
        view.hide();
        QVERIFY(!view.browser().folderSizes().contains(item(u"src"_qs).path()));
        QCOMPARE(view.browser().folderSizes().value(item(u"Documents"_qs).path()), FolderSizeState::failed());
        view.show();
        view.calculateSize(item(u"src"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().folderSizes().value(item(u"src"_qs).path()),
                                  FolderSizeState::calculated(3800), hang);
    }

    // Go up is greyed out, arrow and all, at the top folder only; Refresh keeps the filter and
    // forgets the folder sizes shown.
    void toolbarActionsFollowTheFolder()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), false, 0});
        QVERIFY(showListed(view));
        QToolButton *up = nullptr;
        QToolButton *refresh = nullptr;
        QToolButton *more = nullptr;
        // The buttons are told apart by their tool tips, so a change of one of these texts makes
        // the check below fail before a null button is used.
        for (QToolButton *button : view.findChildren<QToolButton *>()) {
            if (button->toolTip() == u"Go up one folder"_qs)
                up = button;
            else if (button->toolTip() == u"Refresh directory"_qs)
                refresh = button;
            else if (button->toolTip() == u"More actions"_qs)
                more = button;
        }
        QVERIFY(up && refresh && more && more->menu());
        // The colour of the most opaque pixel of an icon drawn in a mode.
        const auto ink = [](const QIcon &icon, QIcon::Mode mode) {
            const QImage image = icon.pixmap(QSize(15, 15), 1.0, mode).toImage();
            QColor best(Qt::transparent);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > best.alpha())
                        best = image.pixelColor(x, y);
            best.setAlpha(255);
            return best.name();
        };
        // The menu is brought up to date when it is about to show. The signal is emitted by hand,
        // as the test does not open the menu, and the first entry is then read in its current
        // state.
        const auto goUpItem = [&] {
            emit more->menu()->aboutToShow();
            return more->menu()->actions().first();
        };
        QVERIFY(up->isEnabled());
        QVERIFY(goUpItem()->isEnabled());
        QCOMPARE(ink(up->icon(), QIcon::Normal), u"#64b5f6"_qs);

        const auto src = *std::ranges::find(view.browser().items(), u"src"_qs, &LocalFileItem::name);
        view.calculateSize(src);
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().folderSizes().value(src.path()), FolderSizeState::calculated(3800),
                                  hang);
        view.setFilterText(u"s"_qs);
        refresh->click();
        QCOMPARE(view.filterText(), u"s"_qs);
        // The sizes are gone as soon as the click returns. With automatic measuring off they stay
        // away, so the check cannot collide with new results.
        QVERIFY(view.browser().folderSizes().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isLoading(), hang);
        QCOMPARE(view.filterText(), u"s"_qs);

        up->click();
        QCOMPARE(view.filterText(), QString());
        // One step up from `home` is the root given to the places. There is a folder above it on
        // disk, yet for the pane this is the top, so both ways to go up turn grey.
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().currentPath(), f.places.root, hang);
        QTRY_VERIFY_WITH_TIMEOUT(!up->isEnabled(), hang);
        QVERIFY(!goUpItem()->isEnabled());
        QCOMPARE(ink(up->icon(), QIcon::Disabled), u"#6e6e6e"_qs);
        QCOMPARE(ink(goUpItem()->icon(), QIcon::Disabled), u"#6e6e6e"_qs);
    }

    // Header clicks: the listing first shows in the order it came in, with no indicator; a
    // header's first click sorts ascending, a second the other way, folders always on top.
    void headerClicksSort()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), false, 0});
        QVERIFY(showListed(view));
        auto *table = view.findChild<QTableView *>(u"localFilesTable"_qs);
        QVERIFY(table);
        QHeaderView *header = table->horizontalHeader();
        // A section of -1 means that no column carries the arrow, so the header does not claim an
        // order the listing does not have.
        QCOMPARE(header->sortIndicatorSection(), -1);
        QStringList supplied;
        for (const LocalFileItem &item : view.browser().items())
            supplied << item.name();
        QCOMPARE(shownNames(view), supplied);
        // Clicks the middle of the section, in the coordinates of the header's viewport. Near a
        // border the press would take hold of the column's edge to resize it and would not sort.
        const auto click = [&](int section) {
            const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        const QStringList folders{u"Documents"_qs, u"src"_qs};
        // Written in ascending order without regard to case, so "Thread.log" comes last; by
        // character codes its capital T would put it first.
        const QStringList byName{u"huge.json"_qs, u"notes.txt"_qs, u"photo.png"_qs, u"readme.md"_qs,
                                 u"Thread.log"_qs};
        QStringList reversed(byName.crbegin(), byName.crend());
        click(0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(shownNames(view), folders + byName);
        click(0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // The folders turn round as well, src before Documents, but remain a group above the
        // files.
        QCOMPARE(shownNames(view), (QStringList{u"src"_qs, u"Documents"_qs} + reversed));
        // Another header after a descending sort starts ascending again.
        click(1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // The first two rows, the folders, are skipped. The files follow by size: photo.png 16,
        // notes.txt 64, readme.md 120, Thread.log 2400, and huge.json one byte over the large-file
        // limit.
        QCOMPARE(shownNames(view).mid(2),
                 (QStringList{u"photo.png"_qs, u"notes.txt"_qs, u"readme.md"_qs, u"Thread.log"_qs, u"huge.json"_qs}));
    }

    // A menu opened below the rows is the selected row's; with nothing selected there is none,
    // even while the keyboard's place is on a row.
    void menuBelowTheRowsFollowsTheSelection()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), true, 0});
        view.reveal = [](const QString &) {};
        // The height of 800 leaves free space below the fixture's seven rows. The check of `rowAt`
        // confirms it, so the test fails clearly should the rows ever grow down to the point used.
        QVERIFY(showListed(view, QSize(900, 800)));
        auto *table = view.findChild<QTableView *>(u"localFilesTable"_qs);
        QVERIFY(table);
        QWidget *viewport = table->viewport();
        const QPoint below(20, viewport->height() - 5);
        QCOMPARE(table->rowAt(below.y()), -1);
        // Sends the event a right click would cause and returns the menu that is open afterwards,
        // or null. This works because the menu does not block while it is shown.
        const auto menuBelow = [&]() -> QMenu * {
            QContextMenuEvent event(QContextMenuEvent::Mouse, below, viewport->mapToGlobal(below));
            QCoreApplication::sendEvent(viewport, &event);
            return qobject_cast<QMenu *>(QApplication::activePopupWidget());
        };
        // There is a current row although nothing is selected. This is the case that a menu built
        // from the current index would get wrong.
        QVERIFY(table->currentIndex().isValid());
        QVERIFY(!menuBelow());
        const int readme = int(shownNames(view).indexOf(u"readme.md"_qs));
        table->selectRow(readme);
        QMenu *menu = menuBelow();
        QVERIFY(menu);
        QStringList actions;
        for (QAction *a : menu->actions())
            actions << a->text();
        menu->close();
        QCOMPARE(actions, QStringList{u"Reveal in Files"_qs});
    }

    // One row at most is selected, and a click below the rows leaves none.
    void clickBelowTheRowsSelectsNothing()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), true, 0});
        QVERIFY(showListed(view, QSize(900, 800)));
        auto *table = view.findChild<QTableView *>(u"localFilesTable"_qs);
        QVERIFY(table);
        QWidget *viewport = table->viewport();
        // A point in the row rather than its exact middle: 40 from the left and 20 below the row's
        // top edge.
        const auto rowCentre = [&](int row) { return QPoint(40, table->rowViewportPosition(row) + 20); };
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(1));
        // In a table with extended selection, Shift would select rows 1 to 3. One selected row
        // shows that the table permits a single one.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, rowCentre(3));
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        const QPoint below(20, viewport->height() - 5);
        QCOMPARE(table->rowAt(below.y()), -1);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 0);
    }

    // A double click opens the row under it; below the rows it opens nothing, not even the
    // selected row.
    void doubleClickOpensTheRowUnderIt()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, {&f.places, f.sizes.get(), true, 0});
        QVERIFY(showListed(view, QSize(900, 800)));
        QTableView *table = view.tableView();
        QWidget *viewport = table->viewport();
        const int documents = int(shownNames(view).indexOf(u"Documents"_qs));
        QVERIFY(documents >= 0);
        // Documents is selected first, so that a handler which opened the selected or current row
        // in place of the one under the pointer would go into it and be noticed.
        table->selectRow(documents);
        const QPoint below(20, viewport->height() - 5);
        QCOMPARE(table->rowAt(below.y()), -1);
        // A double click comes after the press of its first click.
        QTest::mousePress(viewport, Qt::LeftButton, {}, below);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
        // Gives a navigation that was merely queued the chance to run. Without this turn the
        // unchanged path would prove nothing.
        QApplication::processEvents();
        QCOMPARE(view.browser().currentPath(), f.home);
        const QPoint onRow(40, table->rowViewportPosition(documents) + 20);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, onRow);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, onRow);
        QTRY_COMPARE_WITH_TIMEOUT(view.browser().currentPath(), f.home + u"/Documents"_qs, hang);
    }

    // An empty folder name stands for a real home folder, "restricted" for the fixture with a
    // failed load, any other name for the fixture as it is. The row names become part of the
    // pictures' file names, so they have to stay distinct.
    void pictures_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("focus");
        QTest::newRow("home-1440x900") << QString() << QSize(1440, 900) << false;
        QTest::newRow("home-900x500") << QString() << QSize(900, 500) << false;
        QTest::newRow("home-900x500-focus") << QString() << QSize(900, 500) << true;
        QTest::newRow("fixture-400x500") << u"fixture"_qs << QSize(400, 500) << false;
        QTest::newRow("fixture-restricted") << u"restricted"_qs << QSize(900, 500) << false;
        QTest::newRow("fixture-restricted-1000x650") << u"restricted"_qs << QSize(1000, 650) << false;
    }
    void pictures()
    {
        QFETCH(QString, folder);
        QFETCH(QSize, size);
        QFETCH(bool, focus);
        Fixture f;
        const bool home = folder.isEmpty();
        // A real home folder: the one OBRE_SHOTS_HOME names, else the test's own.
        const QString realHome = realPath(qEnvironmentVariable("OBRE_SHOTS_HOME", QDir::homePath()));
        // The places and the size service for the home folder are made in each row, even if the
        // fixture is shown, and stand before the view because it takes pointers to them.
        const LocalFilePlaces homePlaces =
            LocalFilePlaces::make(realHome, LocalFilePlaces::rootForHome(realHome), LocalFilePlaces::system().personalFolders, {});
        FolderSizeService homeSizes(homePlaces);
        LocalFileBrowserView view(home ? realHome : f.home,
                                  home ? LocalFileBrowser::Options{&homePlaces, &homeSizes, true, 0}
                                       : LocalFileBrowser::Options{&f.places, f.sizes.get(), true, 0});
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isLoading(), hang);
        // "Restricted" is brought about by a plain file opened as a folder. The load fails, while
        // the rows of the starting folder and their sizes remain to be pictured under the error.
        if (folder == u"restricted") {
            writeBytes(f.home + u"/plainfile"_qs, 1);
            view.browser().navigate(f.home + u"/plainfile"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(view.browser().error().has_value(), hang);
        }
        // The picture must not catch a folder half measured. `none_of` also holds for an empty
        // map, so this alone does not prove that sizes were there; for the failed load the check
        // below asks for src by value.
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(view.browser().folderSizes().cbegin(), view.browser().folderSizes().cend(),
                                              [](const FolderSizeState &s) { return s.is(FolderSizeState::Case::calculating); }),
                                 hang);
        // A folder that fails to open leaves the listing and its sizes.
        if (folder == u"restricted")
            QTRY_COMPARE_WITH_TIMEOUT(view.browser().folderSizes().value(f.home + u"/src"_qs),
                                      FolderSizeState::calculated(3800), hang);
        // Selecting by code and then pressing Down goes through the table's own key handling, so
        // the picture shows the row and focus as the keyboard leaves them.
        if (focus) {
            view.tableView()->setFocus();
            view.tableView()->selectRow(2);
            QTest::keyClick(view.tableView(), Qt::Key_Down);
        }
        QApplication::processEvents();
        test::saveShot(view, u"localfiles-"_qs + QString::fromLatin1(QTest::currentDataTag()));
        // The Name column takes what the others leave.
        QTableView *table = view.tableView();
        const int columns = table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2) + table->columnWidth(3);
        // The columns may be wider than the viewport in one case only: when Name is already at its
        // minimum of 140 and cannot give way further.
        QVERIFY2(columns <= table->viewport()->width() || table->columnWidth(0) == 140, qPrintable(QString::number(columns)));
        // A pane too narrow for them scrolls to the last column rather than cut it.
        const int overflow = std::max(0, columns - table->viewport()->width());
        // The scroll range equals the overflow in pixels. With Name at 140 and the others at 80,
        // 100 and 130 the columns take 450, so a viewport 400 wide has to scroll by exactly 50.
        QCOMPARE(table->horizontalScrollBar()->maximum(), overflow);
        QCOMPARE(table->horizontalScrollBar()->isVisible(), overflow > 0);
        // No column is dragged narrower than half its starting width.
        for (const auto &[column, minimum] : {std::pair{1, 40}, {2, 50}, {3, 65}, {0, 140}}) {
            // 5 is below each of the minimums, so the width read back is the limit itself. The
            // columns 1 to 3 stop at half of 80, 100 and 130, Name at the 140 of its fitting.
            table->horizontalHeader()->resizeSection(column, 5);
            QCOMPARE(table->columnWidth(column), minimum);
        }
    }

    // Size changes are told as they come; the Name column is fitted once per turn of the event
    // loop, and the fit is told with the widths it worked from.
    void tellsTheNameColumnFit()
    {
        Fixture f;
        LocalFileBrowserView view(f.home, LocalFileBrowser::Options{&f.places, f.sizes.get(), true, 0});
        view.resize(900, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!view.browser().isLoading(), hang);
        // Lets the fits that showing the window asked for run before the capture starts, so they
        // are not counted among those of the resizes below.
        QApplication::processEvents();
        QStringList lines;
        // The capture writes into `lines` for as long as it lives, so the list is declared first
        // and outlives it.
        test::TaggedLineCapture capture(u"OBRE-LOCAL", lines);
        // Three sizes in a row without a turn of the event loop: each may be told, but the fit for
        // them is still outstanding when the loop ends.
        for (const int width : {700, 750, 800})
            view.resize(width, 500);
        QTableView *table = view.tableView();
        QVERIFY(lines.contains(u"[OBRE-LOCAL] setFrameSize "_qs + QString::number(table->width()) + u".0\u00D7"_qs
                               + QString::number(table->height()) + u".0"_qs));
        const auto count = [&lines](const QString &prefix) {
            return std::count_if(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.startsWith(prefix); });
        };
        // 0 before the event loop runs and 1 after it shows that the fit is put off and that three
        // requests share one. Fitting at each resize would give 3.
        QCOMPARE(count(u"[OBRE-LOCAL] container frame=("_qs), 0);
        QApplication::processEvents();
        QCOMPARE(count(u"[OBRE-LOCAL] container frame=("_qs), 1);
        const int others = table->columnWidth(1) + table->columnWidth(2) + table->columnWidth(3);
        const QString fit = lines.filter(u"resizeName"_qs).value(0);
        // In "%1.0" the place marker is %1 and the ".0" is plain text, so a width of 800 reads
        // 800.0. The widths come from the table after the fit, which ties the line to what was
        // really set.
        QVERIFY2(fit.startsWith(u"[OBRE-LOCAL] resizeName containerW=%1.0 fixedW=%2.0 nameW=%3.0 (was "_qs.arg(
                     table->viewport()->width()).arg(others).arg(table->columnWidth(0))),
                 qPrintable(lines.join(u'\n')));
        QVERIFY2(fit.contains(u") totalColW\u2248"_qs), qPrintable(fit));
        // A new filter is an update of the listing: it fits the column again, once (the turns
        // before it settle every fit the resizes asked for).
        QTest::qWait(50);
        // The list is emptied and one more turn gives no line, which shows that nothing was left
        // over. The single fit counted at the end can then come from the filter alone.
        lines.clear();
        QApplication::processEvents();
        QCOMPARE(count(u"[OBRE-LOCAL] resizeName "_qs), 0);
        view.setFilterText(u"read"_qs);
        view.setFilterText(u"rea"_qs);
        QCOMPARE(count(u"[OBRE-LOCAL] resizeName "_qs), 0);
        QApplication::processEvents();
        QCOMPARE(count(u"[OBRE-LOCAL] resizeName "_qs), 1);
    }

    // The two columns are crossed in full, since the kind of destination decides how the request
    // becomes pending and the key decides what the sheet does with it.
    void transferSheet_data()
    {
        QTest::addColumn<bool>("prodDestination");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("prod destination, Return confirms") << true << true;
        QTest::newRow("dev destination, Escape cancels") << false << false;
        QTest::newRow("prod destination, Escape cancels") << true << false;
        QTest::newRow("dev destination, Return confirms") << false << true;
    }
    void transferSheet()
    {
        QFETCH(bool, prodDestination);
        QFETCH(bool, confirm);
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + u"/defaults.conf"_qs);
        AuditLogStore audit{std::nullopt, defaults};
        SFTPTransferCoordinator coordinator(&audit);
        QList<SFTPTransferEndpoint> sources;
        const QString longSource = u"/home/ann/"_qs + u"a very long folder name/"_qs.repeated(4) + u"data.csv"_qs;
        // The sources are chosen for the box's lines: a short path shown whole, one too long for
        // the line, and a third that appears only in the count "+1 more".
        for (const QString &p : {u"/home/ann/report.pdf"_qs, longSource, u"/home/ann/x"_qs})
            sources << SFTPTransferEndpoint::local(QUrl::fromLocalFile(p));
        const SFTPTransferEndpoint destination = SFTPTransferEndpoint::onHost(
            {QUuid::createUuid(), u"db-1.example.com"_qs, u"/srv/backups/"_qs + u"nightly-exports-of-the-orders-database/"_qs.repeated(3) + u"incoming"_qs,
             prodDestination ? EnvironmentID::prod : EnvironmentID::dev});
        int ran = 0;
        // The callback is the transfer itself, and `ran` counts its runs. The request carries an
        // estimate of 12.4 million bytes, which the size cell is checked against later.
        coordinator.request({QUuid::createUuid(), sources, destination, SFTPTransferKind::localToRemote, 12'400'000},
                            TransferOrigin::toolbar, [&](const SFTPTransferRequest &) { ++ran; });
        QCOMPARE(coordinator.pendingRequest().has_value(), prodDestination); // dev from the toolbar runs at once
        // The dev request has already run and nothing is pending, so the sheet would have nothing
        // to show. A second request by drop does wait for an answer, and it comes without an
        // estimate, which covers the sheet without the size cell.
        if (!prodDestination) {
            QCOMPARE(ran, 1);
            coordinator.request({QUuid::createUuid(), sources, destination, SFTPTransferKind::localToRemote, std::nullopt},
                                TransferOrigin::drop, [&](const SFTPTransferRequest &) { ++ran; });
        }
        QWidget window;
        window.resize(700, 500);
        window.show();
        SFTPTransferConfirmationSheet sheet(coordinator, &window);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QPushButton *confirmButton = sheet.findChild<QPushButton *>(u"transferConfirm"_qs);
        QCOMPARE(confirmButton->text(), u"Upload"_qs);
        // Red and the PROD pill only for a production destination.
        QCOMPARE(confirmButton->styleSheet().contains(u"#F87171"_qs), prodDestination);
        // The texts are kept in the order `findChildren` gives them. The checks below rely on it:
        // the value of a cell is the label right after its caption.
        QStringList captions;
        for (const QLabel *label : sheet.findChildren<QLabel *>())
            captions << label->text();
        QCOMPARE(captions.count(u"PROD"_qs), prodDestination ? 1 : 0);
        for (QLabel *pill : sheet.findChildren<QLabel *>()) {
            if (pill->text() != u"PROD"_qs)
                continue;
            // White letters on a red capsule: its padding beside the text is red.
            const QImage drawn = pill->grab().toImage();
            // x = 3 at half height lies in the padding left of the letters, where just the
            // capsule's own colour can be.
            QCOMPARE(drawn.pixelColor(3, drawn.height() / 2).name(), u"#f87171"_qs);
        }
        for (const QString &caption : {u"Source"_qs, u"Destination"_qs, u"Items"_qs})
            QVERIFY2(captions.contains(caption), qPrintable(captions.join(u'|')));
        QCOMPARE(confirmButton->styleSheet().contains(u"#F59E0B"_qs), !prodDestination);
        // The size cell only where the request carries an estimate (the PROD one does).
        const qsizetype size = captions.indexOf(u"Estimated size"_qs);
        QCOMPARE(size >= 0, prodDestination);
        if (size >= 0)
            QCOMPARE(captions.value(size + 1), localfiles::formatByteCount(12'400'000));
        // The cell counts the whole request, 3 sources, though the box spells out two paths.
        QCOMPARE(captions.value(captions.indexOf(u"Items"_qs) + 1), u"3"_qs);
        // A destination path too long for the box keeps its start and its end on one line.
        const auto *path = sheet.findChild<ElidedLabel *>(u"transferPath"_qs);
        QVERIFY(path);
        QVERIFY2(path->text().startsWith(u"/srv/"_qs) && path->text().endsWith(u"incoming"_qs)
                     && path->text().contains(u'\u2026'),
                 qPrintable(path->text()));
        // Measured to the end of the text and not of the label, because a label may be wide enough
        // while its text is cut off by the box. 20 is the margin kept at the sheet's right edge.
        QVERIFY(path->mapTo(&sheet, QPoint(path->fontMetrics().horizontalAdvance(path->text()), 0)).x()
                <= sheet.width() - 20);
        // A source path too long for its box is cut at its end, and the line that counts the
        // other sources still shows under it.
        QStringList sourceLines;
        for (const ElidedLabel *line : sheet.findChildren<ElidedLabel *>(u"transferSourceLine"_qs)) {
            sourceLines << line->text();
            QVERIFY2(line->mapTo(&sheet, QPoint(line->fontMetrics().horizontalAdvance(line->text()), 0)).x()
                         <= sheet.width() - 20,
                     qPrintable(line->text()));
        }
        // Two paths and the counting line. A long path that wrapped or took the space of its
        // neighbours would push the last line out.
        QCOMPARE(sourceLines.size(), 3);
        QCOMPARE(sourceLines.first(), u"/home/ann/report.pdf"_qs);
        QVERIFY2(sourceLines[1].startsWith(u"/home/ann/a very long"_qs) && sourceLines[1].endsWith(u'\u2026'),
                 qPrintable(sourceLines[1]));
        QCOMPARE(sourceLines.last(), u"+1 more"_qs);
        test::saveShot(sheet, u"transfer-sheet-"_qs + (prodDestination ? u"prod"_qs : u"dev"_qs));
        // The source and destination boxes are "#191A1B" at half strength on the sheet's own
        // "#191A1B", with no outline of their own.
        const QImage drawn = sheet.grab().toImage();
        // Half of a colour laid over the same colour gives that colour again, so the box's left
        // edge must read like the sheet. An outline would show up at just this pixel.
        for (const QWidget *box : sheet.findChildren<QWidget *>(u"transferBox"_qs)) {
            const QPoint edge = box->mapTo(&sheet, QPoint(0, box->height() / 2));
            QCOMPARE(drawn.pixelColor(edge).name(), u"#191a1b"_qs);
        }
        QTest::keyClick(&sheet, confirm ? Qt::Key_Return : Qt::Key_Escape);
        // Either answer uses up the request; one left pending would stay in the way after the
        // sheet is closed.
        QVERIFY(!coordinator.pendingRequest());
        // A dev upload from the toolbar ran at once; the sheet's own transfer runs only when confirmed.
        QCOMPARE(ran, (prodDestination ? 0 : 1) + (confirm ? 1 : 0));
        // The first of the recent events has to be the sheet's answer. In the dev row with Escape
        // a transfer has run before, and "cancelled" is still expected on top.
        QCOMPARE(audit.recentEvents().first().result, confirm ? AuditResult::started : AuditResult::cancelled);
    }
};

// The moc include has to follow the classes: they are defined in this source file and not in a
// header, so the meta-object code for their Q_OBJECT macros is compiled in here, and linking would
// fail without it.
OBRE_TEST(LocalFileBrowserRulesTest)
OBRE_TEST(LocalFileBrowserViewTest)
#include "LocalFileBrowserViewTest.moc"
