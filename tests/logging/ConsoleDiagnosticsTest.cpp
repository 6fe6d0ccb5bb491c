#include "logging/ConsoleDiagnostics.h"
#include "ConsoleLines.h"
#include "DiagnosticCapture.h"
#include "TestRegistry.h"

#include <QTest>

using namespace obre;

class ConsoleDiagnosticsTest : public QObject {
    Q_OBJECT
private slots:
    // Console tags land in the console log as whole lines, at their level and under their
    // source, and nowhere else; every other tag goes on to the sink installed before. The TLS
    // proxy manager's lines are for standard output only.
    void routesEachTagToItsPlace()
    {
        test::DiagnosticCapture standardOutput;
        installConsoleDiagnostics();

        diagnostic(u"proxy.mgr", QStringLiteral("shut down host=h:443 localPort=8443"));
        diagnostic(lcDiagnostics(), QtWarningMsg, u"webui.cleanup", QStringLiteral("sessionId=AB12 pid=0"));
        diagnostic(u"Reach", QStringLiteral("wake"));
        diagnostic(lcDiagnostics(), QtCriticalMsg, u"SUDO-AUTH", QStringLiteral("save-offer=failed"));
        diagnostic(lcDiagnostics(), QtWarningMsg, u"SFTP-DIAG-ENTRY-RESULT", QStringLiteral("attach FAILURE error=x"));

        const QStringList console = test::consoleTexts();
        QVERIFY(console.contains(QStringLiteral("[webui.cleanup] sessionId=AB12 pid=0")));
        QVERIFY(console.contains(QStringLiteral("[SUDO-AUTH] save-offer=failed")));
        QVERIFY(console.contains(QStringLiteral("[SFTP-DIAG-ENTRY-RESULT] attach FAILURE error=x")));
        QVERIFY(!test::consoleMentions(QStringLiteral("[Reach]")));
        QVERIFY(!test::consoleMentions(QStringLiteral("[proxy.mgr]")));
        for (const LogMessage &message : AppLogger::shared().logs()) {
            if (message.text.startsWith(QStringLiteral("[webui.cleanup]"))) {
                QCOMPARE(message.source, LogSource::kubernetes);
                QCOMPARE(message.category, LogCategory::warning);
            } else if (message.text.startsWith(QStringLiteral("[SUDO-AUTH]"))) {
                QCOMPARE(message.source, LogSource::security);
                QCOMPARE(message.category, LogCategory::error);
            } else if (message.text.startsWith(QStringLiteral("[SFTP-DIAG-ENTRY-RESULT]"))) {
                QCOMPARE(message.source, LogSource::files);
                QCOMPARE(message.category, LogCategory::warning);
            }
        }

        QCOMPARE(standardOutput.lines().size(), 2);
        QCOMPARE(standardOutput.lines().at(0).line(), QStringLiteral("[proxy.mgr] shut down host=h:443 localPort=8443"));
        QCOMPARE(standardOutput.lines().at(1).line(), QStringLiteral("[Reach] wake"));
    }
};

OBRE_TEST(ConsoleDiagnosticsTest)
#include "ConsoleDiagnosticsTest.moc"
