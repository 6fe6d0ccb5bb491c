#pragma once

#include <QString>

namespace obre {

// Why a remote command of the file browser did not give its result.
struct SFTPError {
    enum class Kind {
        commandFailed, // ran and ended with a non-zero status (ssh's own failures are 255)
        timedOut,      // outlived its time-out and was ended
        cancelled,     // ended by the user or by closing the browser
        launchFailed,  // ssh could not be started
        refused,       // a host, user, port or path the checks refuse; nothing ran
        connectionLost, // ssh died or gave up without a word: the connection to `message` (the host) went
        sshFailed,      // ssh itself could not get there or log in; `message` says why, for the user
    };

    Kind kind = Kind::commandFailed;
    int exitStatus = 0;
    QString message;

    static SFTPError commandFailed(int status, QString message) { return {Kind::commandFailed, status, message}; }
    static SFTPError connectionLost(QString host) { return {Kind::connectionLost, -1, host}; }

    // "SSH command failed (exit 2): …"; the other kinds say what happened in their own words.
    QString description() const;
    bool operator==(const SFTPError &) const = default;
};

// The message of a failed command as it came when it holds more than blanks; the fallback
// when it is empty; otherwise (blanks, or another kind) the error's description, or the
// fallback when that is empty.
QString transferErrorMessage(const SFTPError &error, const QString &fallback);

// The error with `text` as its message when it is a failed command that said nothing.
SFTPError orSaying(SFTPError error, const QString &text);

// What the user is told when a command under sudo failed: a wrong password, no sudo rights, a
// server that wants a terminal, a refusal or a missing file by the words of sudo's complaint;
// otherwise the exit status and the complaint. An error that is not a failed command names
// the path.
QString sudoFailureMessage(const SFTPError &error, const QString &path);
// The same for a download as sudo, whose silent failure is "sudo download failed".
QString sudoDownloadFailureMessage(const SFTPError &error, const QString &path);

// What a transfer that ended with `error` tells the user: a lost connection says that nothing
// was saved (the target is only replaced once every byte arrived).
QString transferFailureMessage(const SFTPError &error, const QString &fallback);

} // namespace obre
