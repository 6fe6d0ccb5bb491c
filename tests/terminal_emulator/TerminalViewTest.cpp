#include "platform/terminal/ui/TerminalView.h"
#include "TestRegistry.h"
#include "platform/terminal/ui/TerminalGlyphCache.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

using namespace obre;

namespace {

// Counts paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Records the regions a widget paints.
class PaintRecorder : public QObject {
public:
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

// Records what the session hands to the child and what the child's output looked like before
// the emulator saw it.
class RecordingSession : public PtySession {
public:
    QByteArray sent;
    QByteArray received;
    QString screenWhenReceived;

protected:
    void dataReceived(QByteArrayView bytes) override
    {
        received += bytes.toByteArray();
        screenWhenReceived = engine().screen().lineText(engine().screen().screenTopId());
        PtySession::dataReceived(bytes);
    }
    void sendData(QByteArrayView bytes) override
    {
        sent += bytes.toByteArray();
        PtySession::sendData(bytes);
    }
};

// A view of a recording session of its own.
class RecordingView : public TerminalView {
public:
    RecordingView()
        : RecordingView(new RecordingSession)
    {
    }

    QByteArray &sent;
    QByteArray &received;
    QString &screenWhenReceived;

private:
    explicit RecordingView(RecordingSession *session)
        : TerminalView(session, nullptr)
        , sent(session->sent)
        , received(session->received)
        , screenWhenReceived(session->screenWhenReceived)
    {
    }
};

QPoint cellCentre(const TerminalView &view, int col, int row)
{
    return QPoint(int((col + 0.5) * view.cellSize().width()), int((row + 0.5) * view.cellSize().height()));
}

} // namespace

class TerminalViewTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RecordingView> makeView(int columns = 40, int rows = 10)
    {
        auto view = std::make_unique<RecordingView>();
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(14);
        view->setTerminalFont(font);
        view->resize(view->sizeForGrid(columns, rows));
        view->show();
        view->setFocus();
        QCoreApplication::processEvents();
        return view;
    }

private slots:
    void widgetSizeDecidesTheGrid()
    {
        auto view = makeView(40, 10);
        QCOMPARE(view->columns(), 40);
        QCOMPARE(view->rows(), 10);
        QSignalSpy size(view.get(), &TerminalView::sizeChanged);
        view->resize(view->sizeForGrid(100, 30));
        QCoreApplication::processEvents();
        QCOMPARE(size.count(), 1);
        QCOMPARE(size.first().at(0).toInt(), 100);
        QCOMPARE(size.first().at(1).toInt(), 30);
        QCOMPARE(view->engine().columns(), 100);
        // A bigger font means fewer cells in the same widget.
        QFont big = view->terminalFont();
        big.setPixelSize(28);
        view->setTerminalFont(big);
        QVERIFY(view->columns() < 100);
        QCOMPARE(size.count(), 2);
        QCOMPARE(view->gridSize().width(), view->columns() * view->cellSize().width());
    }

    void manyChunksArePaintedOncePerFrame()
    {
        auto view = makeView();
        PaintCounter counter;
        view->viewport()->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        int chunks = 0;
        while (clock.elapsed() < 300) {
            view->receive("line " + QByteArray::number(chunks++) + "\r\n");
            QCoreApplication::processEvents();
        }
        QTest::qWait(50);
        QVERIFY2(chunks > 100, qPrintable(QString::number(chunks)));
        // At 16 ms a frame, 350 ms allow about 22 frames; never one per chunk.
        QVERIFY2(counter.paints <= 30, qPrintable(QString::number(counter.paints)));
        QVERIFY(counter.paints >= 1);
        QCOMPARE(view->engine().screen().lineText(view->engine().screen().lastLineId() - 1),
                 "line " + QString::number(chunks - 1));
    }

    // Right after a frame, output is paced as a flood would be; the answer to a keystroke is
    // not: it is painted without waiting for any timer.
    void theEchoOfAKeyIsPaintedInTheNextFrame()
    {
        auto view = makeView();
        PaintCounter counter;
        view->viewport()->installEventFilter(&counter);
        // Output paced as a stream, each frame taken the moment it is painted.
        QDeadlineTimer deadline(20000);
        for (int i = 0; i < 3; ++i) {
            const int before = counter.paints;
            view->receive("line\r\n");
            while (counter.paints == before && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QVERIFY(!deadline.hasExpired());
        view->sent.clear();
        const int beforeKey = counter.paints;
        QTest::keyClick(view.get(), Qt::Key_A);
        QCOMPARE(view->sent, QByteArray("a"));
        // The key itself paints nothing while the cursor shows; the echo comes back from the child.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(counter.paints, beforeKey);
        const int before = counter.paints;
        view->receive("a");
        // Only what is already due runs: no time passes between these turns.
        for (int i = 0; i < 10 && counter.paints == before; ++i)
            QCoreApplication::processEvents();
        QVERIFY(counter.paints > before);
        const TerminalScreen &screen = view->engine().screen();
        QCOMPARE(screen.lineText(screen.screenTopId() + view->engine().cursor().row), "a");
    }

    // At a quiet prompt the echo is painted as it arrives, before the event loop turns again;
    // right behind a frame of streaming output it waits for the next turn.
    void theEchoAtAQuietPromptIsPaintedAsItArrives()
    {
        auto view = makeView();
        view->setCursorStyle(TerminalView::CursorStyle::SteadyBlock);
        PaintCounter counter;
        view->viewport()->installEventFilter(&counter);
        view->receive("$ ");
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 20000);
        QTest::qWait(200); // the prompt's frame is past: no output streams
        for (const bool quiet : {true, false}) {
            QTest::keyClick(view.get(), Qt::Key_A);
            if (!quiet) {
                view->receive("x\b");
                QCoreApplication::processEvents();
            }
            const int before = counter.paints;
            view->receive("a");
            QCOMPARE(counter.paints > before, quiet);
            QTRY_VERIFY_WITH_TIMEOUT(counter.paints > before, 20000);
        }
    }

    // An echo or a prompt repaints the rows it changed, so the window system gets those alone.
    void outputAfterAKeyRepaintsOnlyTheRowsItChanged()
    {
        auto view = makeView(40, 10);
        view->setCursorStyle(TerminalView::CursorStyle::SteadyBlock);
        PaintRecorder recorder;
        view->viewport()->installEventFilter(&recorder);
        view->receive("$");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.regions.isEmpty(), 20000);
        // The prompt's own frame, paced as the start of a stream, goes with the first echo.
        recorder.regions.clear();
        QTest::keyClick(view.get(), Qt::Key_Space);
        view->receive(" ");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.regions.isEmpty(), 20000);
        const int rowHeight = view->cellSize().height();
        const QRect row0(0, 0, view->viewport()->width(), rowHeight);
        struct Step {
            QByteArray output;
            QRegion rows; // in rows of the grid, painted whole
        };
        const QList<Step> steps = {
            {"a", QRegion(0, 0, 1, 1)},
            {"\b\x1b[K", QRegion(0, 0, 1, 1)},
            {"\r\nnext\r\n$ ", QRegion(0, 0, 1, 3)}, // the old prompt loses its cursor
            {"\x1b[6;3Hx", QRegion(0, 2, 1, 1) + QRegion(0, 5, 1, 1)},
        };
        for (const Step &step : steps) {
            recorder.regions.clear();
            QTest::keyClick(view.get(), Qt::Key_A);
            view->receive(step.output);
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.regions.isEmpty(), 20000);
            QRegion expected;
            for (const QRect &rows : step.rows)
                expected += QRect(0, rows.top() * rowHeight, row0.width(), rows.height() * rowHeight);
            QCOMPARE(recorder.regions.first(), expected);
        }
        QCOMPARE(recorder.regions.size(), 1);
    }

    // The focus changes how the cursor is drawn and nothing else: its row is repainted, the rest
    // of the view and its scroll bar are not (the first key after the focus would wait for them).
    void aFocusChangeRepaintsTheCursorsRowAlone()
    {
        auto view = makeView(40, 10);
        view->setCursorStyle(TerminalView::CursorStyle::SteadyBlock);
        view->receive("\r\n$ ");
        QTest::qWait(60);
        PaintRecorder rows;
        view->viewport()->installEventFilter(&rows);
        PaintCounter bar;
        view->verticalScrollBar()->installEventFilter(&bar);
        const int rowHeight = int(view->cellSize().height());
        for (const bool focused : {false, true, false}) {
            rows.regions.clear();
            focused ? view->setFocus() : view->clearFocus();
            QTRY_VERIFY_WITH_TIMEOUT(!rows.regions.isEmpty(), 20000);
            QTest::qWait(40);
            QRegion painted;
            for (const QRegion &region : rows.regions)
                painted += region;
            const QRect cursorRow(0, rowHeight, view->viewport()->width(), rowHeight + 1);
            QCOMPARE(painted - cursorRow, QRegion());
        }
        QCOMPARE(bar.paints, 0);
    }

    // Whatever rows were repainted alone, the window shows what a whole paint of the screen shows.
    void rowsRepaintedAloneAddUpToTheWholeScreen()
    {
        auto view = makeView(40, 10);
        view->setCursorStyle(TerminalView::CursorStyle::SteadyBlock);
        PaintCounter counter;
        view->viewport()->installEventFilter(&counter);
        const QList<QByteArray> outputs = {"$ ",
                                           "ls",
                                           "\r\none  two\r\nthree\r\n$ ",
                                           "\x1b[2;6H\x1b[31mred\x1b[m",
                                           "\x1b[8;1Hbottom \xe7\x95\x8c",
                                           "\x1b[1;1H\x1b[2K",
                                           "\x1b[10;40Hz",
                                           "\x1b[5;1H\x1b[7mreverse\x1b[m\x1b[4;1H"};
        const auto shown = [&view] {
            return view->screen()->grabWindow(view->winId()).toImage().copy(view->viewport()->geometry());
        };
        for (const QByteArray &output : outputs) {
            const int before = counter.paints;
            QTest::keyClick(view.get(), Qt::Key_A);
            view->receive(output);
            QTRY_VERIFY_WITH_TIMEOUT(counter.paints > before, 20000);
            QCoreApplication::processEvents();
            QCOMPARE(shown(), view->viewport()->grab().toImage());
        }
    }

    void hooksSeeChildOutputBeforeTheParserAndEveryByteForTheChild()
    {
        auto view = makeView();
        view->receive("hello\x1b[c");
        QCOMPARE(view->received, QByteArray("hello\x1b[c"));
        QCOMPARE(view->screenWhenReceived, QString()); // not yet parsed when the hook ran
        QCOMPARE(view->engine().screen().lineText(view->engine().screen().screenTopId()), "hello");
        QCOMPARE(view->sent, QByteArray("\x1b[?1;2c")); // the reply went through the send hook
        // Feeding shows text without touching either hook.
        view->sent.clear();
        view->received.clear();
        view->feedText("\r\nnotice");
        QVERIFY(view->received.isEmpty());
        QVERIFY(view->sent.isEmpty());
        QCOMPARE(view->engine().screen().lineText(view->engine().screen().screenTopId() + 1), "notice");
        QSignalSpy toChild(view.get(), &TerminalView::dataToChild);
        view->sendText("ls\r");
        QCOMPARE(view->sent, QByteArray("ls\r"));
        QCOMPARE(toChild.count(), 1);
    }

    void keysAreEncodedAsXtermDoes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("altAsMeta");
        QTest::addColumn<QByteArray>("sent");

        QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << true << QByteArray("a");
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << "\r" << true << QByteArray("\r");
        QTest::newRow("tab stays in the terminal") << int(Qt::Key_Tab) << 0 << "\t" << true << QByteArray("\t");
        QTest::newRow("shift tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "" << true
                                   << QByteArray("\x1b[Z");
        QTest::newRow("ctrl c") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << true << QByteArray("\x03");
        QTest::newRow("ctrl [") << int(Qt::Key_BracketLeft) << int(Qt::ControlModifier) << "\x1b" << true
                                << QByteArray("\x1b");
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << "" << true << QByteArray("\x1b[A");
        QTest::newRow("shift up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << "" << true << QByteArray("\x1b[1;2A");
        QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << "" << true << QByteArray("\x1b[3~");
        QTest::newRow("F12") << int(Qt::Key_F12) << 0 << "" << true << QByteArray("\x1b[24~");
        QTest::newRow("alt as meta") << int(Qt::Key_B) << int(Qt::AltModifier) << "b" << true
                                     << QByteArray("\x1b"
                                                   "b");
        QTest::newRow("alt as itself") << int(Qt::Key_B) << int(Qt::AltModifier) << "b" << false << QByteArray("b");
        QTest::newRow("non-ASCII text") << int(Qt::Key_unknown) << 0 << "é" << true << QByteArray("\xc3\xa9");
        QTest::newRow("ctrl shift c copies")
            << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier) << "" << true << QByteArray();
    }
    void keysAreEncodedAsXtermDoes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, altAsMeta);
        QFETCH(QByteArray, sent);
        auto view = makeView();
        view->setAltAsMeta(altAsMeta);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(view.get(), &press);
        QCOMPARE(view->sent, sent);
    }

    void plainCtrlKeysWinOverWindowShortcuts()
    {
        auto view = makeView();
        QKeyEvent ctrlW(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier, "\x17");
        QApplication::sendEvent(view.get(), &ctrlW);
        QVERIFY(ctrlW.isAccepted());
        QKeyEvent ctrlShiftT(QEvent::ShortcutOverride, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        ctrlShiftT.setAccepted(false);
        QApplication::sendEvent(view.get(), &ctrlShiftT);
        QVERIFY(!ctrlShiftT.isAccepted());
    }

    void aNewWidthClearsTheSelection()
    {
        auto view = makeView(40, 10);
        view->receive("first line here\r\nsecond line\r\n");
        view->setSelection(
            TerminalRange{{view->engine().screen().screenTopId(), 0}, {view->engine().screen().screenTopId(), 4}});
        QVERIFY(view->hasSelection());
        view->resize(view->sizeForGrid(40, 12)); // taller only: nothing rewraps
        QCoreApplication::processEvents();
        QVERIFY(view->hasSelection());
        view->resize(view->sizeForGrid(12, 12));
        QCoreApplication::processEvents();
        QVERIFY(!view->hasSelection());
    }

    void mouseSelectsWordsLinesAndDraggedText()
    {
        auto view = makeView(40, 10);
        view->receive("first line here\r\nssh admin@web-01.example.org -p 22\r\n");
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCentre(*view, 10, 1));
        QCOMPARE(view->selectedText(), "admin@web-01.example.org");
        // Third click soon after the double click takes the whole line.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cellCentre(*view, 10, 1));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cellCentre(*view, 10, 1));
        QCOMPARE(view->selectedText(), "ssh admin@web-01.example.org -p 22");
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        // Drag from "line" on the first row to "admin" on the second.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cellCentre(*view, 6, 0));
        QMouseEvent move(QEvent::MouseMove, cellCentre(*view, 8, 1),
                         view->viewport()->mapToGlobal(cellCentre(*view, 8, 1)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cellCentre(*view, 8, 1));
        QCOMPARE(view->selectedText(), "line here\nssh admin");
        view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), "line here\nssh admin");
        // A plain click clears it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(*view, 2, 3));
        QVERIFY(!view->hasSelection());
    }

    void pasteHonoursBracketedPasteMode()
    {
        auto view = makeView();
        QGuiApplication::clipboard()->setText("echo one\necho two");
        view->paste();
        QCOMPARE(view->sent, QByteArray("echo one\recho two"));
        view->sent.clear();
        view->receive("\x1b[?2004h");
        QKeyEvent ctrlShiftV(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::sendEvent(view.get(), &ctrlShiftV);
        QCOMPARE(view->sent, QByteArray("\x1b[200~echo one\recho two\x1b[201~"));
    }

    void mouseGoesToTheChildWhenItAsksUnlessShiftIsHeld()
    {
        auto view = makeView();
        view->receive("some text\x1b[?1000h\x1b[?1006h");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(*view, 3, 2));
        QCOMPARE(view->sent, QByteArray("\x1b[<0;4;3M\x1b[<0;4;3m"));
        view->sent.clear();
        QWheelEvent wheel(cellCentre(*view, 1, 1), view->viewport()->mapToGlobal(cellCentre(*view, 1, 1)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QCOMPARE(view->sent, QByteArray("\x1b[<64;2;2M\x1b[<64;2;2M\x1b[<64;2;2M"));
        view->sent.clear();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(*view, 1, 0));
        QVERIFY(view->sent.isEmpty());
        QCOMPARE(view->selectedText(), "some");
    }

    void wheelOnTheAlternateScreenSendsArrowsAndElsewhereScrollsBack()
    {
        auto view = makeView(40, 5);
        for (int i = 0; i < 50; ++i)
            view->receive("out " + QByteArray::number(i) + "\r\n");
        QTRY_COMPARE(view->verticalScrollBar()->maximum(), view->engine().screen().scrollback().count());
        QWheelEvent up(QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &up);
        QCOMPARE(view->scrollbackOffset(), 3);
        const qint64 top = view->topLineId();
        // New output does not move what the user is reading.
        view->receive("more\r\nand more\r\n");
        QTest::qWait(40);
        QCOMPARE(view->topLineId(), top);
        // Typing returns to the live screen.
        QTest::keyClick(view.get(), Qt::Key_X);
        QCOMPARE(view->scrollbackOffset(), 0);

        view->receive("\x1b[?1049h");
        view->sent.clear();
        QApplication::sendEvent(view->viewport(), &up);
        QCOMPARE(view->sent, QByteArray("\x1b[A\x1b[A\x1b[A"));
        QCOMPARE(view->scrollbackOffset(), 0);
        // Small touchpad deltas add up to a line.
        view->sent.clear();
        for (int i = 0; i < 4; ++i) {
            QWheelEvent nudge(QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -10),
                              Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
            QApplication::sendEvent(view->viewport(), &nudge);
        }
        QCOMPARE(view->sent, QByteArray("\x1b[B"));
    }

    void findSelectsAndRevealsMatchesInTheScrollback()
    {
        auto view = makeView(40, 5);
        view->receive("needle in the scrollback\r\n");
        for (int i = 0; i < 30; ++i)
            view->receive("hay " + QByteArray::number(i) + "\r\n");
        view->receive("NEEDLE on screen\r\n");
        QTest::qWait(40);
        QVERIFY(view->findPrevious("needle"));
        QCOMPARE(view->selectedText(), "NEEDLE");
        QCOMPARE(view->scrollbackOffset(), 0);
        QVERIFY(view->findPrevious("needle"));
        QCOMPARE(view->selectedText(), "needle");
        QCOMPARE(view->selection()->start.line, view->engine().screen().firstLineId());
        QVERIFY(view->scrollbackOffset() > 0);
        const qint64 top = view->topLineId();
        QVERIFY(view->selection()->start.line >= top && view->selection()->start.line < top + view->rows());
        QVERIFY(view->findNext("needle"));
        QCOMPARE(view->selectedText(), "NEEDLE");
        QVERIFY(!view->findNext("absent"));
        view->clearSearch();
        QVERIFY(!view->hasSelection());
    }

    void paintsColoursWideCharactersAndEveryCursorShape()
    {
        auto view = makeView(20, 4);
        view->setBackgroundColor(Qt::black);
        view->receive("\x1b[41m    \x1b[0m \xe4\xb8\xad\xe6\x96\x87 \x1b[1;3;4;9mstyled\x1b[0m\r\n"
                      "\x1b[38;2;0;255;0m\x1b[48;5;21mtrue\x1b[0m");
        QTest::qWait(40);
        for (auto style : {TerminalView::CursorStyle::SteadyBlock, TerminalView::CursorStyle::SteadyUnderline,
                           TerminalView::CursorStyle::SteadyBar, TerminalView::CursorStyle::BlinkingBlock}) {
            view->setCursorStyle(style);
            QCOMPARE(view->cursorStyle(), style);
            const QImage image = view->viewport()->grab().toImage();
            QCOMPARE(image.pixelColor(cellCentre(*view, 1, 0)), QColor(0xcd, 0x31, 0x31)); // ANSI red
            QCOMPARE(
                image.pixelColor(QPoint(int(view->cellSize().width() * 1.5), int(view->cellSize().height() * 1.1))),
                view->paletteColor(21));
        }
        view->installPalette({Qt::black, QColor(1, 2, 3)});
        QTest::qWait(40);
        QCOMPARE(view->viewport()->grab().toImage().pixelColor(cellCentre(*view, 1, 0)), QColor(1, 2, 3));
        // A combining mark is drawn with its base: "é" does not look like "e".
        view->receive("\r\ne\r\ne\xcc\x81");
        QTest::qWait(40);
        const QImage shot = view->viewport()->grab().toImage();
        const QSize cell = view->cellSize().toSize();
        const QImage plain = shot.copy(QRect(QPoint(0, 2 * cell.height()), cell));
        const QImage accented = shot.copy(QRect(QPoint(0, 3 * cell.height()), cell));
        QVERIFY(plain != accented);
        // The child's cursor request wins over the preference until the preference is set again.
        view->receive("\x1b[4 q");
        QCOMPARE(view->cursorStyle(), TerminalView::CursorStyle::SteadyUnderline);
        view->setCursorStyle(TerminalView::CursorStyle::BlinkingBar);
        QCOMPARE(view->cursorStyle(), TerminalView::CursorStyle::BlinkingBar);
    }

    // What the cell at column 0 of the first row shows after the sequence and a full block.
    void renditionsAsPainted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QColor>("centre");
        const QColor white(Qt::white), black(Qt::black), grey(0x66, 0x66, 0x66);
        QTest::newRow("plain") << QByteArray("") << white;
        QTest::newRow("faint is halfway to the background") << QByteArray("\x1b[2m") << QColor(127, 127, 127);
        QTest::newRow("faint ends with 22") << QByteArray("\x1b[2m\x1b[22m") << white;
        QTest::newRow("faint ends with 0") << QByteArray("\x1b[2;31m\x1b[0m") << white;
        QTest::newRow("faint on a colour") << QByteArray("\x1b[2;38;2;200;100;50m") << QColor(100, 50, 25);
        QTest::newRow("concealed is blank") << QByteArray("\x1b[8m") << black;
        QTest::newRow("concealed on inverse shows the inverse background") << QByteArray("\x1b[7;8m") << white;
        QTest::newRow("conceal ends with 28") << QByteArray("\x1b[8m\x1b[28m") << white;
        QTest::newRow("8 and 2 inside colours are colours") << QByteArray("\x1b[38;5;8m\x1b[48;2;0;0;2m") << grey;
    }
    void renditionsAsPainted()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QColor, centre);
        auto view = makeView(10, 2);
        view->setBackgroundColor(Qt::black);
        view->setForegroundColor(Qt::white);
        view->receive(bytes + "\xe2\x96\x88\x1b[0m");
        view->clearFocus();
        view->receive("\x1b[?25l");
        QTest::qWait(40);
        const QImage image = view->viewport()->grab().toImage();
        QCOMPARE(image.pixelColor(cellCentre(*view, 0, 0)), centre);
    }

    // Characters the font lacks (Malayalam and Tamil, drawn wider than a cell by the fallback,
    // and an emoji and CJK with no installed font at all) are drawn within their own cells; the
    // blank cells beside them stay the background.
    void glyphsStayInsideTheirCells()
    {
        auto view = makeView(12, 3);
        view->setBackgroundColor(Qt::black);
        view->receive("\x1b[?25l\xe0\xb4\x95 \xe0\xaf\xb5 x\r\n\xf0\x9f\x9a\x80  \xe4\xb8\xad");
        QTest::qWait(40);
        const QImage image = view->viewport()->grab().toImage();
        const QSize cell = view->cellSize().toSize();
        auto blank = [&](int col, int row) {
            const QRect r(QPoint(int(col * view->cellSize().width()) + 1, row * cell.height()),
                          QSize(cell.width() - 2, cell.height()));
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (image.pixelColor(x, y) != QColor(Qt::black))
                        return false;
            return true;
        };
        QVERIFY(blank(1, 0));
        QVERIFY(blank(3, 0));
        QVERIFY(blank(2, 1));
        QVERIFY(blank(3, 1));
    }

    // A character outside the font is rasterised once: every later paint, and every other cell
    // with the same character and colour, takes it from the cache; a view handed the same
    // cache (as the window's terminals are) draws it without rasterising it again.
    void repeatedEmojiComesFromTheGlyphCache()
    {
        auto view = makeView(20, 3);
        auto shared = std::make_shared<TerminalGlyphCache>();
        view->setGlyphCache(shared);
        TerminalGlyphCache &cache = view->glyphCache();
        QCOMPARE(&cache, shared.get());
        view->receive("\x1b[?25l\xf0\x9f\x9a\x80 \xf0\x9f\x9a\x80\r\n\xf0\x9f\x9a\x80");
        QTest::qWait(40);
        view->viewport()->grab();
        QCOMPARE(cache.misses(), 1u);
        QVERIFY(cache.hits() >= 2);
        const quint64 hits = cache.hits();
        view->viewport()->grab();
        QCOMPARE(cache.misses(), 1u);
        QCOMPARE(cache.hits(), hits + 3);

        auto other = makeView(20, 3);
        QVERIFY(&other->glyphCache() != shared.get());
        other->setGlyphCache(shared);
        other->receive("\x1b[?25l\xf0\x9f\x9a\x80");
        QTest::qWait(40);
        other->viewport()->grab();
        QCOMPARE(cache.misses(), 1u);
    }

    // A flood is parsed on a worker thread; whoever looks at the terminal afterwards sees all of
    // it, with the title, the cursor style and the replies to the child's queries in effect.
    void floodsAreParsedInTheBackgroundAndSettleBeforeAnyoneLooks()
    {
        auto view = makeView(40, 5);
        QSignalSpy titles(view.get(), &TerminalView::titleChanged);
        QByteArray flood;
        for (int i = 0; i < 20000; ++i)
            flood += "flood line " + QByteArray::number(i) + "\r\n";
        flood += "\x1b]2;after the flood\x07\x1b[4 q\x1b[c";
        view->sent.clear();
        view->receive(flood);
        view->receive("last");
        QCOMPARE(view->engine().screen().lineText(view->engine().screen().lastLineId() - 1), "flood line 19999");
        QCOMPARE(view->engine().screen().lineText(view->engine().screen().lastLineId()), "last");
        QCOMPARE(titles.count(), 1);
        QCOMPARE(titles.first().first().toString(), "after the flood");
        QCOMPARE(view->cursorStyle(), TerminalView::CursorStyle::SteadyUnderline);
        QVERIFY(view->sent.startsWith("\x1b[?"));
    }

    // Behind a flood, the answer to a key is parsed on the worker: the session says when the
    // worker has parsed output that came after the key, so that the view paints it then rather
    // than at the flood's pace. Output that came before the key says nothing.
    void theWorkerSaysWhenItParsedOutputAfterAKey()
    {
        auto view = makeView(40, 5);
        QSignalSpy answers(view->session(), &PtySession::answerParsed);
        const QByteArray flood = QByteArray("flood line\r\n").repeated(20000);
        view->receive(flood);
        QTest::keyClick(view.get(), Qt::Key_A);
        QCOMPARE(view->engine().screen().lineText(view->engine().screen().lastLineId() - 1), "flood line");
        QCoreApplication::processEvents();
        QCOMPARE(answers.count(), 0);
        view->receive(flood + "a");
        QVERIFY(answers.wait(20000));
        QCOMPARE(view->engine().screen().lineText(view->engine().screen().lastLineId()), "a");
    }
};

OBRE_TEST(TerminalViewTest)
#include "TerminalViewTest.moc"
