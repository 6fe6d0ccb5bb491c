#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

namespace obre {

class ProcessRunner;

// What became of the password handed to an askpass setup.
enum class AskpassDelivery {
    none,      // key-only setup: there is nothing to hand over
    waiting,   // the writer waits for ssh to run the askpass script
    delivered, // the whole password went through the pipe, once
    failed,    // the write broke off part-way: ssh got a truncated password
    aborted,   // the materials were removed before ssh asked
    timedOut,  // ssh never asked (a key or the agent was accepted)
};

// The environment of an SSH child process: a small allow-listed copy of ours, and for a
// password login OpenSSH's askpass mechanism fed through a named pipe in a private folder.
// The password never stands on a command line, in an environment variable or in a file.
//
// Order of use: make(), start /usr/bin/ssh with env as its whole environment, wait for it
// to end, cleanup(). Copies share the materials; cleaning up one removes them for all.
struct AskpassSetup {
    // The variables copied from our own environment, in this order.
    static const QStringList &allowList();

    QMap<QString, QString> env;
    // The private folder of the password materials; absent in the key-only mode and
    // whenever the materials could not be made.
    std::optional<QString> tempDirURL;

    // An empty password gives the key-only environment. Never fails; callable on any thread.
    static AskpassSetup make(const QString &password, const QString &tag);

    // Removes the folder when there is one; a writer still waiting then gives up.
    void cleanup(const QString &tag) const;

    // Cleans up when the child ends (or fails to start), so the materials never outlive it.
    void cleanupWhenFinished(ProcessRunner &child, const QString &tag) const;

    QProcessEnvironment processEnvironment() const;
    AskpassDelivery delivery() const;

    // The writer gives up when ssh hasn't asked within this time (tests shorten it).
    static void setWriterDeadlineMs(int milliseconds);

    struct Writer;

private:
    std::shared_ptr<Writer> m_writer;
};

} // namespace obre
