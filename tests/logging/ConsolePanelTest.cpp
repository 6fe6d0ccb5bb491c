#include "SaveShot.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "console/AppLogger.h"
#include "logging/ConsoleLogModel.h"
#include "logging/ui/ConsoleExport.h"
#include "logging/ui/ConsolePanelView.h"
#include "logging/ui/ConsoleView.h"
#include "platform/ui/Motion.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QVariantAnimation>
#include <QToolButton>

using namespace obre;

namespace {

LogMessage messageAt(const QString &text, LogSource source, const QDateTime &when,
                     LogCategory category = LogCategory::info)
{
    LogMessage m(text, category, source);
    m.timestamp = when;
    return m;
}

QStringList texts(const QList<LogMessage> &messages)
{
    QStringList out;
    for (const LogMessage &m : messages)
        out << m.text;
    return out;
}

void drag(QWidget *handle, int dy)
{
    const QPointF local(10, 2);
    const QPointF global = handle->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(0, dy), global + QPointF(0, dy), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(0, dy), global + QPointF(0, dy), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

// A panel over its own logger, shown in a window of its own.
struct ShownPanel {
    AppLogger logger;
    QWidget window;
    ConsolePanelView *panel;

    ShownPanel()
    {
        window.resize(900, 600);
        panel = new ConsolePanelView(logger, &window);
        panel->setGeometry(0, 100, 900, 180);
        logger.setVisible(true);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        (void)QTest::qWaitFor([this] { return panel->height() == panel->consoleHeight(); }); // slid in
    }
    ConsoleView &console() const { return *panel->console(); }
    template<class T>
    T *find(const QString &name) const
    {
        return panel->findChild<T *>(name);
    }
    void log(int count, const QString &prefix = "line")
    {
        for (int i = 0; i < count; ++i)
            logger.info(QStringLiteral("%1 %2").arg(prefix).arg(i), LogSource::tunnels);
        QCoreApplication::processEvents();
        console().model().refresh();
    }
    QScrollBar *bar() const { return console().list()->verticalScrollBar(); }
};

} // namespace

class ConsolePanelTest : public QObject {
    Q_OBJECT

private slots:
    void timeWindowsAndSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("everything") << ""
                                    << "All" << QStringList{"old", "yesterday late", "pod restarted", "Tunnel up"};
        QTest::newRow("source in capitals") << "KUBE"
                                            << "All" << QStringList{"pod restarted"};
        QTest::newRow("text, any case") << "tunnel"
                                        << "All" << QStringList{"Tunnel up"};
        QTest::newRow("search is not trimmed") << " up"
                                               << "All" << QStringList{"Tunnel up"};
        QTest::newRow("last hour") << ""
                                   << "1h" << QStringList{"yesterday late", "pod restarted", "Tunnel up"};
        QTest::newRow("today starts at midnight") << ""
                                                  << "Today" << QStringList{"pod restarted", "Tunnel up"};
        QTest::newRow("last 24 hours") << ""
                                       << "24h" << QStringList{"yesterday late", "pod restarted", "Tunnel up"};
    }
    void timeWindowsAndSearch()
    {
        QFETCH(QString, search);
        QFETCH(QString, window);
        QFETCH(QStringList, shown);
        const QDateTime now(QDate(2026, 3, 10), QTime(0, 30), QTimeZone::systemTimeZone());
        const QList<LogMessage> log{
            messageAt("old", LogSource::system, now.addDays(-3)),
            messageAt("yesterday late", LogSource::sessions, now.addSecs(-31 * 60)), // 23:59 the day before
            messageAt("pod restarted", LogSource::kubernetes, now.addSecs(-29 * 60)),
            messageAt("Tunnel up", LogSource::system, now),
        };
        const auto filter = timeLogFilterFromRaw(window);
        QVERIFY(filter);
        QCOMPARE(texts(ConsoleLogModel::displayedLogs(log, search, *filter, now)), shown);
        QVERIFY(!timeLogFilterFromRaw("today"));
    }

    void takesNewLinesInBatchesWithoutReset()
    {
        AppLogger logger;
        ConsoleLogModel model(logger);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        for (int i = 0; i < 1500; ++i)
            logger.info(QString::number(i), LogSource::system);
        QTRY_COMPARE(model.rowCount(), 1500);
        QCOMPARE(inserted.size(), 1); // one batch
        for (int i = 1500; i < 1510; ++i)
            logger.info(QString::number(i), LogSource::system);
        QTRY_COMPARE(model.message(1499).text, QString("1509"));
        QCOMPARE(model.message(0).text, QString("10"));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(reset.size(), 0);

        // Filters narrow the same rows; clearing empties them.
        logger.setActiveFilter(LogCategory::warning);
        QCOMPARE(model.rowCount(), 0);
        logger.setActiveFilter(std::nullopt);
        QCOMPARE(model.rowCount(), 1500);
        logger.clear();
        QTRY_COMPARE(model.rowCount(), 0);
    }

    void chipsSetTheLoggersFilters()
    {
        ShownPanel shown;
        AppLogger &logger = shown.logger;
        logger.warning("disk low", LogSource::storage);
        logger.error("login failed", LogSource::security);
        logger.info("ready", LogSource::system);
        QCoreApplication::processEvents();
        shown.console().model().refresh();
        QCOMPARE(shown.find<QLabel>("ConsoleTitle")->text(), QString("ACTIVITY LOG"));
        shown.window.resize(1000, 650);
        shown.panel->setGeometry(0, 470, 1000, 180);
        test::saveShot(shown.window, "console-panel-1000x650");
        auto *count = shown.find<QLabel>("ConsoleCount");
        QCOMPARE(count->text(), QString("3"));

        QTest::mouseClick(shown.find<QToolButton>("ConsoleChip-Warning"), Qt::LeftButton);
        QCOMPARE(logger.activeFilter(), std::optional(LogCategory::warning));
        QCOMPARE(count->text(), QString("1"));
        QTest::mouseClick(shown.find<QToolButton>("ConsoleChip-Warning"), Qt::LeftButton);
        QCOMPARE(logger.activeFilter(), std::nullopt);
        QTest::mouseClick(shown.find<QToolButton>("ConsoleChip-Error"), Qt::LeftButton);
        QTest::mouseClick(shown.find<QToolButton>("ConsoleChip-All"), Qt::LeftButton);
        QCOMPARE(logger.activeFilter(), std::nullopt);

        QTest::mouseClick(shown.find<QToolButton>("ConsoleChip-Security"), Qt::LeftButton);
        QVERIFY(logger.securityFilterActive());
        QCOMPARE(count->text(), QString("1"));
        QTest::mouseClick(shown.find<QToolButton>("ConsoleChip-Security"), Qt::LeftButton);
        QVERIFY(!logger.securityFilterActive());

        QTest::mouseClick(shown.find<QToolButton>("ConsoleTimeChip-1h"), Qt::LeftButton);
        QTest::mouseClick(shown.find<QToolButton>("ConsoleTimeChip-1h"), Qt::LeftButton); // stays selected
        QCOMPARE(shown.console().model().timeFilter(), TimeLogFilter::hour1);

        QTest::keyClicks(shown.find<QLineEdit>("ConsoleSearchField"), "SECUR");
        QCOMPARE(count->text(), QString("1"));
        QVERIFY(shown.find<QToolButton>("ConsoleClearSearchButton")->isVisible());
        QTest::mouseClick(shown.find<QToolButton>("ConsoleClearSearchButton"), Qt::LeftButton);
        QCOMPARE(count->text(), QString("3"));

        // Clearing empties the list; the panel stays open.
        QTest::mouseClick(shown.find<QToolButton>("ConsoleClearButton"), Qt::LeftButton);
        QTRY_COMPARE(count->text(), QString("0"));
        QVERIFY(logger.isVisible());
    }

    // A chip eases into its new look over 0.1 s instead of snapping to it.
    void chipsEaseIntoTheirNewLook()
    {
        ShownPanel shown;
        auto *warning = shown.find<QToolButton>("ConsoleChip-Warning");
        auto *fill = warning->findChild<MotionValue *>("ConsoleChipFill");
        auto *text = warning->findChild<MotionValue *>("ConsoleChipText");
        QVERIFY(fill && text);
        QVERIFY(!fill->isMoving()); // the first look is there at once
        QCOMPARE(fill->color().alpha(), 0);
        QCOMPARE(fill->motion().durationMs, 100);
        QCOMPARE(fill->motion().curve, Motion::Curve::easeInOut);

        QTest::mouseClick(warning, Qt::LeftButton);
        QVERIFY(fill->isMoving() && text->isMoving());
        QTRY_VERIFY(!fill->isMoving());
        QCOMPARE(fill->color(), QColor::fromRgbF(QColor(0x34, 0x37, 0x3F).redF(), QColor(0x34, 0x37, 0x3F).greenF(),
                                                 QColor(0x34, 0x37, 0x3F).blueF(), 0.8f));
        QCOMPARE(text->color(), QColor(0xE8, 0xE8, 0xE8));
        QVERIFY(warning->styleSheet().contains("font-weight: bold"));
        QVERIFY(warning->styleSheet().contains("rgba(232, 232, 232, 1.000)"));
        shown.window.resize(1000, 650);
        shown.panel->setGeometry(0, 470, 1000, 180);
        test::saveShot(shown.window, "console-warning-chip-active");
    }

    void followsTheEndUntilScrolledUp()
    {
        ShownPanel shown;
        shown.log(200);
        QTRY_COMPARE(shown.bar()->value(), shown.bar()->maximum());
        QVERIFY(shown.bar()->maximum() > 0);
        shown.log(5, "more");
        QCOMPARE(shown.bar()->value(), shown.bar()->maximum());
        QVERIFY(shown.console().atBottom());

        // Scrolled up, new lines leave the list where it is; after 0.25 s "Now" shows.
        shown.bar()->setValue(10);
        shown.log(5, "later");
        QCOMPARE(shown.bar()->value(), 10);
        auto *now = shown.find<QPushButton>("ConsoleNowButton");
        QTRY_VERIFY(!shown.console().atBottom());
        QTRY_VERIFY(now->isVisible());

        QTest::mouseClick(now, Qt::LeftButton);
        QTRY_VERIFY(shown.console().atBottom());
        QTRY_COMPARE(shown.bar()->value(), shown.bar()->maximum());
        QTRY_VERIFY(!now->isVisible());

        // The jump button does the same and drops its trigger again.
        shown.bar()->setValue(0);
        QTRY_VERIFY(!shown.console().atBottom());
        QTest::mouseClick(shown.find<QToolButton>("ConsoleJumpButton"), Qt::LeftButton);
        QVERIFY(shown.console().jumpTrigger());
        QTRY_VERIFY(shown.console().atBottom());
        QTRY_VERIFY(!shown.console().jumpTrigger());
    }

    // The export writes every stored line whatever the filters; a file that cannot be written
    // is said in an alert naming it.
    void exportWritesEveryLineOrSaysWhyNot()
    {
        ShownPanel shown;
        shown.log(2);
        shown.logger.error(QStringLiteral("disk full"), LogSource::storage);
        QCoreApplication::processEvents();
        shown.logger.setActiveFilter(LogCategory::error);
        const auto exportTo = [&shown](const QString &path) {
            QTest::mouseClick(shown.find<QToolButton>("ConsoleExportButton"), Qt::LeftButton);
            QFileDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = shown.panel->findChild<QFileDialog *>()));
            QVERIFY(dialog->selectedFiles().value(0).contains(QRegularExpression("obre-\\d{8}-\\d{6}\\.log$")));
            emit dialog->fileSelected(path);
            dialog->close();
        };
        const QString good = test::TestHome::current().root() + "/console.log";
        exportTo(good);
        QFile file(good);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).count('\n'), 2);
        QVERIFY(!shown.panel->findChild<QMessageBox *>("consoleExportFailed"));

        const QString bad = test::TestHome::current().root() + "/no-such-<b>folder</b>/console.log";
        exportTo(bad);
        QMessageBox *failed = nullptr;
        QTRY_VERIFY((failed = shown.panel->findChild<QMessageBox *>("consoleExportFailed")));
        QCOMPARE(failed->windowTitle(), QStringLiteral("Export Failed"));
        QCOMPARE(failed->textFormat(), Qt::PlainText); // a path is never markup
        QVERIFY2(failed->text().startsWith("The console log could not be written to " + bad + ": "),
                 qPrintable(failed->text()));
        failed->close();
    }

    // The security export takes the security lines of the whole log, whatever the filters; with
    // none it says so in an alert and writes nothing.
    void securityExportAlertsWhenEmptyAndIgnoresFilters()
    {
        ShownPanel shown;
        shown.log(2);
        shown.logger.error(QStringLiteral("disk full"), LogSource::storage);
        QCoreApplication::processEvents();

        QString alertText, alertInfo;
        QStringList alertButtons;
        QTimer dismiss; // goes with the test when no alert came
        dismiss.setSingleShot(true);
        connect(&dismiss, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            alertText = box->text();
            alertInfo = box->informativeText();
            for (QAbstractButton *button : box->buttons())
                alertButtons << button->text();
            box->accept();
        });
        dismiss.start(0);
        ConsoleExport::exportSecurityLogs(shown.panel, shown.logger);
        QCOMPARE(alertText, QStringLiteral("No Security Events"));
        QCOMPARE(alertInfo, QStringLiteral("There are no security events in the current log buffer to export."));
        QCOMPARE(alertButtons, QStringList{"OK"});
        QVERIFY(!shown.panel->findChild<QFileDialog *>());

        shown.logger.warning(QStringLiteral("host key pinned"), LogSource::security);
        shown.logger.info(QStringLiteral("vault token stored"), LogSource::security);
        QCoreApplication::processEvents();
        shown.logger.setActiveFilter(LogCategory::error);
        shown.logger.setSecurityFilterActive(false);
        ConsoleExport::exportSecurityLogs(shown.panel, shown.logger);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shown.panel->findChild<QFileDialog *>()));
        QVERIFY2(dialog->selectedFiles().value(0).contains(QRegularExpression("obre-security-\\d{8}-\\d{6}\\.log$")),
                 qPrintable(dialog->selectedFiles().value(0)));
        const QString path = test::TestHome::current().root() + "/security.log";
        emit dialog->fileSelected(path);
        dialog->close();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains("  [WARNING]  [Security]  host key pinned"), qPrintable(lines[0]));
        QVERIFY2(lines[1].contains("  [INFO]  [Security]  vault token stored"), qPrintable(lines[1]));
    }

    void resizesWithinBoundsAndClosesKeepingFilters()
    {
        ShownPanel shown;
        QCOMPARE(shown.panel->consoleHeight(), 180);
        drag(shown.panel->resizeHandle(), -40);
        QCOMPARE(shown.panel->consoleHeight(), 220);
        drag(shown.panel->resizeHandle(), -5000);
        QCOMPARE(shown.panel->consoleHeight(), 700);
        drag(shown.panel->resizeHandle(), 5000);
        QCOMPARE(shown.panel->consoleHeight(), 80);
        QTRY_COMPARE(shown.panel->height(), 80);

        shown.logger.setActiveFilter(LogCategory::error);
        QTest::keyClicks(shown.find<QLineEdit>("ConsoleSearchField"), "disk");
        QTest::mouseClick(shown.find<QToolButton>("ConsoleTimeChip-6h"), Qt::LeftButton);
        QTest::mouseClick(shown.find<QToolButton>("ConsoleCloseButton"), Qt::LeftButton);
        QVERIFY(!shown.logger.isVisible());
        shown.panel->setVisible(false); // as the window does when the logger hides it
        QTRY_VERIFY(shown.panel->isHidden());
        QCOMPARE(shown.logger.activeFilter(), std::optional(LogCategory::error));
        shown.panel->setVisible(true);
        QVERIFY(shown.panel->isVisible());
        QCOMPARE(shown.find<QLineEdit>("ConsoleSearchField")->text(), QString()); // the view starts afresh
        QCOMPARE(shown.console().model().timeFilter(), TimeLogFilter::all);
        QTRY_COMPARE(shown.panel->height(), 80);
    }

    // The slide's spring swings a little past shut: a tall panel's height never goes below 0
    // on its way out.
    void slidesOutWithoutGoingBelowShut()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Negative sizes")));
        ShownPanel shown;
        drag(shown.panel->resizeHandle(), -5000);
        QTRY_COMPARE(shown.panel->height(), 700);
        shown.panel->setVisible(false);
        QTRY_VERIFY(shown.panel->isHidden());
    }

    // The panel slides with the spring of whoever toggled it: the window's panel spring, or the
    // cluster workspace's when its palette toggled the console.
    void slidesWithTheSpringOfWhoeverToggledIt()
    {
        ShownPanel shown;
        auto *slide = shown.panel->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(slide);
        const struct {
            ConsoleSlide by;
            Motion motion;
        } cases[] = {{ConsoleSlide::workspace, Motion::spring(0.28, 0.85)},
                     {ConsoleSlide::panel, Motion::spring(0.25, 0.825)}};
        QVERIFY(cases[0].motion.durationMs != cases[1].motion.durationMs);
        for (const auto &c : cases) {
            for (const bool visible : {false, true}) {
                shown.logger.setVisible(visible, c.by);
                QCOMPARE(shown.logger.slide(), c.by);
                shown.panel->setVisible(visible);
                QCOMPARE(slide->duration(), c.motion.durationMs);
                QCOMPARE(slide->easingCurve(), c.motion.easing());
                QTRY_COMPARE(shown.panel->isHidden(), !visible);
                QTRY_VERIFY(slide->state() == QAbstractAnimation::Stopped);
            }
        }
    }
};

OBRE_TEST(ConsolePanelTest)

#include "ConsolePanelTest.moc"
