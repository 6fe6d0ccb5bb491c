#include "core/Diagnostics.h"
#include "TestRegistry.h"

#include <QTest>
#include <QThread>

using namespace obre;

namespace {
Q_LOGGING_CATEGORY(lcQuiet, "obre.test.quiet", QtWarningMsg)
}

class DiagnosticsTest : public QObject {
    Q_OBJECT

    QList<DiagnosticLine> m_lines;
    DiagnosticSink m_previous;

private slots:
    void init()
    {
        m_lines.clear();
        m_previous = installDiagnosticSink([this](const DiagnosticLine &line) { m_lines << line; });
    }
    void cleanup() { installDiagnosticSink(m_previous); }

    void linesCarryTheirTag()
    {
        diagnostic(u"K8sConnect", QStringLiteral("probe ok"));
        QCOMPARE(m_lines.size(), 1);
        QCOMPARE(m_lines[0].line(), "[K8sConnect] probe ok");
        QCOMPARE(m_lines[0].level, QtInfoMsg);
    }

    void disabledLevelsWriteNothing()
    {
        diagnostic(lcQuiet(), QtInfoMsg, u"Reach", QStringLiteral("hidden"));
        diagnostic(lcQuiet(), QtWarningMsg, u"Reach", QStringLiteral("shown"));
        QCOMPARE(m_lines.size(), 1);
        QCOMPARE(m_lines[0].line(), "[Reach] shown");
    }

    void anyThreadReachesTheSink()
    {
        QThread *thread = QThread::create([] { diagnostic(u"K8sWatch", QStringLiteral("from a worker")); });
        thread->start();
        QVERIFY(thread->wait(120000));
        delete thread;
        QCOMPARE(m_lines.size(), 1);
        QCOMPARE(m_lines[0].tag, "K8sWatch");
    }

    void installingReturnsThePreviousSink()
    {
        QStringList outer;
        DiagnosticSink capture;
        capture = installDiagnosticSink([&](const DiagnosticLine &line) {
            outer << line.text;
            capture(line); // chained, the way an installer forwards
        });
        diagnostic(u"T", QStringLiteral("x"));
        QCOMPARE(outer, QStringList{"x"});
        QCOMPARE(m_lines.size(), 1);
        installDiagnosticSink(capture);
    }
};

OBRE_TEST(DiagnosticsTest)
#include "DiagnosticsTest.moc"
