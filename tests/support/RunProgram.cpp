/*
 * Runs external programs to completion and collects their exit state and output, and builds small
 * test files on top of that. runProgram() blocks its caller and reports every outcome through
 * ProgramResult instead of failing the test itself. makeLockedKey() combines it with
 * makeTestFolder() to create a key pair.
 */
#include "RunProgram.h"

#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdlib>

namespace obre::test {

QString ProgramResult::describe() const
{
    // The order matters: a program killed after its timeout is also marked as crashed, and the
    // timeout is the more useful thing to report.
    if (failedToStart)
        return QStringLiteral("the program did not start");
    if (timedOut)
        return QStringLiteral("the program timed out; stderr: %1").arg(QString::fromLocal8Bit(standardError));
    return QStringLiteral("exit %1%2; stderr: %3")
        .arg(exitCode)
        .arg(crashed ? QStringLiteral(" (crashed)") : QString())
        .arg(QString::fromLocal8Bit(standardError).trimmed());
}

ProgramResult runProgram(const QString &program, const QStringList &arguments, const ProgramOptions &options)
{
    ProgramResult result;
    QProcess process;
    if (!options.environment.isEmpty())
        process.setProcessEnvironment(options.environment);
    process.start(program, arguments);
    // The timeout applies to starting and to finishing separately, not to their sum.
    if (!process.waitForStarted(options.timeoutMs)) {
        result.failedToStart = true;
        return result;
    }
    if (!options.standardInput.isEmpty())
        process.write(options.standardInput);
    // Closing the channel gives the program end of file once the input is written. Without it, a
    // program that reads stdin to its end would wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(options.timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    // Output is read after a timeout as well, so describe() can show what a hanging program said
    // before it was killed.
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

QString makeTestFolder(const QString &prefix)
{
    // mkdtemp() replaces the six X characters in this very buffer, so the final name is read back
    // from templ.
    QByteArray templ = QFile::encodeName(TestHome::current().root() + '/' + prefix + "-XXXXXX");
    if (!::mkdtemp(templ.data()))
        return {};
    return QFile::decodeName(templ);
}

bool writeExecutable(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString makeLockedKey(const QString &authorizedKeysPath)
{
    const QString key = makeTestFolder(QStringLiteral("locked-key")) + QStringLiteral("/id_ed25519");
    const ProgramResult made = runProgram(QStringLiteral("/usr/bin/ssh-keygen"),
                                          {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                           QStringLiteral("-N"), QStringLiteral("locked-secret"), QStringLiteral("-C"),
                                           QStringLiteral("locked"), QStringLiteral("-f"), key});
    QFile publicKey(key + QStringLiteral(".pub"));
    QFile authorized(authorizedKeysPath);
    // The checks stop at the first failure, so the authorized keys file is not opened, or created,
    // unless the key pair exists. Appending keeps the keys already listed there valid.
    if (!made.ok() || !publicKey.open(QIODevice::ReadOnly) || !authorized.open(QIODevice::Append))
        return {};
    authorized.write(publicKey.readAll());
    return key;
}

} // namespace obre::test
