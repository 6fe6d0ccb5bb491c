#pragma once

#include <QList>
#include <QStringList>

#include <chrono>

namespace obre {

// This user's processes, read from /proc: for finding what an earlier run of the program left
// running and ending it.
struct OwnProcess {
    qint64 pid = 0;
    qint64 parent = -1;
    QStringList commandLine; // empty for a process whose command line cannot be read
};

// Every running process of this user but this one (zombies left out).
QList<OwnProcess> ownProcesses();

// Whether the process still runs (a zombie does not).
bool processRunning(qint64 pid);

// SIGTERM to each, then SIGKILL to any still running after the grace; waits at most twice the
// grace for them to go.
void endProcesses(const QList<qint64> &pids, std::chrono::milliseconds grace);

} // namespace obre
