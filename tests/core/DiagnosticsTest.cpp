/*
 * Checks that a diagnostic message reaches the installed sink with its tag, text and level. QTest
 * runs init before each test function and cleanup after it, so a test starts with a fresh capture
 * and reads back through lines() what it has just written.
 */
#include "DiagnosticCapture.h"
#include "TestRegistry.h"

#include <QTest>
#include <QThread>

using namespace obre;

namespace {
Q_LOGGING_CATEGORY(lcQuiet, "obre.test.quiet", QtWarningMsg)
}

class DiagnosticsTest : public QObject {
    Q_OBJECT

    std::optional<test::DiagnosticCapture> m_capture;
    // Valid only between init and cleanup, while the optional holds a capture.
    const QList<DiagnosticLine> &lines() const { return m_capture->lines(); }

private slots:
    void init() { m_capture.emplace(); }
    void cleanup() { m_capture.reset(); }

    void linesCarryTheirTag()
    {
        diagnostic(u"K8sConnect", QStringLiteral("probe ok"));
        QCOMPARE(lines().size(), 1);
        QCOMPARE(lines()[0].line(), "[K8sConnect] probe ok");
        QCOMPARE(lines()[0].level, QtInfoMsg);
    }

    void disabledLevelsWriteNothing()
    {
        // The category starts at warning, so the info message is dropped and one line is left.
        diagnostic(lcQuiet(), QtInfoMsg, u"Reach", QStringLiteral("hidden"));
        diagnostic(lcQuiet(), QtWarningMsg, u"Reach", QStringLiteral("shown"));
        QCOMPARE(lines().size(), 1);
        QCOMPARE(lines()[0].line(), "[Reach] shown");
    }

    void anyThreadReachesTheSink()
    {
        QThread *thread = QThread::create([] { diagnostic(u"K8sWatch", QStringLiteral("from a worker")); });
        thread->start();
        QVERIFY(thread->wait(120000));
        delete thread;
        QCOMPARE(lines().size(), 1);
        QCOMPARE(lines()[0].tag, "K8sWatch");
    }

    void installingReturnsThePreviousSink()
    {
        QStringList outer;
        // Taken by reference because the sink to forward to is known only once installing returns;
        // no message may be written before that.
        DiagnosticSink capture;
        capture = installDiagnosticSink([&](const DiagnosticLine &line) {
            outer << line.text;
            capture(line); // chained, the way an installer forwards
        });
        diagnostic(u"T", QStringLiteral("x"));
        QCOMPARE(outer, QStringList{"x"});
        QCOMPARE(lines().size(), 1);
        // The lambda refers to locals, so it is replaced before they go out of scope.
        installDiagnosticSink(capture);
    }
};

OBRE_TEST(DiagnosticsTest)
#include "DiagnosticsTest.moc"
