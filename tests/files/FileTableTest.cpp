// The file listing's shared table: the striped rows and the fitting of the Name column.
#include "TestRegistry.h"

#include "core/Diagnostics.h"
#include "files/ui/FileTable.h"

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// A listing of four columns and `rows` rows, without frame or scrollers, so that the
// viewport is the width the table is given.
struct Listing {
    explicit Listing(int rows)
        : model(rows, 4)
    {
        table.setModel(&model);
        styleFileTable(&table);
        table.setFrameShape(QFrame::NoFrame);
        table.horizontalHeader()->hide();
        table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setColumnWidth(1, 80);
        table.setColumnWidth(2, 100);
        table.setColumnWidth(3, 130);
    }
    QStandardItemModel model;
    QTableView table;
};

} // namespace

class FileTableTest : public QObject {
    Q_OBJECT

private slots:
    // Only unselected odd rows carry the faint stripe, white at 3 %; the first row has none.
    void oddRowsAreStriped()
    {
        Listing listing(3);
        auto *delegate = listing.table.itemDelegate();
        const auto shade = [&](int row, bool selected) {
            QImage image(100, fileRowHeight, QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(&listing.table);
            option.rect = image.rect();
            option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
            delegate->paint(&painter, option, listing.model.index(row, 1));
            painter.end();
            return image.pixelColor(50, 2);
        };
        QCOMPARE(shade(0, false), QColor(Qt::black));
        QCOMPARE(shade(1, false), QColor(8, 8, 8));
        QCOMPARE(shade(2, false), QColor(Qt::black));
        QVERIFY(shade(1, true) != QColor(8, 8, 8));
    }

    // A row's own icon (a folder's desktop icon) is drawn as it is: no tint, and no white in a
    // selected row of a focused table, where a symbol turns white.
    void ownIconIsDrawnAsItIs()
    {
        Listing listing(1);
        QPixmap red(28, 28);
        red.fill(Qt::red);
        listing.model.setData(listing.model.index(0, 0), QIcon(red), fileRowIconRole);
        listing.model.setData(listing.model.index(0, 0), u"doc.fill"_s, fileRowSymbolRole);
        listing.model.setData(listing.model.index(0, 0), QColor(Qt::green), fileRowTintRole);
        const auto iconCentre = [&](bool selected) {
            QImage image(200, fileRowHeight, QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(&listing.table);
            option.rect = image.rect();
            option.state = QStyle::State_Enabled | QStyle::State_Active
                         | (selected ? QStyle::State_Selected : QStyle::State_None);
            listing.table.itemDelegate()->paint(&painter, option, listing.model.index(0, 0));
            painter.end();
            return image.pixelColor(8 + 14, fileRowHeight / 2);
        };
        QCOMPARE(iconCentre(false), QColor(Qt::red));
        QCOMPARE(iconCentre(true), QColor(Qt::red));
    }

    // A selected row is blue while its table has the keyboard and grey once the focus moved
    // to another field of the window.
    void selectionFollowsTheTablesFocus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        layout->addWidget(field);
        Listing listing(2);
        listing.table.setParent(&window);
        layout->addWidget(&listing.table);
        window.resize(600, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        listing.table.selectRow(0);
        const auto selection = [&] {
            const QRect row = listing.table.visualRect(listing.model.index(0, 1));
            return listing.table.viewport()->grab().toImage().pixelColor(row.left() + 2, row.top() + 2);
        };
        listing.table.setFocus();
        QTRY_VERIFY(listing.table.hasFocus());
        QCOMPARE(selection(), QColor(0x2F, 0x5F, 0xA8));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(selection(), QColor(0x46, 0x48, 0x4D));
        listing.table.setParent(nullptr);
    }

    // The Name column takes what the others leave, never less than its minimum, and the fit
    // is told on one line.
    void nameColumnFillsTheRest_data()
    {
        QTest::addColumn<int>("container");
        QTest::addColumn<int>("name");
        QTest::addColumn<QString>("line");
        QTest::newRow("room") << 600 << 290
                              << "resizeName containerW=600.0 fixedW=310.0 nameW=290.0 (was 280.0) totalColW\u2248590.0";
        QTest::newRow("narrow") << 400 << 160
                                << "resizeName containerW=400.0 fixedW=310.0 nameW=160.0 (was 280.0) totalColW\u2248590.0";
    }
    void nameColumnFillsTheRest()
    {
        QFETCH(int, container);
        QFETCH(int, name);
        QFETCH(QString, line);
        Listing listing(1);
        listing.table.setColumnWidth(0, 280);
        listing.table.resize(container, 200);
        listing.table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&listing.table));
        QCOMPARE(listing.table.viewport()->width(), container);
        QList<DiagnosticLine> lines;
        const DiagnosticSink previous = installDiagnosticSink([&lines](const DiagnosticLine &l) { lines << l; });
        fitFileNameColumn(&listing.table, 160, u"OBRE-SFTP");
        // Without a tag nothing is told.
        fitFileNameColumn(&listing.table, 160);
        installDiagnosticSink(previous);
        QCOMPARE(listing.table.columnWidth(0), name);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().tag, QStringLiteral("OBRE-SFTP"));
        QCOMPARE(lines.first().text, line);
    }
};

OBRE_TEST(FileTableTest)
#include "FileTableTest.moc"
