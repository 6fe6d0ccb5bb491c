// Every input kept in a fuzz target's corpus (corpus/<target>/: the seeds, and every input that
// ever made a target fail) goes through the target's function again, built as the program is.
#include "FuzzTarget.h"
#include "TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace obre::fuzz;

namespace {

QString corpusRoot()
{
    return qEnvironmentVariable("OBRE_SOURCE_DIR") + QStringLiteral("/tests/fuzz/corpus");
}

QStringList inputsOf(const QString &target)
{
    QStringList files;
    QDirIterator it(corpusRoot() + u'/' + target, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

class FuzzCorpusTest : public QObject {
    Q_OBJECT
private slots:
    // A target without inputs replays nothing, and a folder no target reads is never replayed.
    void everyTargetHasItsCorpus()
    {
        QVERIFY(!targets().isEmpty());
        QSet<QString> names;
        for (const Target &target : targets()) {
            const QString name = QString::fromLatin1(target.name);
            QVERIFY2(!names.contains(name), qPrintable(name + " registered twice"));
            names << name;
            QVERIFY2(!inputsOf(name).isEmpty(), qPrintable(name + " has no inputs under " + corpusRoot()));
        }
        const QStringList folders = QDir(corpusRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &folder : folders)
            QVERIFY2(names.contains(folder), qPrintable("corpus/" + folder + " belongs to no target"));
    }

    void keptInputsHoldTheirInvariants_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("file");
        for (qsizetype t = 0; t < targets().size(); ++t) {
            const QString name = QString::fromLatin1(targets()[t].name);
            for (const QString &file : inputsOf(name))
                QTest::addRow("%s", qPrintable(QDir(corpusRoot()).relativeFilePath(file))) << int(t) << file;
        }
    }

    void keptInputsHoldTheirInvariants()
    {
        QFETCH(int, target);
        QFETCH(QString, file);
        QFile in(file);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray bytes = in.readAll();
        const Verdict verdict = targets()[target].fuzzOne(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                          size_t(bytes.size()));
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
    }
};

OBRE_TEST(FuzzCorpusTest)
#include "FuzzCorpusTest.moc"
