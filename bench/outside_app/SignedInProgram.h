#pragma once

// The program started as a user starts it, from outside: on an X display (an Xvfb of the run's
// own unless one is given), in a throwaway home, with a private D-Bus session holding an
// unlocked keyring, signed in to the local identity stand-in through the browser round trip.

#include "OutsideProcesses.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>

#include <expected>

class QProcess;

// The X types of the declarations below, as Xlib declares them (its header, whose macros clash
// with Qt's, stays out of the files that include this one).
typedef struct _XDisplay Display;
typedef unsigned long Window;

namespace obre::bench {

using Step = std::expected<void, QString>;

struct Run {
    QString root; // the throwaway folder
    QString work; // files the shells write and read
    QString self; // this program
    QString kept; // the start of the names of what is kept beside the folder ("…/outside-app-")
    Display *display = nullptr;
};

// A run in the throwaway folder `root`; what it keeps goes beside the folder, its names
// starting with `prefix` ("outside-app-").
Run runIn(const QString &root, const QString &prefix);

// Copies the processes' and the program's logs beside the folder when it goes, once every
// process has ended (declared before the processes).
struct KeptLogs {
    QString root;
    QString prefix;
    ~KeptLogs();
};

// The browser the program opens its sign-in address in: fetches the address (the stand-in
// answers with a redirect to the program's callback) and starts the program named by
// $OBRE_OUTSIDE_APP with the callback, which hands it to the running instance.
int runBrowser(const QString &address);

// The X display: the one the run was given, or an Xvfb of its own when none was given or the
// one given is smaller than `smallest` (said on the output).
std::expected<Display *, QString> openDisplay(Processes &processes, const QString &log, QSize smallest = {});

// The environment of a user of the throwaway home: nothing of the caller's desktop session.
QProcessEnvironment userEnvironment(const Run &run);

// The home the program starts in: the program's settings (`settings`, its OBRE.conf) and a
// bash profile with a "$ " prompt that says when a shell has started.
Step prepareHome(const Run &run, const QByteArray &settings);

struct SignedIn {
    QProcess *process = nullptr;
    Window window = 0;
};

// The keyring and the stand-in started (their addresses added to `environment`), then the
// program (`program`, its output to `appLog`) with this bench as its browser; signed in once
// its first local terminal's shell has started.
std::expected<SignedIn, QString> startSignedIn(const Run &run, Processes &processes, QProcessEnvironment &environment,
                                               const QString &program, const QString &standinProgram,
                                               const QString &log, const QString &appLog);

} // namespace obre::bench
