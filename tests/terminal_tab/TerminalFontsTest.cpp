/*
 * Checks how a folder of fonts is registered with the application and which font a requested
 * family ends up drawing with. The log is the main evidence: a DiagnosticCapture lives around the
 * call, and texts() reduces it to the lines of one tag. Registration is remembered for the life of
 * the process, so the tests here use separate folders and one of them calls twice on purpose.
 */
#include "terminal/TerminalFonts.h"
#include "DiagnosticCapture.h"
#include "RunProgram.h"
#include "TestRegistry.h"
#include "terminal/ui/TerminalAppearance.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// Filters by tag, so lines logged by other parts during the capture cannot upset the exact list
// comparisons below.
QStringList texts(const DiagnosticCapture &capture)
{
    QStringList lines;
    for (const DiagnosticLine &line : capture.lines()) {
        if (line.tag == "BundledTerminalFonts")
            lines << line.text;
    }
    return lines;
}

const QString unresolved = "MesloLGS NF descriptor lookup returned NIL — fallback fonts will be used";

} // namespace

class TerminalFontsTest : public QObject {
    Q_OBJECT
private slots:
    // Only ".ttf" files in either case count; hidden files and other font types are left alone.
    // A second run registers nothing again.
    void registersTheFolderOnce()
    {
        // The four files are copies of one real font, so name alone decides which are taken.
        const QString folder = makeTestFolder("fonts");
        const QString source = bundledTerminalFontsFolder + "/DejaVuSansMono.ttf";
        for (const char *name : {"A.TTF", "b.ttf", ".hidden.ttf", "c.otf"})
            QVERIFY(QFile::copy(source, folder + "/" + QString::fromLatin1(name)));
        {
            DiagnosticCapture capture;
            registerTerminalFonts(folder);
            QStringList lines = texts(capture);
            // Two registrations plus the closing lookup line. The lookup must come last; the other
            // two are sorted because their order is not part of the check.
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines.takeLast(), unresolved);
            lines.sort();
            QCOMPARE(lines, (QStringList{"registered A.TTF", "registered b.ttf"}));
        }
        DiagnosticCapture again;
        registerTerminalFonts(folder);
        QCOMPARE(texts(again), QStringList{unresolved});
    }

    // A missing folder ends the call before the lookup, while an existing empty one still reaches
    // it.
    void aMissingFolderLogsNothingAndAnEmptyOneOnlyTheLookup()
    {
        DiagnosticCapture missing;
        registerTerminalFonts(makeTestFolder("fonts-missing") + "/none");
        QVERIFY(texts(missing).isEmpty());
        DiagnosticCapture empty;
        registerTerminalFonts(makeTestFolder("fonts-empty"));
        QCOMPARE(texts(empty), QStringList{unresolved});
    }

    void aFileThatIsNoFontIsReported()
    {
        const QString folder = makeTestFolder("fonts-broken");
        QFile broken(folder + "/broken.ttf");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a font");
        broken.close();
        DiagnosticCapture capture;
        registerTerminalFonts(folder);
        // value(0) yields an empty string when nothing was logged, so the check fails instead of
        // reading past the list.
        QVERIFY(texts(capture).value(0).startsWith("failed to register broken.ttf (code -1): "));
    }

    // The fonts the build bundles register, and the default family then has a face to draw with.
    void theBundledFontsRegister()
    {
        const QStringList bundled = QDir(bundledTerminalFontsFolder).entryList(QDir::Files);
        QCOMPARE(bundled, (QStringList{"DejaVuSansMono-Bold.ttf", "DejaVuSansMono.ttf"}));
        registerTerminalFonts();
        QVERIFY(QFontDatabase::hasFamily("DejaVu Sans Mono"));
        QCOMPARE(terminalFontPostScriptNameOf("DejaVu Sans Mono", 13), QString("DejaVuSansMono"));
        // The requested family is absent, so the bundled one stands in. For "Courier New" the
        // answer depends on whether the machine has Liberation Mono.
        QCOMPARE(terminalFontFor("MesloLGS NF", 13).family(), QString("DejaVu Sans Mono"));
        QCOMPARE(terminalFontFor("Courier New", 13).family(),
                 QFontDatabase::hasFamily("Liberation Mono") ? QString("Liberation Mono")
                                                             : QString("DejaVu Sans Mono"));
    }
};

OBRE_TEST(TerminalFontsTest)
#include "TerminalFontsTest.moc"
