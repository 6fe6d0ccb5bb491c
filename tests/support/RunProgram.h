#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace obre::test {

struct ProgramResult {
    int exitCode = -1;
    bool crashed = false;
    bool timedOut = false;
    bool failedToStart = false;
    QByteArray standardOutput;
    QByteArray standardError;

    bool ok() const { return !crashed && !timedOut && !failedToStart && exitCode == 0; }
    // One line for a failed check: the program's exit and what it wrote to stderr.
    QString describe() const;
};

struct ProgramOptions {
    QByteArray standardInput;
    // Empty: the test's own environment.
    QProcessEnvironment environment;
    int timeoutMs = 120000; // only catches a hang
};

// Runs a program to its end (explicit path and argument list, no shell). A program that
// outlives the timeout is killed by pid.
ProgramResult runProgram(const QString &program, const QStringList &arguments, const ProgramOptions &options = {});

// A fresh folder under the test home root, named after its use.
QString makeTestFolder(const QString &prefix);

// A key that opens only with its passphrase ("locked-secret"), in a fresh folder, its public
// half appended to the authorized keys file: what a batch ssh cannot unlock. The key's path,
// empty when it could not be made.
QString makeLockedKey(const QString &authorizedKeysPath);

// Writes a script only its owner may read, write and run (a stand-in for a tool); false when
// it could not be written.
bool writeExecutable(const QString &path, const QByteArray &content);

} // namespace obre::test
