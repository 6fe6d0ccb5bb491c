#include "DiagnosticCapture.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "files/editor/EditorClipboardController.h"
#include "files/editor/EditorTheme.h"
#include "sftp/ui/RemoteFileEditorView.h"
#include "platform/ui/Motion.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace obre;

namespace {

// A text view as the controller sees one: its text, its selection, its selection signal.
class FakeTextView : public QObject {
    Q_OBJECT
public:
    QString text;
    qsizetype selection = 0;
    EditorClipboardController::TextAccess access()
    {
        return {[this] { return text; }, [this] { return selection; }};
    }
    void select(qsizetype length)
    {
        selection = length;
        emit selectionChanged();
    }

signals:
    void selectionChanged();
};

} // namespace

// The editor toolbar's clipboard: copies the whole text (at once up to 64 KiB, after the
// event beyond), logs each copy, shows the copied state for a while, follows the selection
// of the one view it is attached to.
class EditorClipboardTest : public QObject {
    Q_OBJECT

private slots:
    // The page knows the one built-in theme by its id; every field takes part in equality and
    // in the hash.
    void builtInThemeAndItsIdentity()
    {
        const EditorTheme dark = EditorTheme::dark();
        QCOMPARE(dark.id, QStringLiteral("obre-dark"));
        QCOMPARE(dark.displayName, QStringLiteral("OBRE Dark"));
        QCOMPARE(dark.bundleRelativePath, QStringLiteral("themes/obre-dark.json"));
        QCOMPARE(EditorTheme::all(), QList<EditorTheme>{dark});
        QSet<EditorTheme> themes{dark, dark};
        for (QString EditorTheme::*field :
             {&EditorTheme::id, &EditorTheme::displayName, &EditorTheme::bundleRelativePath}) {
            EditorTheme other = dark;
            other.*field += u'x';
            QVERIFY(other != dark);
            QVERIFY(qHash(other) != qHash(dark));
            themes.insert(other);
        }
        QCOMPARE(themes.size(), 4);
        QVERIFY(themes.contains(EditorTheme::dark()));
    }

    void nothingAttachedCopiesNothing()
    {
        QStringList lines;
        test::TaggedLineCapture capture(u"editor.copy", lines);
        QStringList written;
        EditorClipboardController controller([&](const QString &text) { written << text; });
        QVERIFY(!controller.copyAll());
        auto view = std::make_unique<FakeTextView>();
        view->text = QStringLiteral("gone");
        controller.attach(view.get(), view->access(), QStringLiteral("a.txt"));
        view.reset();
        QVERIFY(!controller.copyAll());
        QCoreApplication::processEvents();
        QVERIFY(written.isEmpty());
        QVERIFY(lines.isEmpty());
        QVERIFY(!controller.lastCopyMode());
    }

    void copiesAndLogs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileName"); // empty: never given one
        QTest::addColumn<bool>("synchronous");
        QTest::addColumn<QString>("line");
        const QString limit(EditorClipboardController::synchronousLimit, QLatin1Char('x'));
        QTest::newRow("empty text, no file name")
            << QString() << QString() << true << "[editor.copy] mode=all bytesCopied=0 fileName='(unknown)'";
        QTest::newRow("exactly 64 KiB") << limit << "big.log" << true
                                        << "[editor.copy] mode=all bytesCopied=65536 fileName='big.log'";
        QTest::newRow("one byte more") << limit + QLatin1Char('y') << "big.log" << false
                                       << "[editor.copy] mode=all bytesCopied=65537 fileName='big.log' largeBuffer=true";
        // UTF-8 bytes, not characters: 2 + 3 + 4.
        QTest::newRow("multi-byte") << QStringLiteral("\u00e9\u20ac\U0001F600") << "u.txt" << true
                                    << "[editor.copy] mode=all bytesCopied=9 fileName='u.txt'";
    }
    void copiesAndLogs()
    {
        QFETCH(QString, text);
        QFETCH(QString, fileName);
        QFETCH(bool, synchronous);
        QFETCH(QString, line);
        QStringList lines;
        test::TaggedLineCapture capture(u"editor.copy", lines);
        QStringList written;
        EditorClipboardController controller([&](const QString &copied) { written << copied; });
        FakeTextView view;
        view.text = text;
        if (fileName.isEmpty())
            controller.attach(&view, view.access(), controller.fileName());
        else
            controller.attach(&view, view.access(), fileName);
        QVERIFY(controller.copyAll());
        QCOMPARE(controller.lastCopyMode(), std::optional(FileEditorToolbarAction::copyAll));
        QCOMPARE(written.size(), synchronous ? 1 : 0);
        QTRY_COMPARE(written, QStringList{text});
        QCOMPARE(lines, QStringList{line});
    }

    // The copied state lasts its period after the last copy; a copy within it starts it again.
    void copiedStateLastsOnePointFourSeconds()
    {
        EditorClipboardController controller([](const QString &) {});
        FakeTextView view;
        controller.attach(&view, view.access(), QStringLiteral("a"));
        controller.copyAll();
        // A coarse timer may end up to 5 % either side of its interval.
        const auto remaining = controller.feedbackRemaining();
        QVERIFY2(remaining > std::chrono::milliseconds(1300) && remaining <= std::chrono::milliseconds(1470),
                 qPrintable(QString::number(remaining.count())));
    }

    void feedbackRestartsWithEachCopy()
    {
        EditorClipboardController controller([](const QString &) {});
        controller.setFeedbackDuration(std::chrono::milliseconds(400));
        FakeTextView view;
        controller.attach(&view, view.access(), QStringLiteral("a"));
        QSignalSpy changed(&controller, &EditorClipboardController::lastCopyModeChanged);
        controller.copyAll();
        QTRY_VERIFY(controller.feedbackRemaining() < std::chrono::milliseconds(300));
        controller.copyAll();
        QVERIFY(controller.feedbackRemaining() > std::chrono::milliseconds(300));
        QCOMPARE(controller.lastCopyMode(), std::optional(FileEditorToolbarAction::copyAll));
        QTRY_VERIFY(!controller.lastCopyMode());
        QCOMPARE(changed.size(), 3); // set, set again, cleared once
    }

    void followsTheAttachedViewsSelectionOnly()
    {
        EditorClipboardController controller([](const QString &) {});
        FakeTextView first, second;
        first.selection = 4;
        controller.attach(&first, first.access(), QStringLiteral("a"));
        QCOMPARE(controller.selectionLength(), 4);
        first.select(9);
        QCOMPARE(controller.selectionLength(), 9);
        controller.attach(&second, second.access(), QStringLiteral("b"));
        QCOMPARE(controller.selectionLength(), 0);
        first.select(3);
        QCOMPARE(controller.selectionLength(), 0);
        second.select(7);
        QCOMPARE(controller.selectionLength(), 7);
        QCOMPARE(controller.fileName(), QStringLiteral("b"));
    }

    // The remote file editor's "Copy All": the edited text on the clipboard, the logged
    // copy, and the button's copied state until the period ends.
    void remoteEditorCopyAllButton()
    {
        QStringList lines;
        test::TaggedLineCapture capture(u"editor.copy", lines);
        RemoteFileEditorView view(QStringLiteral("app.conf"), QStringLiteral("/etc/app.conf"),
                                  QStringLiteral("port = 80\n"));
        view.resize(900, 500);
        view.show();
        view.setEditedText(QStringLiteral("port = 8080\n"));
        view.clipboard()->setFeedbackDuration(std::chrono::milliseconds(300));
        QToolButton *copy = nullptr;
        for (QToolButton *button : view.findChildren<QToolButton *>())
            if (button->text() == QStringLiteral("Copy All"))
                copy = button;
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("port = 8080\n"));
        QCOMPARE(lines, QStringList{QStringLiteral("[editor.copy] mode=all bytesCopied=12 fileName='app.conf'")});
        QCOMPARE(copy->text(), QStringLiteral("Copied"));
        // The button's colours turn to the copied look, ease-in-out over 0.15 s, and back.
        QVERIFY(view.copyFeedback().isMoving());
        QCOMPARE(view.copyFeedback().motion().curve, Motion::Curve::easeInOut);
        QCOMPARE(view.copyFeedback().motion().durationMs, 150);
        QTRY_COMPARE(view.copyFeedback().number(), 1.0);
        QTRY_COMPARE(copy->text(), QStringLiteral("Copy All"));
        QVERIFY(view.copyFeedback().isMoving());
        QTRY_COMPARE(view.copyFeedback().number(), 0.0);
    }

    // In the file browser's pane beside the summary column (430 px at a 1000 px window) the
    // header's title and buttons keep their whole text; the file name gives way.
    void remoteEditorHeaderFitsANarrowPane()
    {
        // A pane gives the view its width, whatever the view would like.
        QWidget pane;
        pane.resize(430, 400);
        RemoteFileEditorView view(QStringLiteral("a-rather-long-configuration-file-name.yaml"),
                                  QStringLiteral("/etc/app/a-rather-long-configuration-file-name.yaml"),
                                  QStringLiteral("port = 80\n"), true, &pane);
        view.setGeometry(0, 0, 430, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QCOMPARE(view.width(), 430);
        QWidget *header = view.findChild<QWidget *>(QStringLiteral("remoteEditorHeader"));
        QVERIFY(header);
        for (QWidget *part : header->findChildren<QWidget *>()) {
            if (!part->isVisible() || part->objectName() == QStringLiteral("remoteEditorFileName"))
                continue;
            const int right = part->mapTo(&view, QPoint(part->width(), 0)).x();
            QVERIFY2(part->width() >= part->sizeHint().width() && right <= view.width(),
                     qPrintable(QStringLiteral("%1 '%2': %3 wide (wants %4), ends at %5")
                                    .arg(QLatin1StringView(part->metaObject()->className()),
                                         qobject_cast<QToolButton *>(part) ? qobject_cast<QToolButton *>(part)->text()
                                         : qobject_cast<QLabel *>(part)   ? qobject_cast<QLabel *>(part)->text()
                                                                           : QString())
                                    .arg(part->width())
                                    .arg(part->sizeHint().width())
                                    .arg(right)));
        }
        QVERIFY(header->width() <= view.width());
        test::saveShot(pane, QStringLiteral("remote-editor-narrow"));
    }

    // Where there is room the file name is shown whole: not shortened, and not clipped by the
    // label's own padding.
    void remoteEditorShowsAWholeNameWhereThereIsRoom_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("beside the summary") << 430;
        QTest::newRow("wide") << 1000;
    }

    void remoteEditorShowsAWholeNameWhereThereIsRoom()
    {
        QFETCH(int, width);
        QWidget pane;
        pane.resize(width, 400);
        RemoteFileEditorView view(QStringLiteral("nginx.conf"), QStringLiteral("/etc/nginx/nginx.conf"),
                                  QStringLiteral("worker_processes 1;\n"), false, &pane);
        view.setGeometry(0, 0, width, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        test::saveShot(pane, QStringLiteral("remote-editor-name-%1").arg(width));
        auto *name = view.findChild<QLabel *>(QStringLiteral("remoteEditorFileName"));
        QVERIFY(name);
        QTRY_COMPARE(name->text(), QStringLiteral("nginx.conf"));
        QCOMPARE(name->toolTip(), QStringLiteral("nginx.conf"));
        // The last glyph may reach past its advance ("f" does): that part must show too.
        const QFontMetrics metrics = name->fontMetrics();
        const int inked = std::max(metrics.horizontalAdvance(name->text()), metrics.boundingRect(name->text()).right() + 1);
        QVERIFY2(name->contentsRect().width() >= inked,
                 qPrintable(QStringLiteral("%1 px for a name of %2 px").arg(name->contentsRect().width()).arg(inked)));
    }
};

OBRE_TEST(EditorClipboardTest)
#include "EditorClipboardTest.moc"
