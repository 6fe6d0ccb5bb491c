/*
 * Checks the pins an install may use, the script written from them and what that script does when
 * run. The release archive is built once, and its commit and checksum are recorded as the values
 * that match it. The run cases pass these on, or put a well-formed but different value in place of
 * one to see the script stop. A changed HOME and PATH lead the script to test folders instead of
 * the user's own.
 */
#include "terminal/P10kInstaller.h"
#include "RunProgram.h"
#include "TestRegistry.h"
#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// The identity is passed with -c because git refuses to commit without one, and a test machine may
// have none configured.
ProgramResult git(const QString &folder, const QStringList &arguments)
{
    return runProgram("/usr/bin/git",
                      QStringList{"-C", folder, "-c", "user.name=Test", "-c", "user.email=t@example.invalid"}
                          + arguments);
}

} // namespace

// The installer script run by a real bash, tar and git against a release archive made here;
// only curl (which would download it) and zsh (which would start the wizard) are stand-ins.
class P10kInstallerTest : public QObject {
    Q_OBJECT
    QString m_archive;
    QString m_commit;
    QString m_sha256;

private slots:
    void initTestCase()
    {
        const QString source = makeTestFolder("p10k-source");
        QFile theme(source + "/powerlevel10k.zsh-theme");
        QVERIFY(theme.open(QIODevice::WriteOnly));
        theme.write("p10k() { echo \"p10k $*\"; }\n");
        // Closing writes out the buffered text; git add could otherwise read a file that is still
        // empty.
        theme.close();
        QVERIFY(git(source, {"init", "-q"}).ok());
        QVERIFY(git(source, {"add", "."}).ok());
        QVERIFY(git(source, {"commit", "-q", "-m", "release"}).ok());
        // git ends its output with a newline, which must go before the hash can serve as a pin.
        m_commit = QString::fromLatin1(git(source, {"rev-parse", "HEAD"}).standardOutput.trimmed());
        m_archive = source + "/../p10k-release.tar.gz";
        // Given a commit, git archive records its hash in the tar file. The prefix adds a top
        // folder that must be gone after installing: the run case looks for the theme directly
        // under ~/powerlevel10k.
        QVERIFY(
            git(source, {"archive", "--format=tar.gz", "--prefix=powerlevel10k-1.0/", "-o", m_archive, "HEAD"}).ok());
        QFile archive(m_archive);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        // Computed from the finished file, because the commit's time makes the archive's bytes
        // differ from run to run.
        m_sha256 = QString::fromLatin1(QCryptographicHash::hash(archive.readAll(), QCryptographicHash::Sha256).toHex());
    }

    void pinsComeFromTheSettingsAndAreChecked_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<QString>("problem"); // the setting named, or empty
        // Forty and sixty-four hex digits are the lengths of a SHA-1 commit and a SHA-256 sum, so
        // both are well formed without belonging to a real archive.
        const QString commit(40, 'a');
        const QString sum(64, 'b');
        QTest::newRow("usable") << "https://example.invalid/p10k.tar.gz" << commit << sum << "";
        QTest::newRow("plain http") << "http://example.invalid/p10k.tar.gz" << commit << sum
                                    << "terminalP10kArchiveURL";
        // A single quote ends a quoted shell word, so the text after it could run as a command
        // once the address stood in a script.
        QTest::newRow("a quote in the address")
            << "https://example.invalid/x';rm -rf ~;'" << commit << sum << "terminalP10kArchiveURL";
        // A branch name can point at another commit later, so only a full hash counts as a pin.
        QTest::newRow("a branch for a commit") << "https://example.invalid/a"
                                               << "master" << sum << "terminalP10kCommit";
        QTest::newRow("short checksum") << "https://example.invalid/a" << commit << sum.left(63)
                                        << "terminalP10kSHA256";
    }
    void pinsComeFromTheSettingsAndAreChecked()
    {
        QFETCH(QString, url);
        QFETCH(QString, commit);
        QFETCH(QString, sha256);
        QFETCH(QString, problem);
        UserDefaults settings(makeTestFolder("p10k-settings") + "/OBRE.conf");
        // Has to come before the setValue calls: with no keys stored yet, the defaults must fill
        // in.
        QCOMPARE(P10kInstallPin::fromSettings(settings), P10kInstallPin::defaults());
        settings.setValue(P10kInstallPin::archiveUrlKey, url);
        settings.setValue(P10kInstallPin::commitKey, commit);
        settings.setValue(P10kInstallPin::sha256Key, sha256);
        const P10kInstallPin pin = P10kInstallPin::fromSettings(settings);
        QCOMPARE(pin.problem().isEmpty(), problem.isEmpty());
        QVERIFY(pin.problem().contains(problem));
        const auto written = writeP10kInstallScript(pin, makeTestFolder("p10k-script"));
        // The writer turns down a bad pin itself, so no script results even when a caller has not
        // looked at problem().
        QCOMPARE(written.has_value(), problem.isEmpty());
    }

    void theScriptIsWrittenExecutable()
    {
        const QString folder = makeTestFolder("p10k-written");
        const auto command = writeP10kInstallScript(P10kInstallPin::defaults(), folder);
        QVERIFY(command);
        QCOMPARE(*command, QString("bash '%1/obre_p10k_install.command'").arg(folder));
        QFile script(folder + "/obre_p10k_install.command");
        // Qt keeps one hex digit each for owner, current user, group and others. 0x7755 is read,
        // write and execute for the first two, read and execute for the rest: mode 755 on disk.
        QCOMPARE(int(script.permissions() & 0x7777), int(0x7755));
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QByteArray text = script.readAll();
        // The default pins are spelled out, so changing P10kInstallPin::defaults() means changing
        // these two checks as well.
        QVERIFY(text.contains("commit='35833ea15f14b71dbcebc7e54c104d8d56ca5268'"));
        QVERIFY(text.contains("sha256='d8187d44b697b3a37a8c4896678b4380e717cbf2850179529358348780a2d3d7'"));
    }

    void runsThePinnedReleaseOrStopsVisibly_data()
    {
        QTest::addColumn<QString>("commit");    // empty: the archive's own
        QTest::addColumn<QString>("sha256");    // empty: the archive's own
        QTest::addColumn<bool>("ohMyZshTheme"); // the theme folder already there
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("installed") << ""
                                   << "" << false << "$ tar -xzf" << true;
        // This sum has the right form, so the script is still written and only the comparison with
        // the downloaded archive can stop it.
        QTest::newRow("another checksum") << "" << QString(64, 'e') << false
                                          << "==> Powerlevel10k install failed: the archive's SHA-256 is " << false;
        QTest::newRow("another commit") << QString(40, 'c') << "" << false
                                        << "==> Powerlevel10k install failed: the archive holds commit " << false;
        QTest::newRow("oh-my-zsh has it")
            << ""
            << "" << true << "==> Powerlevel10k already installed in oh-my-zsh custom themes" << true;
    }
    void runsThePinnedReleaseOrStopsVisibly()
    {
        QFETCH(QString, commit);
        QFETCH(QString, sha256);
        QFETCH(bool, ohMyZshTheme);
        QFETCH(QString, said);
        QFETCH(bool, succeeds);
        const QString home = makeTestFolder("p10k-home");
        const QString bin = makeTestFolder("p10k-bin");
        QVERIFY(writeExecutable(bin + "/curl",
                                "#!/bin/bash\n"
                                "touch \"$HOME/curl-ran\"\n"
                                "while [ $# -gt 0 ]; do [ \"$1\" = --output ] && cp \"$FAKE_ARCHIVE\" \"$2\"; "
                                "shift; done\n"));
        // Echoing the arguments lets the test read which command the wizard was started with.
        QVERIFY(writeExecutable(bin + "/zsh", "#!/bin/bash\necho \"wizard: $*\"\n"));
        if (ohMyZshTheme)
            QVERIFY(QDir().mkpath(home + "/.oh-my-zsh/custom/themes/powerlevel10k"));
        const P10kInstallPin pin{"https://example.invalid/p10k.tar.gz", commit.isEmpty() ? m_commit : commit,
                                 sha256.isEmpty() ? m_sha256 : sha256};
        const auto command = writeP10kInstallScript(pin, home);
        QVERIFY(command);

        ProgramOptions options;
        options.environment = QProcessEnvironment::systemEnvironment();
        options.environment.insert("HOME", home);
        options.environment.insert("PATH", bin + ":/usr/bin:/bin");
        options.environment.insert("FAKE_ARCHIVE", m_archive);
        const ProgramResult run = runProgram("/bin/bash", {home + "/obre_p10k_install.command"}, options);
        const QString said_ = QString::fromUtf8(run.standardOutput + run.standardError);
        QVERIFY2(said_.contains(said), qPrintable(said_));
        QCOMPARE(run.ok(), succeeds);
        QCOMPARE(QFile::exists(home + "/powerlevel10k/powerlevel10k.zsh-theme"), succeeds && !ohMyZshTheme);
        // The failing cases download too, since their checks need the archive; only an existing
        // oh-my-zsh theme makes the download needless.
        QCOMPARE(QFile::exists(home + "/curl-ran"), !ohMyZshTheme);
        QCOMPARE(
            said_.contains("wizard: -i -c source ~/powerlevel10k/powerlevel10k.zsh-theme 2>/dev/null; p10k configure"),
            succeeds);
        // Looks for the folder itself, because the theme check above would also pass with a
        // half-filled one left behind.
        if (!succeeds)
            QVERIFY(!QFile::exists(home + "/powerlevel10k"));
    }
};

OBRE_TEST(P10kInstallerTest)
#include "P10kInstallerTest.moc"
