/*
 * Runs the connection log and the two diagnostics views as a user would meet them, then compares
 * texts, icons, geometry and clipboard with what is expected. Steps go into the log by attempt id
 * and are delivered by the event loop, so the tests let the loop run before they read the list or
 * a view. The views are checked from outside: widgets are found by text, tooltip, object name or
 * size, clicked, and read again. Tests that depend on time poll with a timeout instead of sleeping
 * for a fixed while. Pictures of some views are saved along the way and take no part in the
 * verdict.
 */
#include "DiagnosticsSettle.h"
#include "TestRegistry.h"

#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/ui/diagnostics/K8sConnectionDiagnosticsView.h"
#include "kubernetes/ui/diagnostics/K8sProviderDiagnosticsView.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "platform/ui/Symbols.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QTest>

#include "SaveShot.h"

using namespace obre;

namespace {

// Returns the texts a user could read in the view: labels first, then buttons that carry a text.
// The order is therefore not the order on screen, and most callers only ask whether a text is
// contained.
QStringList texts(const QWidget &view)
{
    QCoreApplication::processEvents(); // rows added to a shown view show on the next turn
    QStringList out;
    // isVisibleTo asks whether the widget would show if the view did, so this also works on a view
    // that was never shown, while rows hidden by a filter are left out.
    for (const QLabel *l : view.findChildren<QLabel *>())
        if (l->isVisibleTo(&view))
            out << l->text();
    for (const QPushButton *b : view.findChildren<QPushButton *>())
        if (b->isVisibleTo(&view) && !b->text().isEmpty())
            out << b->text();
    return out;
}

// Where a view's picture goes when OBRE_SCREENSHOTS names a folder.
void shoot(QWidget &view, const QString &name)
{
    const QString folder = qEnvironmentVariable("OBRE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    // Neither the folder's creation nor the save is checked, so a folder that cannot be written
    // costs the picture and not the test.
    QDir().mkpath(folder);
    view.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Builds one dependency check. An empty path means the tool was not found, and an empty install
// means there is no command to offer; the two are independent, so a found tool may still carry a
// command.
K8sDepCheck dep(const QString &name, bool required, std::optional<QString> path, std::optional<QString> install)
{
    K8sDepCheck c;
    c.name = name;
    c.required = required;
    // The description and the docs address follow from the name, so "gcloud" gives "What gcloud is
    // for" and texts of two tools cannot be mixed up.
    c.description = QStringLiteral("What %1 is for").arg(name);
    c.foundPath = std::move(path);
    c.installCmd = std::move(install);
    c.docsURL = QStringLiteral("https://example.com/install/%1").arg(name);
    return c;
}

} // namespace

// Each test builds its own log or report and its own views, so the tests do not depend on each
// other's order. What they share is application-wide, such as the clipboard and the icon resource.
// Qt Test calls a slot ending in _data first and then runs its namesake once for each row.
class DiagnosticsViewsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so the symbols are registered by the time a
    // view draws an icon or a test compares one.
    void initTestCase() { Symbols::registerIconResource(); }

    // An attempt keeps its newest 250 steps in order; the first error of an attempt the user
    // started asks for the sheet once, warnings never mark the cluster failed, and an attempt
    // the store started by itself never asks.
    void attemptLogKeepsTheNewestStepsAndAsksOnce()
    {
        using S = K8sConnectionEventSeverity;
        K8sConnectionDiagnostics log;
        const QUuid id = QUuid::createUuid();
        // Beginning an attempt also queues a first step of its own, with the stage "Connect". It
        // counts towards the limit of 250 like any other step.
        log.beginAttempt(id, QStringLiteral("prod-eu"), true);
        for (int i = 1; i <= 250; ++i)
            log.record(id, S::warning, QStringLiteral("Transport"), QString::number(i));
        // Even on the main thread a step joins the list a turn later, in the order recorded.
        QVERIFY(log.events(id).isEmpty());
        test::settle(log);
        // The opening step and 250 warnings make 251, one too many, so the opening step is dropped
        // and the list runs from "1" to "250".
        QCOMPARE(log.events(id).size(), 250);
        QCOMPARE(log.events(id).first().message, QStringLiteral("1"));
        QCOMPARE(log.events(id).last().message, QStringLiteral("250"));
        QVERIFY(!log.failed(id));
        QVERIFY(!log.autoPresentClusterId());

        // Three more steps push out the three oldest, "1" to "3", which leaves "4" in front. Three
        // errors in a row still make a single request for the sheet.
        for (int i = 0; i < 3; ++i)
            log.record(id, S::error, QStringLiteral("API"), QStringLiteral("refused"));
        test::settle(log);
        QCOMPARE(log.events(id).size(), 250);
        QCOMPARE(log.events(id).first().message, QStringLiteral("4"));
        QVERIFY(log.failed(id));
        QCOMPARE(log.autoPresentClusterId(), std::optional(id));
        // Clearing the request does not allow another one within the same attempt: the next error
        // leaves it empty. The log must remember that it has asked separately from the request
        // itself.
        log.clearAutoPresent();
        log.record(id, S::error, QStringLiteral("API"), QStringLiteral("refused"));
        test::settle(log);
        QVERIFY(!log.autoPresentClusterId());

        // A new attempt empties the list at once; a step recorded just before it whose turn had
        // not come yet lands in the new attempt, before its own first step.
        log.record(id, S::info, QStringLiteral("API"), QStringLiteral("late"));
        log.beginAttempt(id, QStringLiteral("prod-eu"), true);
        QVERIFY(log.events(id).isEmpty());
        // The failed mark goes at once with the old list, before the event loop has turned.
        QVERIFY(!log.failed(id));
        test::settle(log);
        // The two entries are the late step and the new attempt's own opening step, in the order
        // they were queued.
        QCOMPARE(log.events(id).size(), 2);
        QCOMPARE(log.events(id).at(0).message, QStringLiteral("late"));
        QCOMPARE(log.events(id).at(1).stage, QStringLiteral("Connect"));
        // The new attempt may ask again, although the one before it on the same cluster already
        // had.
        log.record(id, S::error, QStringLiteral("TLS"), QStringLiteral("unknown authority"));
        test::settle(log);
        QCOMPARE(log.autoPresentClusterId(), std::optional(id));
        log.clearAutoPresent();

        const QUuid background = QUuid::createUuid();
        // The last argument tells whether the user started the attempt. With false an error still
        // marks the cluster as failed, but no request for the sheet follows.
        log.beginAttempt(background, QStringLiteral("staging"), false);
        log.record(background, S::error, QStringLiteral("API"), QStringLiteral("refused"));
        test::settle(log);
        QVERIFY(log.failed(background));
        QVERIFY(!log.autoPresentClusterId());

        // The raw name must match exactly, in lower case: "Error" gives no value rather than
        // falling back to some severity.
        QCOMPARE(connectionEventSeverityFromRaw(u"warning"), std::optional(S::warning));
        QCOMPARE(connectionEventSeverityFromRaw(u"Error"), std::nullopt);
    }

    // Shows one attempt with a plain step, an error with remediation, command and docs link, and a
    // warning with a command alone, then filters the list and retries. The picture is taken before
    // filtering so that it holds every row.
    void connectionUpdatesListAndFilterTheAttempt()
    {
        K8sConnectionDiagnostics log;
        const QUuid id = QUuid::createUuid();
        log.beginAttempt(id, QStringLiteral("prod-eu"), true);
        log.record(id, K8sConnectionEventSeverity::info, QStringLiteral("Provider"),
                   QStringLiteral("Detected provider: Google Kubernetes Engine (GKE)"));
        log.record(id, K8sConnectionEventSeverity::error, QStringLiteral("Dependencies"),
                   QStringLiteral("gcloud not installed — Google Cloud SDK CLI — required for credential refresh"),
                   QStringLiteral("Install it, then Retry:"), QStringLiteral("sudo apt-get install google-cloud-cli"),
                   QStringLiteral("https://cloud.google.com/sdk/docs/install#deb"));
        log.record(id, K8sConnectionEventSeverity::warning, QStringLiteral("Auth"),
                   QStringLiteral("Application Default Credentials not configured"), std::nullopt,
                   QStringLiteral("gcloud auth application-default login"));
        test::settle(log);
        // Counts the runs of the callback that the Retry button is wired to.
        int retried = 0;
        K8sConnectionDiagnosticsView view(
            id, log, [] {}, [&] { ++retried; });
        view.show();
        QVERIFY(texts(view).contains(QStringLiteral("Connection Updates")));
        QVERIFY(texts(view).contains(QStringLiteral("prod-eu")));
        QVERIFY(texts(view).contains(QStringLiteral("Starting connection to prod-eu…")));
        QVERIFY(texts(view).contains(QStringLiteral("Open docs")));
        for (QPushButton *b : view.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Open docs"))
                QCOMPARE(b->iconSize(), QSize(9, 9));
        shoot(view, QStringLiteral("connection-updates"));

        // The capitals match the command "sudo apt-get install google-cloud-cli" whatever its
        // case. The opening step has no such text in its message or stage, so its row disappears.
        view.setSearch(QStringLiteral("APT-GET"));
        QVERIFY(texts(view).contains(QStringLiteral("sudo apt-get install google-cloud-cli")));
        QVERIFY(!texts(view).contains(QStringLiteral("Starting connection to prod-eu…")));
        // When nothing matches, a notice that quotes the search text stands in for the rows.
        view.setSearch(QStringLiteral("nothing"));
        QVERIFY(texts(view).contains(QStringLiteral("No updates match “nothing”.")));

        // Retry is pressed while the filter hides every step, so it must not depend on the rows
        // shown. click() runs the callback before it returns, which is why the count can be
        // compared without waiting.
        for (QPushButton *b : view.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Retry"))
                b->click();
        QCOMPARE(retried, 1);
    }

    // The filter looks at message, stage, remediation and command in any case, never at the
    // documentation address; a blank is a character like any other. The clear button empties it.
    void filterSearchesTheEventsTextsOnly_data()
    {
        QTest::addColumn<QString>("search");
        // Holds the messages expected to stay visible, in the order they were recorded, or else
        // the notice for an empty result.
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("stage in lower case") << "tls" << QStringList{"certificate refused"};
        QTest::newRow("message in upper case") << "REFUSED" << QStringList{"certificate refused"};
        QTest::newRow("remediation") << "rotate" << QStringList{"certificate refused"};
        // "Step-one" and its stage "Probe" contain no blank, so that row goes while the other two
        // stay. A filter that trimmed its input would show all three.
        QTest::newRow("one blank") << " " << QStringList{"certificate refused", "Step two"};
        // The address occurs in two docs links and nowhere else, so a match here would mean that
        // the links are being searched.
        QTest::newRow("docs address only") << "example.org" << QStringList{"No updates match “example.org”."};
    }

    // Types the search into the field key by key, compares the rows left with the expected ones,
    // then empties the field with its clear button.
    void filterSearchesTheEventsTextsOnly()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        K8sConnectionDiagnostics log;
        const QUuid id = QUuid::createUuid();
        log.beginAttempt(id, QStringLiteral("edge"), false);
        log.record(id, K8sConnectionEventSeverity::info, QStringLiteral("Probe"), QStringLiteral("Step-one"));
        log.record(id, K8sConnectionEventSeverity::error, QStringLiteral("TLS"), QStringLiteral("certificate refused"),
                   QStringLiteral("Rotate the cluster cert."), std::nullopt,
                   QStringLiteral("https://example.org/tls"));
        log.record(id, K8sConnectionEventSeverity::warning, QStringLiteral("Auth"), QStringLiteral("Step two"),
                   std::nullopt, std::nullopt, QStringLiteral("https://example.org/auth"));
        test::settle(log);
        K8sConnectionDiagnosticsView view(id, log, [] {}, {});
        view.show();
        // Only these messages and the notice are compared. The attempt's opening step also
        // contains blanks and so passes the one-blank filter, but it is not in this list and does
        // not disturb the result.
        const QStringList messages{"Step-one", "certificate refused", "Step two"};
        QLineEdit *field = view.findChild<QLineEdit *>();
        QTest::keyClicks(field, search);
        QStringList visible;
        for (const QString &text : texts(view))
            if (messages.contains(text) || text.startsWith(QStringLiteral("No updates")))
                visible << text;
        QCOMPARE(visible, shown);

        // The clear button has no text to find it by. It is recognised as the visible button
        // without text that shares the search field's parent, and it must be looked up while the
        // field still holds something, because it hides when the field is empty.
        QPushButton *clear = nullptr;
        for (QPushButton *b : view.findChildren<QPushButton *>())
            if (b->isVisibleTo(&view) && b->text().isEmpty() && b->parentWidget() == field->parentWidget())
                clear = b;
        QVERIFY(clear);
        clear->click();
        QVERIFY(field->text().isEmpty());
        QVERIFY(!clear->isVisibleTo(&view));
        // Every search in the table hides "Step-one", so seeing it again proves that clearing the
        // field also lifted the filter.
        QVERIFY(texts(view).contains(QStringLiteral("Step-one")));
    }

    // A long cluster name gives way in its middle; a cluster the log cannot name is "Cluster".
    // A message is shown as the cluster sent it, markup and all, at the design's 11 pixels.
    void headerNamesTheClusterAndRowsShowTextsAsSent()
    {
        K8sConnectionDiagnostics log;
        const QUuid id = QUuid::createUuid();
        // The two ends are distinct and the filler sits between them, so the checks below can tell
        // a cut in the middle from one at either end.
        const QString longName = QStringLiteral("gke_acme-platform-production_europe-west4_") + QString(60, u'x')
            + QStringLiteral("_primary-cluster");
        log.beginAttempt(id, longName, true);
        // Read as rich text, the tags would vanish from the row and "admission" would turn bold.
        // Plain text keeps every character the cluster sent.
        const QString markup = QStringLiteral("refused by <b>admission</b> webhook <none>");
        log.record(id, K8sConnectionEventSeverity::error, QStringLiteral("API"), markup);
        test::settle(log);
        K8sConnectionDiagnosticsView view(id, log, [] {}, {});
        view.show();
        QCoreApplication::processEvents();
        QLabel *name = nullptr;
        QLabel *message = nullptr;
        // The shortened name cannot be searched for by its text, so the label is found by its
        // tooltip, which holds the name in full.
        for (QLabel *l : view.findChildren<QLabel *>()) {
            if (l->toolTip() == longName)
                name = l;
            if (l->text() == markup)
                message = l;
        }
        QVERIFY(name);
        QVERIFY(name->text().startsWith(QStringLiteral("gke_acme")));
        QVERIFY(name->text().endsWith(QStringLiteral("primary-cluster")));
        QVERIFY(name->text().contains(QChar(0x2026)));
        QVERIFY(message);
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QCOMPARE(message->font().pixelSize(), 11);

        // No attempt was begun for this id, so the log has neither a name nor steps for it. The
        // header falls back to a general word, and the list to a notice that differs from the one
        // for an unmatched search.
        K8sConnectionDiagnosticsView unnamed(QUuid::createUuid(), log, [] {}, {});
        QVERIFY(texts(unnamed).contains(QStringLiteral("Cluster")));
        QVERIFY(texts(unnamed).contains(QStringLiteral("No updates yet.")));
    }

    // A new step glides the list down to it rather than jumping; "Copy diagnostics" turns into
    // "Copied" by a cross-fade and back two seconds later.
    void newestStepGlidesIntoViewAndCopyCrossFades()
    {
        K8sConnectionDiagnostics log;
        const QUuid id = QUuid::createUuid();
        log.beginAttempt(id, QStringLiteral("prod-eu"), true);
        // Forty rows are meant to overflow the list, since without a scroll range there would be
        // no movement to observe.
        for (int i = 0; i < 40; ++i)
            log.record(id, K8sConnectionEventSeverity::info, QStringLiteral("Connect"), QStringLiteral("Step %1").arg(i));
        test::settle(log);
        K8sConnectionDiagnosticsView view(id, log, [] {}, {});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QScrollBar *bar = view.findChild<QScrollArea *>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        log.record(id, K8sConnectionEventSeverity::error, QStringLiteral("Probe"), QStringLiteral("newest"));
        // The first wait ends as soon as the bar has left the top. A jump would already stand at
        // the maximum by then, so finding the value below it shows that the move is gradual.
        QTRY_VERIFY(bar->value() > 0);
        QVERIFY(bar->value() < bar->maximum()); // on its way
        QTRY_COMPARE(bar->value(), bar->maximum());

        QPushButton *copy = nullptr;
        for (QPushButton *b : view.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Copy diagnostics"))
                copy = b;
        QVERIFY(copy);
        copy->click();
        QCOMPARE(copy->text(), QStringLiteral("Copied"));
        // True while a visible widget named "motionFadeOut" lies exactly over the button. That is
        // the old look fading out, while the button beneath has its new text from the moment of
        // the click.
        const auto fading = [&] {
            for (QWidget *picture : view.findChildren<QWidget *>(QStringLiteral("motionFadeOut")))
                if (picture->isVisible() && picture->geometry() == copy->geometry())
                    return true;
            return false;
        };
        QVERIFY(fading());
        QTRY_VERIFY(!fading());
        // The limit is far longer than the two seconds the text stays, so a slow machine does not
        // fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(copy->text(), QStringLiteral("Copy diagnostics"), 10000);
    }

    // A step the filter hides still counts as news: the list goes back to the last row shown,
    // though nothing was added to it.
    void hiddenNewStepMovesTheListToTheLastShownRow()
    {
        // The new row is hidden, so the list's height stays the same. The move to the end must
        // therefore come from the arrival of the step and not from a change in the scroll range.
        K8sConnectionDiagnostics log;
        const QUuid id = QUuid::createUuid();
        log.beginAttempt(id, QStringLiteral("prod-eu"), true);
        for (int i = 0; i < 40; ++i)
            log.record(id, K8sConnectionEventSeverity::info, QStringLiteral("Connect"), QStringLiteral("Step %1").arg(i));
        K8sConnectionDiagnosticsView view(id, log, [] {}, {});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // "step" matches the forty "Step n" rows, but not the opening step and not the warning
        // recorded later.
        view.setSearch(QStringLiteral("step"));
        QScrollBar *bar = view.findChild<QScrollArea *>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCoreApplication::processEvents(); // the filtered list laid out again
        // Starting from the top makes the later move visible. The maximum is kept to show
        // afterwards that the hidden step added no height.
        bar->setValue(0);
        const int maximum = bar->maximum();
        log.record(id, K8sConnectionEventSeverity::warning, QStringLiteral("Auth"), QStringLiteral("hidden by the filter"));
        QVERIFY(!texts(view).contains(QStringLiteral("hidden by the filter")));
        QTRY_VERIFY(bar->value() >= maximum - 8); // the last row's bottom, short of the list's padding
        QCOMPARE(bar->maximum(), maximum);
    }

    // "Copy diagnostics" puts the attempt on the clipboard: the header with the cluster's name,
    // a blank line, then each event in local time with its level cut or padded to five letters,
    // its remediation and command beneath it; the docs link stays out.
    void copyDiagnosticsPutsTheAttemptOnTheClipboard()
    {
        K8sConnectionDiagnostics log;
        const QUuid id = QUuid::createUuid();
        log.beginAttempt(id, QStringLiteral("prod-eu"), false);
        test::settle(log);
        // Builds the time in the local zone, so the expected "21:05:08" holds wherever the test
        // runs.
        const auto at = [](int second) { return QDateTime(QDate(2024, 5, 1), QTime(21, 5, second), Qt::LocalTime); };
        K8sConnectionEvent warning;
        // One event is stamped in UTC and the other in local time. Both must come out as local
        // time, which fails if the text prints a timestamp as it was stored.
        warning.timestamp = at(8).toUTC();
        warning.severity = K8sConnectionEventSeverity::warning;
        warning.stage = QStringLiteral("Auth");
        warning.message = QStringLiteral("Application Default Credentials not configured");
        warning.command = QStringLiteral("gcloud auth application-default login");
        K8sConnectionEvent error;
        error.timestamp = at(9);
        error.severity = K8sConnectionEventSeverity::error;
        error.stage = QStringLiteral("Exec Auth");
        error.message = QStringLiteral("Auth plugin 'gke-gcloud-auth-plugin' failed (exit 1)");
        error.remediation = QStringLiteral("Install it, then Retry:");
        error.command = QStringLiteral("sudo apt-get install google-cloud-cli");
        error.docsURL = QStringLiteral("https://cloud.google.com/sdk/docs/install#deb");
        // append takes a finished event with its own timestamp, which makes the expected lines
        // predictable. No turn of the event loop follows before the text is read, so both events
        // must be in the list at once.
        log.append(warning, id);
        log.append(error, id);

        K8sConnectionDiagnosticsView view(id, log, [] {}, {});
        for (QPushButton *b : view.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Copy diagnostics"))
                b->click();
        // The opening step was stamped by the real clock, so its expected time is read back from
        // the log.
        const QString started = log.events(id).first().timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        // Time, two blanks, a five-letter level and one blank take 8 + 2 + 5 + 1 = 16 characters
        // before the stage's bracket; the lines beneath an event start four further in.
        const QString indent(20, QLatin1Char(' '));
        // The level always fills five letters: INFO gains a blank and WARNING is cut to WARNI.
        // Where an event has both, the remediation with its arrow comes before the command with
        // its dollar sign.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringList({QStringLiteral("Connection Updates: prod-eu"), QString(),
                              started + QStringLiteral("  INFO  [Connect] Starting connection to prod-eu…"),
                              QStringLiteral("21:05:08  WARNI [Auth] Application Default Credentials not configured"),
                              indent + QStringLiteral("$ gcloud auth application-default login"),
                              QStringLiteral("21:05:09  ERROR [Exec Auth] Auth plugin 'gke-gcloud-auth-plugin' failed "
                                             "(exit 1)"),
                              indent + QStringLiteral("→ Install it, then Retry:"),
                              indent + QStringLiteral("$ sudo apt-get install google-cloud-cli")})
                     .join(QLatin1Char('\n')));

        // A cluster the log never heard of is named by its id, and has the header alone.
        const QUuid unknown = QUuid::createUuid();
        // The id is written in capitals without braces. The text still ends in a line break,
        // because the blank line after the header belongs to the header and not to the events.
        QCOMPARE(log.diagnosticsText(unknown),
                 QStringLiteral("Connection Updates: ") + unknown.toString(QUuid::WithoutBraces).toUpper()
                     + QLatin1Char('\n'));
    }

    // A step's command goes on the clipboard from the button beside it, which shows a green
    // check mark for a second and a half; steps arriving meanwhile leave the mark in place.
    void copiedCommandKeepsItsMarkWhileStepsArrive()
    {
        K8sConnectionDiagnostics log;
        const QUuid id = QUuid::createUuid();
        log.beginAttempt(id, QStringLiteral("prod-eu"), true);
        log.record(id, K8sConnectionEventSeverity::warning, QStringLiteral("Auth"), QStringLiteral("no credentials"),
                   std::nullopt, QStringLiteral("gcloud auth login"));
        test::settle(log);
        K8sConnectionDiagnosticsView view(id, log, [] {}, {});
        view.show();
        QPushButton *copy = nullptr;
        for (QPushButton *b : view.findChildren<QPushButton *>())
            if (b->toolTip() == QStringLiteral("Copy command"))
                copy = b;
        QVERIFY(copy);
        // Compares the drawn pixels, at the size the button uses, with the same symbol drawn
        // afresh, so both a wrong symbol and a wrong colour are noticed.
        const auto showing = [&](const QString &symbol, const QColor &color) {
            return copy && copy->icon().pixmap(9, 9).toImage() == Symbols::icon(symbol, color).pixmap(9, 9).toImage();
        };
        const QColor grey(0xA0, 0xA0, 0xA0);
        QVERIFY(showing(QStringLiteral("doc.on.doc"), grey));
        QElapsedTimer clock;
        // Started before the click, so the mark is never older than the clock says. Below 1000 ms
        // it is still well inside its second and a half.
        clock.start();
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("gcloud auth login"));
        QVERIFY(showing(QStringLiteral("checkmark"), QColor(0x34, 0xC7, 0x59)));
        // The checks below go on using the same button, so an arriving step must add its row
        // without rebuilding those already there.
        log.record(id, K8sConnectionEventSeverity::info, QStringLiteral("Connect"), QStringLiteral("next step"));
        test::settle(log);
        QVERIFY(texts(view).contains(QStringLiteral("next step")));
        test::saveShot(view, QStringLiteral("connection-updates-copied"));
        if (clock.elapsed() < 1000) // a loaded machine may already be past the reset
            QVERIFY(showing(QStringLiteral("checkmark"), QColor(0x34, 0xC7, 0x59)));
        QTRY_VERIFY_WITH_TIMEOUT(showing(QStringLiteral("doc.on.doc"), grey), 10000);
    }

    // Takes the view through three states: a required tool missing, only an optional one missing,
    // and a check in progress.
    void prerequisitesShowWhatIsMissingAndHowToInstallIt()
    {
        K8sProviderDiagnosticReport report;
        report.provider = KubernetesClusterRecord::CloudProvider::gke;
        report.providerDisplayName = QStringLiteral("Google Kubernetes Engine");
        report.packageManagerPath = QStringLiteral("/usr/bin/apt-get");
        // The plugin is required and has no path, which is what blocks the provider. gcloud was
        // found and has a command all the same, so the test can prove that the command of a found
        // tool stays hidden.
        report.depChecks = {dep(QStringLiteral("gke-gcloud-auth-plugin"), true, std::nullopt,
                                QStringLiteral("sudo apt-get install google-cloud-cli-gke-gcloud-auth-plugin")),
                            dep(QStringLiteral("gcloud"), true, QStringLiteral("/usr/bin/gcloud"),
                                QStringLiteral("sudo apt-get install google-cloud-cli"))};
        // This sign-in state leads to the expected texts about the missing active account and the
        // missing Application Default Credentials.
        report.gcpAuthState = K8sGCPAuthState{{QStringLiteral("ada@example.com")}, std::nullopt, false, std::nullopt};
        int rechecks = 0;
        K8sProviderDiagnosticsView view(report, QUuid::createUuid(), [&](std::function<void()> done) {
            ++rechecks;
            done();
        });
        view.resize(640, 720);
        view.show();
        // The header carries the provider's badge: its logo on its tinted square.
        auto *badge = view.findChild<K8sProviderIconBadge *>(QStringLiteral("providerBadge"));
        QVERIFY(badge);
        QCOMPARE(badge->provider(), KubernetesClusterRecord::CloudProvider::gke);
        QCOMPARE(badge->size(), QSize(36, 36));
        const QImage drawn = badge->grab().toImage();
        // Counts the pixels near the logo's blue, allowing 15 either way in each channel, so red
        // may lie between 51 and 81. The margin takes in pixels blended at the edges, and the
        // count shows that a logo was drawn and not just the square.
        int blue = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                blue += std::abs(c.red() - 0x42) < 16 && std::abs(c.green() - 0x85) < 16 && std::abs(c.blue() - 0xF4) < 16;
            }
        QVERIFY(blue > 40);
        const QStringList shown = texts(view);
        for (const QString &text : {QStringLiteral("Blocked"), QStringLiteral("Prerequisites missing"),
                                    QStringLiteral("REQUIRED DEPENDENCIES"), QStringLiteral("No active Google account"),
                                    QStringLiteral("gcloud auth login"),
                                    QStringLiteral("sudo apt-get install google-cloud-cli-gke-gcloud-auth-plugin"),
                                    QStringLiteral("Copy install command"), QStringLiteral("Open docs"),
                                    QStringLiteral("Application Default Credentials missing")})
            QVERIFY2(shown.contains(text), qPrintable(text));
        // A found tool shows its path, not its install command.
        QVERIFY(!shown.contains(QStringLiteral("sudo apt-get install google-cloud-cli")));
        // Each command's copy button stands 6 after the command's text.
        int besideCommands = 0;
        for (QPushButton *copy : view.findChildren<QPushButton *>()) {
            if (copy->toolTip() != QStringLiteral("Copy"))
                continue;
            const auto *command = copy->parentWidget()->findChild<QLabel *>();
            QVERIFY(command);
            // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A text
            // ending at pixel 99 with a button starting at 106 leaves 106 - 99 - 1 = 6 free.
            QCOMPARE(copy->geometry().left() - command->geometry().right() - 1, 6);
            QCOMPARE(copy->iconSize(), QSize(9, 9));
            // …and not at the row's far end: the text takes no more than its own width.
            QVERIFY(command->width() <= command->fontMetrics().horizontalAdvance(command->text()) + 4);
            ++besideCommands;
        }
        // The count keeps the loop from passing merely because no button had the expected tooltip.
        QCOMPARE(besideCommands, 3);
        // The footer's chips: a 10-point symbol beside the text.
        for (QPushButton *chip : view.findChildren<QPushButton *>())
            if (chip->text() == QStringLiteral("Copy install command") || chip->text() == QStringLiteral("Open docs"))
                QCOMPARE(chip->iconSize(), QSize(10, 10));
        shoot(view, QStringLiteral("provider-prerequisites"));

        // Only an optional tool missing: a warning, and nothing to copy at once.
        K8sProviderDiagnosticReport eks;
        eks.provider = KubernetesClusterRecord::CloudProvider::aks;
        eks.providerDisplayName = QStringLiteral("Azure Kubernetes Service");
        // The missing az does have an install command, so the absence of the button that copies it
        // comes from the tool being optional and not from a lack of anything to copy.
        eks.depChecks = {
            dep(QStringLiteral("kubelogin"), true, QStringLiteral("/usr/local/bin/kubelogin"), std::nullopt),
            dep(QStringLiteral("az"), false, std::nullopt, QStringLiteral("sudo apt-get install azure-cli"))};
        K8sProviderDiagnosticsView warning(eks, QUuid::createUuid(), {});
        warning.resize(640, 520);
        warning.show();
        const QStringList warned = texts(warning);
        QVERIFY(warned.contains(QStringLiteral("Warning"))
                && warned.contains(QStringLiteral("Configuration warnings")));
        QVERIFY(warned.contains(QStringLiteral("optional")));
        QVERIFY(!warned.contains(QStringLiteral("Copy install command")));
        shoot(warning, QStringLiteral("provider-prerequisites-warning"));

        // Retry turns into a spinner and "Checking…" until the check is done; each install
        // command's own copy button says "Copy".
        std::function<void()> finish;
        // Keeps the completion callback instead of calling it, which holds the view in its
        // checking state until the test calls finish().
        K8sProviderDiagnosticsView retrying(report, QUuid::createUuid(),
                                            [&](std::function<void()> done) { finish = std::move(done); });
        retrying.resize(640, 720);
        retrying.show();
        QPushButton *retry = nullptr;
        for (QPushButton *b : retrying.findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Retry"))
                retry = b;
            if (b->text().isEmpty() && !b->toolTip().isEmpty())
                QCOMPARE(b->toolTip(), QStringLiteral("Copy"));
        }
        QVERIFY(retry);
        // The verdict is a capsule of its text's height and 3 above and below, not the header's.
        auto *verdict = retrying.findChild<QLabel *>(QStringLiteral("verdictBadge"));
        QVERIFY(verdict);
        // With a font height of 14, for example, the capsule must be 14 + 6 = 20 high. A label
        // stretched by the header's layout would be taller.
        QCOMPARE(verdict->height(), verdict->fontMetrics().height() + 6);
        QCOMPARE(retry->font().weight(), QFont::Medium);
        QCOMPARE(retry->iconSize(), QSize(10, 10));
        auto *spinner = retrying.findChild<QWidget *>(QStringLiteral("retrySpinner"));
        QVERIFY(spinner && !spinner->isVisible());
        retry->click();
        // The click must have started the check before it returned. Calling an empty std::function
        // would throw, so this is settled before finish() is used.
        QVERIFY(finish);
        QCOMPARE(retry->text(), QStringLiteral("Checking…"));
        // While a check runs the button is disabled, so a second one cannot be started from it.
        QVERIFY(!retry->isEnabled());
        QVERIFY(spinner->isVisible());
        QCoreApplication::processEvents();
        shoot(retrying, QStringLiteral("provider-prerequisites-checking"));
        // Reporting the end of the check restores the button and hides the spinner at once, with
        // no turn of the event loop between.
        finish();
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        QVERIFY(retry->isEnabled());
        QVERIFY(!spinner->isVisible());
    }

    // The card takes the width it is offered, 32 in from each side, up to 560, and stays centred.
    void prerequisitesCardFollowsTheViewsWidth_data()
    {
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<int>("cardWidth");
        // The expected width is the smaller of 560 and the view's width less 64: 1000 leaves 936
        // and 640 leaves 576, both capped at 560, while 440 leaves 376.
        QTest::newRow("wide window") << 1000 << 560;
        QTest::newRow("just wider than the card") << 640 << 560;
        QTest::newRow("narrow sidebar-squeezed body") << 440 << 376;
    }
    // Lays the view out at one width from the table, then checks the card's size and place and how
    // a long path fits into it.
    void prerequisitesCardFollowsTheViewsWidth()
    {
        QFETCH(int, viewWidth);
        QFETCH(int, cardWidth);
        K8sProviderDiagnosticReport report;
        report.provider = KubernetesClusterRecord::CloudProvider::eks;
        report.providerDisplayName = QStringLiteral("Amazon EKS");
        const QString longPath = QStringLiteral("/home/ada/.local/share/toolchains/cloud/amazon/v2.15.30/dist/bin/kubectl");
        report.depChecks = {dep(QStringLiteral("aws"), true, std::nullopt, QStringLiteral("sudo apt-get install awscli")),
                            dep(QStringLiteral("kubectl"), true, longPath, std::nullopt)};
        K8sProviderDiagnosticsView view(report, QUuid::createUuid(), {});
        view.resize(viewWidth, 650);
        view.show();
        QCoreApplication::processEvents();
        QWidget *card = nullptr;
        // The card is recognised by its maximum width, so changing that limit means changing it
        // here as well as in the table.
        for (QWidget *w : view.findChildren<QWidget *>())
            if (w->maximumWidth() == 560)
                card = w;
        QVERIFY(card);
        QCOMPARE(card->width(), cardWidth);
        // The position is mapped into the view because the card's own coordinates count from its
        // parent. Centred, it starts at 220, 40 or 32 for the three rows, and up to 8 pixels
        // either way are accepted.
        const int left = card->mapTo(&view, QPoint(0, 0)).x();
        QVERIFY2(std::abs(left - (viewWidth - cardWidth) / 2) <= 8, qPrintable(QString::number(left)));
        QCOMPARE(card->mapTo(&view, QPoint(0, 0)).y(), 48);
        // A found tool's path stays on one line: whole where it fits, else cut in its middle.
        QLabel *path = nullptr;
        // The path may appear whole or shortened, so its label is found by the full text or by an
        // ellipsis.
        for (QLabel *l : view.findChildren<QLabel *>())
            if (l->text() == longPath || l->text().contains(u'…'))
                path = l;
        QVERIFY(path);
        QVERIFY(path->geometry().right() < card->width());
        // At the narrow width the path cannot fit. Both its beginning and the tool's own name must
        // survive the cut, as they tell the user which copy was found.
        if (viewWidth == 440) {
            QVERIFY2(path->text().contains(u'…'), qPrintable(path->text()));
            QVERIFY(path->text().startsWith(QStringLiteral("/home/")));
            QVERIFY(path->text().endsWith(QStringLiteral("bin/kubectl")));
        } else {
            QCOMPARE(path->text(), longPath);
        }
        // The picture's name states one size, so it is saved for that row alone.
        if (viewWidth == 1000)
            test::saveShot(view, QStringLiteral("provider-prerequisites-1000x650"));
    }
};

// The class is declared in a source file, so its moc output is included below; it needs the
// complete class definition and has to stay after it.
OBRE_TEST(DiagnosticsViewsTest)
#include "DiagnosticsViewsTest.moc"
