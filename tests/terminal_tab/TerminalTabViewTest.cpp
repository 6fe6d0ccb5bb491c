/*
 * Exercises the terminal from the whole tab down to the bare session, with real child processes,
 * synthetic key, wheel and drop events, and bytes fed in by hand. Tab tests type through the
 * sender the tab registers and read the answer from the screen; view tests watch dataToChild to
 * see what would reach a child; session tests push output through receive() and follow the
 * callbacks. Child output arrives through the event loop, so such checks poll with a timeout. The
 * launch settings, preferences, logging rules and perf trace are shared by the process, so tests
 * that change them put them back, or init() does.
 */
#include "terminal/ui/TerminalTabView.h"
#include "AppTerminalServices.h"
#include "DiagnosticCapture.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "SaveShot.h"
#include "console/AppLogger.h"
#include "core/SidebarPerfTrace.h"
#include "platform/UserDefaults.h"
#include "security/AskpassSetup.h"
#include "terminal/SudoPromptDetector.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/SudoSaveOfferDialog.h"
#include "terminal/ui/TerminalAccessories.h"
#include "terminal/ui/TerminalLauncher.h"
#include "terminal/ui/TerminalSearchBarView.h"

#include <QApplication>
#include <QClipboard>
#include <QToolButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <csignal>

#include <unistd.h>

using namespace obre;

namespace {

// The range runs from the oldest line kept to the last one, over all columns, so text that has
// scrolled off the top is still found.
QString tabScreenText(const TerminalView &view)
{
    const TerminalScreen &s = view.engine().screen();
    return s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
}

// A new id for each call keeps two tabs made in one test from being taken for the same session.
Session localSession()
{
    Session session;
    session.id = QUuid::createUuid();
    session.name = "Local";
    session.type = SessionType::local;
    return session;
}

// Joins the first argument of each signal, so a comparison does not depend on how many signals the
// bytes were spread over.
QByteArray collect(QSignalSpy &spy)
{
    QByteArray all;
    for (const auto &args : spy)
        all += args.at(0).toByteArray();
    return all;
}

} // namespace

class TerminalTabViewTest : public QObject {
    Q_OBJECT
private slots:
    // Set anew before each test because childStartsWithThePanesSize() puts a script in place of
    // the shell. The fixed bash and a configuration folder in the test home keep the user's own
    // login shell out of the results.
    void init()
    {
        test::terminalLaunch().local = {.useBundledShellConfiguration = true,
                                        .configurationDirectory = test::TestHome::current().root() + "/shell",
                                        .shell = "/bin/bash"};
    }

    // With the alternative engine switched on, a new terminal shows its placeholder and runs
    // nothing; switched off again, the next terminal is the standard one.
    void alternativeEngineMountsItsPlaceholder()
    {
        TerminalPreferences &preferences = test::terminalPreferences();
        preferences.setUseAlacEngine(true);
        // The preferences object is shared, so a failed check that returns early must not leave
        // the other engine on for later tests. The explicit switch back further down is needed all
        // the same, since the second tab is made before the guard runs.
        const auto standardAgain = qScopeGuard([&] { preferences.setUseAlacEngine(false); });
        bool registered = false;
        TerminalTabView stub(localSession(), test::appTerminalServices(), {.isActive = true},
                             [&](TerminalTabView::Sender) { registered = true; });
        stub.resize(640, 320);
        stub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stub));
        QVERIFY(stub.engineStub());
        QVERIFY(stub.engineStub()->isVisible());
        QVERIFY(!stub.terminalView());
        QVERIFY(!stub.terminalSession()->isRunning());
        // There is no child to type to, so the owner is given no sender.
        QVERIFY(!registered);
        QCOMPARE(stub.grab().toImage().pixelColor(4, 4).name(), QStringLiteral("#0a0d12")); // the dark background
        stub.update({.isActive = false, .isVisible = false});
        QVERIFY(!stub.isVisible());

        preferences.setUseAlacEngine(false);
        TerminalTabView standard(localSession(), test::appTerminalServices(), {.isActive = true}, {});
        QVERIFY(!standard.engineStub());
        QVERIFY(standard.terminalView());
        QTRY_VERIFY_WITH_TIMEOUT(standard.terminalSession()->isRunning(), 10000);
    }

    // A real bash in a real pseudo-terminal through the tab: typed through the registered
    // sender, read back from the screen; the shell's working-directory reports reach the tab.
    void localBashTabRunsAndReportsItsDirectory()
    {
        // The sender, the directory list and the stack are captured by reference in the tab's
        // callbacks. Declared before the tab, they outlive it.
        TerminalTabView::Sender sender;
        QStringList directories;
        TerminalTabView::Inputs inputs;
        inputs.isActive = true;
        inputs.onPwdChange = [&](const QString &path) { directories << path; };
        std::optional<TerminalContextStack> stack;
        TerminalTabView tab(
            localSession(), test::appTerminalServices(), inputs,
            [&](TerminalTabView::Sender s) { sender = std::move(s); },
            [&](const TerminalContextStack &s) { stack = s; });
        tab.resize(800, 400);
        tab.show();
        PasswordAwareTerminalView *view = tab.terminalView();
        // The sender, the running process and the first context stack are all there as soon as the
        // tab is shown; none of these checks waits.
        QVERIFY(sender);
        QVERIFY(view->isProcessRunning());
        QVERIFY(stack && stack->transport.kind == RuntimeContextKind::localShell());

        QVector<quint64> seqs;
        tab.terminalSession()->contextDetector()->onObservation = [&](const Observation &o) { seqs << o.seq; };

        // The prompt line echoes the typed "$((6*7)) marker", so "42 marker" can be found only
        // when bash has evaluated the command and printed its result.
        sender("cd /tmp && echo $((6*7)) marker\r");
        QTRY_VERIFY_WITH_TIMEOUT(tabScreenText(*view).contains("42 marker"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(directories.contains("/tmp"), 10000);
        // Shows that the directory report also went through the context detector, not just to the
        // tab's own callback.
        QVERIFY(!seqs.isEmpty());

        // Hidden, the tab keeps reading its child.
        tab.update(
            {.isActive = false, .isVisible = false, .onPwdChange = inputs.onPwdChange, .fontSize = inputs.fontSize});
        QVERIFY(!tab.isVisible());
        sender("for i in $(seq 1 300); do echo line$i; done; echo hidden-done\r");
        // The line break before the text tells the output from the typed command, where
        // "hidden-done" follows "echo ".
        QTRY_VERIFY_WITH_TIMEOUT(tabScreenText(*view).contains("\nhidden-done"), 10000);
        // The line break after it rules out line10 and line100. With 300 lines printed, the first
        // has long scrolled off, so this also shows that nothing was dropped while the tab was
        // hidden.
        QVERIFY(tabScreenText(*view).contains("line1\n"));
    }

    // The window lays the tab out after making it; the child's terminal has the pane's width
    // from its first line on, so nothing is written at 80 columns into a narrower pane.
    void childStartsWithThePanesSize()
    {
        const QString script = test::TestHome::current().root() + "/cols.sh";
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Asks for the width in two ways, through tput and through the terminal driver with stty.
        // The exec'd sleep keeps the child alive, so the screen is read while the terminal is
        // still in use.
        file.write("#!/bin/sh\necho \"cols=$(tput cols) size=$(stty size)\"\nexec sleep 60\n");
        file.close();
        // The script is started in place of the shell, so its owner needs the execute bit.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        test::terminalLaunch().local.shell = script;

        // The pane comes on screen a while after the tab was made and added to it.
        QWidget pane;
        auto *layout = new QVBoxLayout(&pane);
        // Without margins the tab gets the pane's full width.
        layout->setContentsMargins(0, 0, 0, 0);
        pane.resize(420, 300);
        // Made without a parent: adding it to the layout gives it to the pane, which then deletes
        // it.
        auto *tab = new TerminalTabView(localSession(), test::appTerminalServices(), {.isActive = true}, {});
        layout->addWidget(tab);
        // Gives a child started too early the time to print a wrong size before the pane gets its
        // real one.
        QTest::qWait(300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        PasswordAwareTerminalView *view = tab->terminalView();
        QTRY_VERIFY_WITH_TIMEOUT(tabScreenText(*view).contains("size="), 10000);
        // At 80 columns or more the default size could pass for the pane's, and the next check
        // would prove nothing.
        QVERIFY(view->columns() < 80);
        // stty prints rows before columns, so a pane of 50 columns and 18 rows must read "cols=50
        // size=18 50". The column count fills both places marked %1.
        const QString expected = QStringLiteral("cols=%1 size=%2 %1").arg(view->columns()).arg(view->rows());
        QVERIFY2(tabScreenText(*view).contains(expected), qPrintable(tabScreenText(*view).trimmed()));
    }

    // A sudo prompt with nothing stored offers to save the password over the tab's own
    // window, not over whichever window happens to be active.
    void sudoSaveOfferShowsOverTheTabsWindow()
    {
        Session session;
        session.id = QUuid::createUuid();
        session.name = "db";
        session.type = SessionType::ssh;
        session.host = "127.0.0.1";
        session.port = 1; // nothing listens: the child never gets far
        // The name is made unique with the first eight hex digits of the session's id, so no
        // password stored for another test can match and take the offer's place.
        session.username = "ops-" + session.id.toString(QUuid::Id128).left(8);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *tab = new TerminalTabView(session, test::appTerminalServices(), {}, {});
        layout->addWidget(tab);
        window.resize(700, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget other;
        other.resize(300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // Makes the wrong window the active one, so an offer placed by the active window would
        // show up there.
        QApplication::setActiveWindow(&other);

        // Handed in as if the child had printed it, so no sudo and no connection is needed.
        tab->terminalSession()->receive(QString("[sudo] password for " + session.username + ": ").toUtf8());
        SudoSaveOfferDialog *offer = nullptr;
        QTRY_VERIFY((offer = window.findChild<SudoSaveOfferDialog *>()) != nullptr);
        QCOMPARE(other.findChild<SudoSaveOfferDialog *>(), nullptr);
        // Window modality blocks the tab's window and leaves the other one usable.
        QCOMPARE(offer->windowModality(), Qt::WindowModal);
        QCOMPARE(offer->focusWidget(), offer->passwordField());
        test::saveShot(*offer, QStringLiteral("sudo-save-offer-over-tab"));
        offer->reject();
    }

    // A tab given a program runs it in place of the login shell, its arguments whole (a
    // shell's metacharacters stay text), and hears its exit code.
    void programRunsInPlaceOfTheShell()
    {
        // Two layers: the outer optional says whether the callback has come, the inner one is the
        // exit code, which may be missing.
        std::optional<std::optional<int>> ended;
        TerminalTabView::Inputs inputs;
        inputs.isActive = true;
        inputs.program = TerminalProgram{};
        // For sh -c the word after the script becomes $0 and the next one $1. So "sh" is the name,
        // and "a b; echo injected" has to arrive as one argument.
        inputs.program->command = terminalProgramCommand(
            "/bin/sh", {"-c", "printf 'arg=[%s] term=%s\\n' \"$1\" \"$TERM\"; exit 3", "sh", "a b; echo injected"});
        inputs.program->onExit = [&ended](std::optional<int> exitCode) { ended = exitCode; };
        auto *tab = new TerminalTabView(localSession(), test::appTerminalServices(), inputs, {});
        tab->show();
        PasswordAwareTerminalView *view = tab->terminalView();
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 10000);
        QCOMPARE(*ended, std::optional<int>(3));
        // Polled although the exit code is already known, since the last output may reach the
        // screen after it.
        QTRY_VERIFY_WITH_TIMEOUT(tabScreenText(*view).contains("arg=[a b; echo injected] term=xterm-256color"),
                                 10000);
        // Had a shell split the argument at the semicolon, the second command would have printed
        // its word on a line of its own.
        QVERIFY(!tabScreenText(*view).contains("\ninjected"));
        delete tab;
    }

    // A reconnected program tab runs its program again only when its owner admits it.
    void rerunAsksItsOwnerFirst_data()
    {
        QTest::addColumn<bool>("admitted");
        QTest::newRow("admitted") << true;
        QTest::newRow("refused") << false;
    }
    void rerunAsksItsOwnerFirst()
    {
        QFETCH(bool, admitted);
        int asked = 0;
        TerminalTabView::Inputs inputs;
        inputs.program = TerminalProgram{};
        inputs.program->command = terminalProgramCommand("/bin/sh", {"-c", "echo ran-again; exec sleep 60"});
        inputs.program->rerun = true;
        // Answers without suspending, so the owner's decision is there as soon as the task has
        // been started.
        inputs.program->admitRerun = [&asked, admitted]() -> QCoro::Task<bool> {
            ++asked;
            co_return admitted;
        };
        auto *tab = new TerminalTabView(localSession(), test::appTerminalServices(), inputs, {});
        tab->show();
        PasswordAwareTerminalView *view = tab->terminalView();
        // One question, asked by the time the tab is shown, whichever answer follows.
        QCOMPARE(asked, 1);
        if (admitted) {
            QTRY_VERIFY_WITH_TIMEOUT(tabScreenText(*view).contains("ran-again"), 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(tabScreenText(*view).contains("Not run again"), 10000);
            // A refusal has a launch state of its own, next to the notice on the screen.
            QCOMPARE(tab->terminalSession()->launch(), TerminalSession::Launch::refused);
            QVERIFY(!tabScreenText(*view).contains("ran-again"));
        }
        delete tab;
    }

    // Follows two processes: the shell itself and a sleep that it put in the background. Both have
    // to be gone after the tab is deleted, and the sender, which the test still holds, must do
    // nothing from then on.
    void closingTheTabEndsTheChildProcessGroup()
    {
        TerminalTabView::Sender sender;
        auto *tab = new TerminalTabView(localSession(), test::appTerminalServices(), {},
                                        [&](TerminalTabView::Sender s) { sender = std::move(s); });
        tab->show();
        PasswordAwareTerminalView *view = tab->terminalView();
        const pid_t shell = view->processId();
        QVERIFY(shell > 0);
        sender("sleep 300 & echo bg=$!\r");
        QTRY_VERIFY_WITH_TIMEOUT(tabScreenText(*view).contains("bg="), 10000);
        // The echoed command already contains "bg=", followed by "$!". Asking for a line start and
        // digits waits for the line the shell prints with the real process id.
        const QRegularExpression printed("\nbg=(\\d+)");
        QTRY_VERIFY_WITH_TIMEOUT(printed.match(tabScreenText(*view)).hasMatch(), 10000);
        const pid_t background = printed.match(tabScreenText(*view)).captured(1).toInt();
        QVERIFY(background > 0);
        delete tab;
        sender("echo too late\r"); // the closed tab's sender does nothing
        // Signal 0 delivers nothing and just asks whether the process exists. An ended process
        // that nobody has collected still counts as existing, so this also waits for it to be
        // reaped.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(shell, 0) != 0 && ::kill(background, 0) != 0, 120000);
    }

    void plainControlKeysReachTheChild()
    {
        PasswordAwareTerminalView view;
        QSignalSpy toChild(&view, &TerminalView::dataToChild);
        view.show();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_K, Qt::ControlModifier);
        // Control with a letter gives its place in the alphabet: C is 3, F is 6 and K is 11, or
        // 0x0b. Ctrl+F therefore goes to the child and opens no find bar; that and clearing need
        // Shift as well.
        QCOMPARE(collect(toChild), QByteArray("\x03\x06\x0b"));
        QVERIFY(!view.searchBarView());
    }

    void ctrlShiftKClearsScreenAndScrollbackWithoutTellingTheChild()
    {
        PasswordAwareTerminalView view;
        // Twenty lines do not fit into five rows, so there is scrollback to lose; the check before
        // the key press confirms it.
        view.resize(view.sizeForGrid(40, 5));
        view.show();
        QSignalSpy toChild(&view, &TerminalView::dataToChild);
        for (int i = 0; i < 20; ++i)
            view.feed(QByteArrayView(QByteArray("line ") + QByteArray::number(i) + "\r\n"));
        QVERIFY(view.engine().screen().scrollback().count() > 0);
        QTest::keyClick(&view, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view.engine().screen().scrollback().count(), 0);
        QVERIFY(!tabScreenText(view).contains("line"));
        // Clearing is done in the view's own screen. Nothing, such as a form feed, is sent for the
        // shell to act on.
        QCOMPARE(toChild.count(), 0);
    }

    void droppedFilesAreTypedQuoted()
    {
        PasswordAwareTerminalView view;
        view.show();
        QSignalSpy toChild(&view, &TerminalView::dataToChild);
        QMimeData mime;
        // One entry for each rule: a space needs quotes, an apostrophe is closed, escaped and
        // reopened as '\'', the web address is left out, and the control characters vanish so that
        // the last name becomes cd. The literal is split before its "d" because the hex escape
        // would otherwise take that letter as another digit.
        mime.setUrls({QUrl::fromLocalFile("/tmp/a b"), QUrl::fromLocalFile("/tmp/it's"), QUrl("https://example.com/x"),
                      QUrl::fromLocalFile("/tmp/c\x03\x1a"
                                          "d")});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        // The drag has to be accepted on entering; in a real drag the widget would otherwise not
        // be offered the drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &drop);
        QVERIFY(drop.isAccepted());
        // A control character in a name would be a signal or a line edit at the prompt.
        QCOMPARE(collect(toChild), QByteArray("'/tmp/a b' '/tmp/it'\\''s' '/tmp/cd'"));

        QMimeData noFiles;
        // A path given as plain text is not a file being dropped, so the drag is refused on
        // entering and nothing is typed.
        noFiles.setText("/etc/passwd");
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &noFiles, Qt::LeftButton, Qt::NoModifier);
        toChild.clear();
        QApplication::sendEvent(view.viewport(), &refused);
        QVERIFY(!refused.isAccepted());
        QCOMPARE(toChild.count(), 0);
    }

    // The prompt handler is given only the end of a large chunk, but all of what the sudo
    // prompt detector keeps: here a password change announced nearly its whole window before
    // the prompt, after three-byte characters that make the window long in bytes.
    void promptHandlingSeesTheDetectorsWholeWindow()
    {
        TerminalSession terminal;
        QString seen;
        SudoPromptKind kind = SudoPromptKind::none;
        SudoPromptDetector detector;
        terminal.setPromptHandler([&](const QString &text) {
            seen = text;
            kind = detector.detect(text);
        });
        // The 3900 euro signs take 11,700 bytes in UTF-8, so a tail measured in bytes by the
        // detector's character count would lose the announcement before them. The 20,000 x's in
        // front are what may be cut away.
        const QByteArray chunk = QByteArray(20000, 'x') + "\r\nChanging password for ops.\r\n"
            + QString(3900, QChar(0x20ac)).toUtf8() + "\r\nPassword: ";
        terminal.receive(QByteArrayView(chunk));
        QCOMPARE(kind, SudoPromptKind::passwdChange);
        // The chunk is a little under 32,000 bytes, so fewer than half as many characters shows
        // that its start was left out.
        QVERIFY(seen.size() < chunk.size() / 2);
        QVERIFY(seen.endsWith("Password: "));
    }

    // Coloured output cut anywhere: a working-directory report split at any byte, after
    // chunks that end inside colour sequences, is reported once; the prompt handler is given
    // only the end of each large chunk, on the path that reads the whole chunk for the report too.
    void workingDirectoryReportsSurviveEveryCut()
    {
        TerminalSession terminal;
        QStringList paths;
        terminal.setOnPwdChange([&](const QString &p) { paths << p; });
        qsizetype longest = 0;
        terminal.setPromptHandler([&](const QString &text) { longest = std::max(longest, text.size()); });
        QByteArray colour;
        // Each line is 31 bytes long, so the loop stops at 1291 lines, 40,021 bytes.
        while (colour.size() < 40000)
            colour += "\x1b[32mINFO\x1b[0m request handled\r\n";
        const QByteArray report = "\x1b]7;file://web1/srv/app\x07";
        const QByteArray stream = colour + "\x1b[1m" + report + "\x1b[0m$ ";
        // The first chunk ends 12 bytes before the end of the coloured text, then one byte later
        // each time, through the bold sequence, the whole report and the prompt after it. The
        // second chunk is the rest, so between them the two carry the stream once.
        for (qsizetype cut = colour.size() - 12; cut < stream.size(); ++cut) {
            paths.clear();
            terminal.receive(QByteArrayView(stream).first(cut));
            terminal.receive(QByteArrayView(stream).sliced(cut));
            // The report is delivered in a later turn of the event loop, so it has to run before
            // the list is compared.
            QCoreApplication::processEvents();
            // Comparing with a list of one catches a lost report as well as a doubled one. The
            // directory is the same in each round, so a repeated path must be reported again.
            QVERIFY2(paths == QStringList{"/srv/app"}, qPrintable(QString::number(cut)));
        }
        // Up to three times the window is allowed, the most bytes that many characters take when
        // each needs three.
        QVERIFY(longest > 0 && longest <= 3 * SudoPromptDetector::window);
    }

    void outputHooksRunInOrderAndOsc7OnlyWhenAsked()
    {
        TerminalSession terminal;
        terminal.setContextDetector(std::make_unique<TerminalContextDetector>(QUuid::createUuid()));
        QList<Observation> observations;
        terminal.contextDetector()->onObservation = [&](const Observation &o) { observations << o; };
        QByteArray tapped;
        terminal.setOnPtyBytesObserved([&](QByteArrayView bytes) { tapped += bytes.toByteArray(); });

        // Without a working-directory callback no OSC 7 observation is made.
        terminal.receive(QByteArrayView("\x1b]7;file://web1/var/log\x07"));
        QCoreApplication::processEvents();
        QVERIFY(observations.isEmpty());

        QStringList paths;
        terminal.setOnPwdChange([&](const QString &p) { paths << p; });
        // One chunk switches to the alternate screen and starts a report that the next chunk ends,
        // so the unfinished report has to be kept between calls.
        terminal.receive(QByteArrayView("\x1b[?1049h\x1b]7;file://web1/var/"));
        QVERIFY(terminal.isAlternateScreen());
        terminal.receive(QByteArrayView("log\x07"));
        QVERIFY(paths.isEmpty()); // delivered in a later turn
        QCoreApplication::processEvents();
        QCOMPARE(paths, QStringList{"/var/log"});
        QCOMPARE(observations.size(), 1);
        // The number is 0: the report made before the callback was set used up none.
        QCOMPARE(observations[0], Observation::osc7(0, QString("web1"), "/var/log"));

        // A chunk that is not valid UTF-8 on its own is shown and tapped but not read as text;
        // its switch back from the alternate screen (plain ASCII) still counts.
        terminal.receive(QByteArrayView("\xe2\x82"));
        // The bytes e2 82 ac are one euro sign, cut between two chunks. The tap must see them
        // unchanged although neither chunk can be decoded by itself.
        terminal.receive(QByteArrayView("\xac\x1b[?1049l"));
        QVERIFY(!terminal.isAlternateScreen());
        QVERIFY(tapped.endsWith("\xe2\x82\xac\x1b[?1049l"));

        // The exit: the observation, then the runbook's callback.
        std::optional<std::optional<qint32>> exited;
        terminal.setOnPtyExitObserved([&](std::optional<qint32> code) {
            // If the exit observation has not come first, this comparison returns from the lambda
            // before the code is stored, and the check of exited below fails too.
            QCOMPARE(observations.last().kind, Observation::Kind::ptyExit);
            exited = code;
        });
        QSignalSpy finished(&terminal, &TerminalSession::processFinished);
        QVERIFY(terminal.start("/bin/sh", {"-c", "exit 3"}, QProcessEnvironment()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        QVERIFY(exited && *exited == 3);
        // The exit is the second observation after the directory report, hence number 1; its code
        // matches the one given to the callback.
        QCOMPARE(observations.last(), Observation::ptyExit(1, 3));
    }

    // A Vault login's password materials go when the child ends, whoever else listens, and
    // when the terminal goes before its child; the removal is told under the terminal's own
    // tag, not the label they were made with.
    void vaultMaterialsGoWithTheChildOrTheTerminal()
    {
        // Runs the event loop first so that pending log entries are in, then counts the lines with
        // exactly this text. The tag in it differs from "ssh[web1]", the label the materials are
        // made with, so a removal told under that label is not counted.
        const auto removedLines = [] {
            QCoreApplication::processEvents();
            qsizetype count = 0;
            for (const auto &message : AppLogger::shared().logs())
                count += message.text == QStringLiteral("[ssh-vault] askpass materials removed.");
            return count;
        };
        // The log is shared and may hold such lines from elsewhere, so the checks compare with
        // this starting count.
        const qsizetype before = removedLines();
        QString folder;
        {
            TerminalSession terminal;
            const AskpassSetup materials = AskpassSetup::make(QStringLiteral("s3cret"), QStringLiteral("ssh[web1]"));
            QVERIFY(materials.tempDirURL && QFileInfo::exists(*materials.tempDirURL));
            folder = *materials.tempDirURL;
            // Removes the folder even when a check returns early. It uses a label of its own, so
            // it adds nothing to the lines counted, and the next block can expect exactly one
            // more.
            const auto cleanup = qScopeGuard([&] { materials.cleanup(QStringLiteral("test")); });
            terminal.setVaultAskpass(materials);
            // A listener from outside the session, to show that it does not get in the way of the
            // removal.
            QSignalSpy finished(&terminal, &TerminalSession::processFinished);
            QVERIFY(terminal.start("/bin/sh", {"-c", "exit 0"}, QProcessEnvironment()));
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
            QVERIFY(!QFileInfo::exists(folder));
            QCOMPARE(removedLines(), before + 1);
        }
        {
            const AskpassSetup materials = AskpassSetup::make(QStringLiteral("s3cret"), QStringLiteral("ssh[web1]"));
            QVERIFY(materials.tempDirURL);
            folder = *materials.tempDirURL;
            const auto cleanup = qScopeGuard([&] { materials.cleanup(QStringLiteral("test")); });
            // Held by pointer so that it can be destroyed while its child is still sleeping.
            auto terminal = std::make_unique<TerminalSession>();
            terminal->setVaultAskpass(materials);
            QVERIFY(terminal->start("/bin/sh", {"-c", "sleep 30"}, QProcessEnvironment()));
            terminal.reset();
            // Checked straight after the reset with no waiting: the folder has to be gone when the
            // destructor returns.
            QVERIFY(!QFileInfo::exists(folder));
            QCOMPARE(removedLines(), before + 2);
        }
        {
            // The runbook's exit callback comes last: the materials are gone when it runs.
            TerminalSession terminal;
            const AskpassSetup materials = AskpassSetup::make(QStringLiteral("s3cret"), QStringLiteral("ssh[web1]"));
            QVERIFY(materials.tempDirURL);
            folder = *materials.tempDirURL;
            const auto cleanup = qScopeGuard([&] { materials.cleanup(QStringLiteral("test")); });
            terminal.setVaultAskpass(materials);
            // Stays empty until the callback runs, so the wait below ends on the callback and not
            // on a default value.
            std::optional<bool> leftWhenTold;
            terminal.setOnPtyExitObserved([&](std::optional<qint32>) { leftWhenTold = QFileInfo::exists(folder); });
            QVERIFY(terminal.start("/bin/sh", {"-c", "exit 0"}, QProcessEnvironment()));
            QTRY_VERIFY_WITH_TIMEOUT(leftWhenTold.has_value(), 5000);
            QCOMPARE(*leftWhenTold, false);
        }
    }

    void findBarSearchesAndClosesBackToTheTerminal()
    {
        PasswordAwareTerminalView view;
        view.resize(view.sizeForGrid(60, 10));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Six lines fit into ten rows, so nothing scrolls and the matches stand on rows 1, 3 and 5
        // counted from the top.
        view.feed(QByteArrayView("alpha\r\nneedle one\r\nbeta\r\nneedle two\r\ngamma\r\nneedle three\r\n"));
        QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        TerminalSearchBarView *bar = view.searchBarView();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->geometry(), QRect(0, 0, view.width(), TerminalSearchBarView::barHeight));
        // Polled, since the field may get the focus in a later turn of the event loop.
        QTRY_VERIFY(bar->searchField()->hasFocus());
        QCOMPARE(bar->searchField()->placeholderText(), QString("Find in terminal\u2026"));
        QCOMPARE(bar->searchField()->font().pixelSize(), 13);
        QStringList buttons;
        for (QToolButton *b : bar->findChildren<QToolButton *>()) {
            buttons << b->text();
            QCOMPARE(b->width(), 22);
            // The close cross is set smaller and in normal weight; the two arrows are larger and
            // light.
            QCOMPARE(b->font().pixelSize(), b->text() == "\u2715" ? 13 : 18);
            QCOMPARE(b->font().weight(), b->text() == "\u2715" ? QFont::Normal : QFont::Light);
        }
        // findChildren() gives no promise about the order on screen, so the texts are sorted by
        // code point before they are compared.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"\u2039", "\u203A", "\u2715"}));
        QTest::keyClicks(bar->searchField(), "needle");
        // No Return has been pressed yet: typing alone finds and selects a match.
        QVERIFY(view.hasSelection());
        QCOMPARE(view.selectedText(), QString("needle"));
        // Three matches, so the match before the current one and the one after it differ.
        const qint64 top = view.engine().screen().screenTopId();
        const QList<qint64> matches{top + 1, top + 3, top + 5};
        // Which match comes first is left open. The steps after it are counted from wherever the
        // search began.
        const qsizetype current = matches.indexOf(view.selection()->start.line);
        QVERIFY(current >= 0);
        QTest::keyClick(bar->searchField(), Qt::Key_Return, Qt::ShiftModifier);
        // Adding 2 and taking the remainder by 3 is one step back with wrap-around: from index 0
        // it gives 2, the last match.
        QCOMPARE(view.selection()->start.line, matches[(current + 2) % 3]);
        QTest::keyClick(bar->searchField(), Qt::Key_Return);
        QCOMPARE(view.selection()->start.line, matches[current]);
        QTest::keyClick(bar->searchField(), Qt::Key_Return);
        QCOMPARE(view.selection()->start.line, matches[(current + 1) % 3]);
        QVERIFY(bar->matchLabel()->text().isEmpty());

        // The zoom keys are the terminal's own: typed in the find field they change nothing.
        const double size = view.fontPointSize();
        for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Underscore, Qt::Key_ParenRight})
            QTest::keyClick(bar->searchField(), key, Qt::ControlModifier | Qt::ShiftModifier);
        // The size is unchanged and the field keeps the focus, so the keys have neither zoomed the
        // terminal nor moved the operator out of the search.
        QCOMPARE(view.fontPointSize(), size);
        QVERIFY(bar->searchField()->hasFocus());
        // So is the clear key: the screen stays and nothing reaches the child.
        QSignalSpy toChild(&view, &TerminalView::dataToChild);
        QTest::keyClick(bar->searchField(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(tabScreenText(view).contains("needle three"));
        QCOMPARE(toChild.count(), 0);
        QVERIFY(bar->searchField()->hasFocus());
        // Keys the field has no use for stay the field's: an arrow recalls no shell history, a
        // paste runs nothing in the child.
        QGuiApplication::clipboard()->setText(QStringLiteral("echo pasted\r"));
        using Press = std::pair<Qt::Key, Qt::KeyboardModifiers>;
        // The clipboard text ends in a carriage return, so if the paste went to the child a shell
        // would run it at once. The field does not take it either and still reads "needle".
        for (const Press &press : {Press{Qt::Key_Up, Qt::NoModifier}, Press{Qt::Key_Down, Qt::NoModifier},
                                   Press{Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier}})
            QTest::keyClick(bar->searchField(), press.first, press.second);
        QCOMPARE(toChild.count(), 0);
        QCOMPARE(bar->searchField()->text(), QStringLiteral("needle"));

        // Resized, the view lays out its scroll bar again: the bar stays over it, right end
        // and close button included.
        view.resize(1000, 650);
        QTRY_COMPARE(bar->geometry(), QRect(0, 0, 1000, TerminalSearchBarView::barHeight));
        // Two points in a view 1000 wide: 998 at the right edge, and 988, a little further in,
        // over the close button.
        for (const int x : {view.width() - 2, view.width() - 8 - 4}) {
            // childAt() gives the topmost visible child at a point, so a scroll bar raised above
            // the find bar would be hit instead.
            QWidget *hit = view.childAt(x, TerminalSearchBarView::barHeight / 2);
            QVERIFY2(hit && (hit == bar || bar->isAncestorOf(hit)),
                     qPrintable(QStringLiteral("x=%1 hits %2")
                                    .arg(x)
                                    .arg(hit ? hit->metaObject()->className() : "nothing")));
        }
        test::saveShot(view, QStringLiteral("terminal-find-bar"));

        QTest::keyClick(bar->searchField(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(bar->searchField()->text().isEmpty());
        QTRY_VERIFY(view.hasFocus());

        // A second Ctrl+Shift+G reuses the bar.
        QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        // The same object, not merely another bar that looks alike, so repeated searches do not
        // pile up widgets.
        QCOMPARE(view.searchBarView(), bar);
    }

    void contextMenuIsShortAndTrimmed()
    {
        PasswordAwareTerminalView view;
        // The menu comes back with no parent here, so the test owns it and deletes it through the
        // pointer.
        std::unique_ptr<QMenu> menu(view.makeContextMenu(nullptr));
        QStringList titles;
        for (QAction *a : menu->actions())
            titles << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(titles, QStringList({"Copy", "Paste", "-", "Select All"}));
        // The find field's own: its items work on the field.
        CleanSearchField field;
        field.setText("needle");
        std::unique_ptr<QMenu> fieldMenu(field.makeContextMenu(nullptr));
        titles.clear();
        for (QAction *a : fieldMenu->actions())
            titles << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(titles, QStringList({"Cut", "Copy", "Paste", "-", "Select All"}));
        // The last item is Select All; triggering it shows that the item acts on this field.
        fieldMenu->actions().last()->trigger();
        QCOMPARE(field.selectedText(), QString("needle"));

        QMenu added;
        added.addAction("Copy");
        added.addAction("Look Up \"word\"");
        QMenu *services = added.addMenu("Services");
        services->addAction("Anything");
        QMenu *speech = added.addMenu("Voice");
        speech->addAction("Start Speaking");
        speech->addAction("speech settings");
        TerminalMenuSanitizer::trim(&added);
        titles.clear();
        for (QAction *a : added.actions())
            titles << a->text();
        // Trimming takes "Services" away together with its submenu and also goes into the submenus
        // that stay: "Voice" keeps one of its two items.
        QCOMPARE(titles, QStringList({"Copy", "Voice"}));
        QCOMPARE(speech->actions().size(), 1);

        // Whatever a platform adds under any of these titles goes, in any letter case.
        QMenu offered;
        // Besides the bare titles, the list has variants with a quoted word, an ellipsis and
        // different capitals. fromUtf8() is needed for the ones that are not plain ASCII.
        for (const char *title :
             {"AutoFill", "Passwords…", "Credit Card", "Contact", "Look Up \"x\"", "look up", "Search With Google",
              "Search with Google", "Writing Tools", "Proofread", "Rewrite", "Translate \"x\"", "Spelling and Grammar",
              "Substitutions", "Transformations", "Speech", "Layout Orientation", "Services", "Share…"})
            offered.addAction(QString::fromUtf8(title));
        offered.addAction("Select All");
        TerminalMenuSanitizer::trim(&offered);
        titles.clear();
        for (QAction *a : offered.actions())
            titles << a->text();
        QCOMPARE(titles, QStringList({"Select All"}));
    }

    void fontZoomStepsClampAndBecomeTheDefault()
    {
        PasswordAwareTerminalView view;
        view.show();
        view.applyFontPointSize(13);
        QCOMPARE(view.fontPointSize(), 13.0);
        QTest::keyClick(&view, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view.fontPointSize(), 14.0);
        // A zoom is also written to the standard defaults under the shared key, and
        // storedTerminalFontSize() reads it back, so the size becomes the default for other
        // terminals.
        QCOMPARE(UserDefaults::standard().doubleOr(terminalFontSizeKey, 0), 14.0);
        QCOMPARE(storedTerminalFontSize(), 14.0);
        // Minus with Shift held arrives as an underscore on common layouts. Two presses take 14 to
        // 12.
        QTest::keyClick(&view, Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view.fontPointSize(), 12.0);
        // Other modifiers as well: no zoom (and the key reaches the child).
        QTest::keyClick(&view, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QCOMPARE(view.fontPointSize(), 12.0);

        // Ctrl+wheel: a notch is a point, a touchpad's pixel scroll half a point; a purely
        // horizontal scroll is swallowed.
        const QPointF at(10, 10);
        // An angle delta of 120 is one notch of an ordinary wheel in Qt's units, so 12 becomes 13.
        QWheelEvent notch(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &notch);
        QCOMPARE(view.fontPointSize(), 13.0);
        // This event has a pixel delta as well, which marks the touchpad case: the step is half a
        // point whatever the angle says, and 13 becomes 12.5.
        QWheelEvent pixels(at, view.mapToGlobal(at), QPoint(0, -3), QPoint(0, -24), Qt::NoButton, Qt::ControlModifier,
                           Qt::ScrollUpdate, false);
        QApplication::sendEvent(view.viewport(), &pixels);
        QCOMPARE(view.fontPointSize(), 12.5);
        QWheelEvent sideways(at, view.mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::ControlModifier,
                             Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &sideways);
        QCOMPARE(view.fontPointSize(), 12.5);

        // Forty steps up from 12.5 would give 52.5, and forty down from 32 would go below zero;
        // the size stops at 32 and at 9. The reset key then goes to 13, not to the size the view
        // began with.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(&view, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view.fontPointSize(), 32.0);
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view.fontPointSize(), 9.0);
        QTest::keyClick(&view, Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view.fontPointSize(), 13.0);
    }

    // With no logging switch turned on, a zoom key writes its entry and exit lines around the
    // three lines of the size it applies, each with the view, timing and grid; the key is named
    // by its own character even when the keyboard reports a control character for it.
    void zoomKeysWriteTheirTraceLines()
    {
        PasswordAwareTerminalView view;
        view.show();
        view.applyFontPointSize(13);
        // Empty rules drop those set from code before, so what follows is written with the logging
        // categories at their defaults.
        QLoggingCategory::setFilterRules(QString());
        QSignalSpy written(&view, &PasswordAwareTerminalView::zoomTraceWritten);
        // Hands out the middle part of each line written since the last call and clears the spy,
        // so each step sees its own lines. The pattern checks the frame around it: the view's tag,
        // timing and thread before, size and grid after. A line that does not fit is kept with a
        // prefix, so a comparison shows it instead of losing it.
        const auto labels = [&] {
            static const QRegularExpression shape(
                QStringLiteral("^\\[HZOOM\\] tv=[0-9a-f]{4} \u0394t=\\+ *\\d+\\.\\d\\dms main=Y tid=\\d+ (.*) "
                               "pt=\\d+\\.\\d\\d cols=\\d+ rows=\\d+ cellW=\\d+\\.\\d\\d cellH=\\d+\\.\\d\\d "
                               "frame=\\d+x\\d+ bounds=\\d+x\\d+ opt=\\d+x\\d+$"));
            QStringList found;
            for (const QList<QVariant> &signal : std::as_const(written)) {
                const QRegularExpressionMatch match = shape.match(signal.first().toString());
                found << (match.hasMatch() ? match.captured(1) : QStringLiteral("unreadable: ") + signal.first().toString());
            }
            written.clear();
            return found;
        };

        // Command's Shift turns "-" into "_", and Control then gives the unit separator as text.
        QKeyEvent out(QEvent::KeyPress, Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier,
                      QStringLiteral("\x1f"));
        QApplication::sendEvent(&view, &out);
        QCOMPARE(view.fontPointSize(), 12.0);
        const QStringList zoomedOut = labels();
        // One entry line, three from applying the size and one exit line.
        QCOMPARE(zoomedOut.size(), 5);
        QVERIFY2(zoomedOut.first().startsWith(QStringLiteral("KEY.entry char=- keyCode=")), qPrintable(zoomedOut.first()));
        QVERIFY(zoomedOut.first().endsWith(QStringLiteral(" repeat=false")));
        QCOMPARE(zoomedOut.mid(1), (QStringList{"applyFontPointSize.IN  target=12.00", "applyFontPointSize.afterFontSet",
                                                "applyFontPointSize.afterDefaultsWrite", "KEY.exit char=-"}));

        // A reset applies 13 even at 13; "=" is named as itself.
        view.applyFontPointSize(13);
        // Throws away the lines written by setting the size, so that the reset is looked at alone.
        labels();
        QKeyEvent reset(QEvent::KeyPress, Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral(")"));
        QApplication::sendEvent(&view, &reset);
        // The line after the entry. Its presence shows that a reset applies the size again even
        // when nothing changes.
        QCOMPARE(labels().mid(1, 1), QStringList{"applyFontPointSize.IN  target=13.00"});
        QKeyEvent in(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, QString());
        QApplication::sendEvent(&view, &in);
        // The second equals sign is the key itself, after the "char=" of the label. The event has
        // no text at all, so the name has to come from the key code.
        QCOMPARE(labels().last(), QString("KEY.exit char=="));

        // A wheel notch down: the step keeps its decimal.
        const QPointF at(10, 10);
        QWheelEvent notch(at, view.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &notch);
        const QStringList scrolled = labels();
        // A wheel that reports no scroll phase gives 0 for both the phase and the momentum; for
        // the touchpad events below, exactly one of the two is filled.
        QCOMPARE(scrolled.first(), QString("SCROLL.entry step=-1.0 phase=0 momentum=0"));
        QCOMPARE(scrolled.last(), QString("SCROLL.exit"));
        // A touchpad's gesture names its phase; its coasting after the fingers lift, the momentum.
        QWheelEvent swipe(at, view.mapToGlobal(at), QPoint(0, 2), QPoint(0, 16), Qt::NoButton, Qt::ControlModifier,
                          Qt::ScrollUpdate, false);
        QApplication::sendEvent(view.viewport(), &swipe);
        QCOMPARE(labels().first(), QString("SCROLL.entry step=0.5 phase=%1 momentum=0").arg(int(Qt::ScrollUpdate)));
        QWheelEvent coast(at, view.mapToGlobal(at), QPoint(0, 1), QPoint(0, 8), Qt::NoButton, Qt::ControlModifier,
                          Qt::ScrollMomentum, false);
        QApplication::sendEvent(view.viewport(), &coast);
        QCOMPARE(labels().first(), QString("SCROLL.entry step=0.5 phase=0 momentum=%1").arg(int(Qt::ScrollMomentum)));

        // A frame change writes its pair of lines, the grid before and after.
        QStringList frames;
        {
            // The capture collects tagged log lines while its block lasts. Both are expected right
            // after resize(), with no event loop in between.
            test::TaggedLineCapture capture(u"HZOOM", frames);
            const int columnsBefore = view.columns();
            view.resize(view.width() + 200, view.height());
            QCOMPARE(frames.size(), 2);
            QVERIFY2(frames.first().contains(QStringLiteral(" setFrameSize.IN  old=")), qPrintable(frames.first()));
            // Only the width changes, so the row count is the same on both sides of its arrow
            // while the columns grow.
            QVERIFY2(frames.last().endsWith(QStringLiteral("setFrameSize.OUT cols=%1→%2 rows=%3→%3")
                                                .arg(columnsBefore)
                                                .arg(view.columns())
                                                .arg(view.rows())),
                     qPrintable(frames.last()));
            QVERIFY(view.columns() > columnsBefore);
        }

        // While the sidebar trace records, each frame change counts once.
        SidebarPerfTrace &perf = SidebarPerfTrace::shared();
        perf.setLogEnabled(false);
        // Counting starts here. One change of width and one of height follow, two frame changes in
        // all.
        perf.sidebarPerfBegin(QStringLiteral("zoom test"));
        view.resize(view.width() - 100, view.height());
        view.resize(view.width(), view.height() - 50);
        QCOMPARE(perf.counters().tvResize.count, 2);
        perf.sidebarPerfEnd();
        // The trace object is shared, so its log is switched on again for whoever uses it next.
        perf.setLogEnabled(true);
    }

    void tabFollowsTheFontSettingAndFocusesOnce()
    {
        QWidget window;
        auto *other = new QLineEdit(&window);
        // On the stack with the window as parent and declared after it, so the tab is destroyed
        // first and the window does not delete it a second time.
        TerminalTabView tab(localSession(), test::appTerminalServices(), {.isActive = false, .fontSize = 13}, {}, {},
                            &window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        // A tab that is neither active nor visible still takes on a new font size.
        tab.update({.isActive = false, .isVisible = false, .fontSize = 16});
        QCOMPARE(tab.terminalView()->fontPointSize(), 16.0);

        tab.update({.isActive = true, .isLocked = true, .isVisible = true, .fontSize = 16});
        // Focus may be set in a later turn, so the test waits a moment before it concludes that a
        // locked tab took none. Unlocking the same active tab then gives it the focus.
        QTest::qWait(20);
        QVERIFY(!tab.terminalView()->hasFocus());
        tab.update({.isActive = true, .isLocked = false, .isVisible = true, .fontSize = 16});
        QTRY_VERIFY(tab.terminalView()->hasFocus());

        // Focused once: further updates of the still active tab (a relayout, a resize) leave
        // the focus where the operator put it.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        tab.update({.isActive = true, .isLocked = false, .isVisible = true, .fontSize = 16});
        tab.update({.isActive = true, .isLocked = false, .isVisible = true, .fontSize = 16});
        QTest::qWait(50);
        QVERIFY(other->hasFocus());
        // Becoming active again focuses it again.
        tab.update({.isActive = false, .isVisible = true, .fontSize = 16});
        // The tab has been inactive in between, and that makes the next activation count as a new
        // one.
        tab.update({.isActive = true, .isVisible = true, .fontSize = 16});
        QTRY_VERIFY(tab.terminalView()->hasFocus());
    }

    // Asked for, every update writes its entry and exit lines, and a font that drifted from the
    // setting the pair around the font change in between, each with the figures of its moment.
    void updateWritesItsZoomTraceLines()
    {
        TerminalTabView tab(localSession(), test::appTerminalServices(), {.isActive = false, .fontSize = 13}, {}, {});
        tab.resize(640, 400);
        PasswordAwareTerminalView &view = *tab.terminalView();
        QLoggingCategory::setFilterRules(QStringLiteral("obre.terminal.zoom.info=true"));
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        // The tag is the low 16 bits of the view's address as four hex digits, padded with zeros:
        // an address ending in 5c0a gives "5c0a".
        const QString tv = QStringLiteral("%1").arg(quintptr(&view) & 0xffff, 4, 16, QLatin1Char('0'));
        // Accepts either dashes or a measured time, since the figure differs from run to run.
        const QString delta = QStringLiteral("\u0394t=(---|\\+ *\\d+\\.\\d\\dms)");
        // Anchored at both ends, so extra text around an expected line fails as well.
        const auto matches = [](const QString &line, const QString &pattern) {
            return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(line).hasMatch();
        };

        QStringList lines;
        // Taken before the update because a larger font changes the grid: the entry line has to
        // show these figures and the exit line the new ones.
        const int columnsBefore = view.columns();
        const int rowsBefore = view.rows();
        {
            test::TaggedLineCapture capture(u"HZOOM", lines);
            tab.update({.isActive = true, .isVisible = false, .fontSize = 15});
        }
        QCOMPARE(view.fontPointSize(), 15.0);
        // The entry, the pair around the font change and the exit, in that order; the checks below
        // go by index.
        QCOMPARE(lines.size(), 4);
        // The two texts go in together and fill %1 and %2; each number then takes the lowest place
        // still open, so the order of the calls decides which figure lands where. Dots and
        // brackets are escaped because this is a pattern.
        const QString in = QStringLiteral("\\[HZOOM\\] tv=%1 %2 updateNSView\\.IN  pv\\.pt=13\\.00 target=15\\.00 "
                                          "cols=%3 rows=%4 isVisible=N isActive=Y isLocked=N")
                               .arg(tv, delta)
                               .arg(columnsBefore)
                               .arg(rowsBefore);
        QVERIFY2(matches(lines.at(0), in), qPrintable(lines.at(0)));
        // The thread id is the test's own, as the update runs in the calling thread.
        QVERIFY2(matches(lines.at(1), QStringLiteral("\\[HZOOM\\] main=Y tid=%1 updateNSView: @AppStorage drift "
                                                     "detected pv\\.pt=13\\.00 target=15\\.00 \u2014 calling applyFont")
                                          .arg(gettid())),
                 qPrintable(lines.at(1)));
        QVERIFY2(matches(lines.at(2), QStringLiteral("\\[HZOOM\\] main=Y tid=%1 updateNSView: applyFont returned "
                                                     "\u2014 pv\\.pt now 15\\.00")
                                          .arg(gettid())),
                 qPrintable(lines.at(2)));
        const QString out = QStringLiteral("\\[HZOOM\\] tv=%1 %2 updateNSView\\.OUT pv\\.pt=15\\.00 cols=%3 rows=%4 "
                                           "frame=%5x%6")
                                .arg(tv, delta)
                                .arg(view.columns())
                                .arg(view.rows())
                                .arg(view.width())
                                .arg(view.height());
        QVERIFY2(matches(lines.at(3), out), qPrintable(lines.at(3)));

        // Without a drift only the entry and exit lines; locked reads as such.
        lines.clear();
        {
            test::TaggedLineCapture capture(u"HZOOM", lines);
            // The size is already 15 from the first update, so no font change comes between the
            // two lines.
            tab.update({.isActive = true, .isLocked = true, .isVisible = true, .fontSize = 15});
        }
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().endsWith(QStringLiteral("isVisible=Y isActive=Y isLocked=Y")), qPrintable(lines.first()));
        QVERIFY2(lines.last().contains(QStringLiteral(" updateNSView.OUT pv.pt=15.00 ")), qPrintable(lines.last()));
    }
};

OBRE_TEST(TerminalTabViewTest)
#include "TerminalTabViewTest.moc"
