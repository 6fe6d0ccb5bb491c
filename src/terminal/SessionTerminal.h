#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace obre {

// What the remote features (runbook steps, sudo fills) need of a running terminal session:
// a way to type into the child, the chunks the child prints and its end, and the last line
// on the screen. The terminal session provides it; tests drive a pty of their own.
class SessionTerminal {
public:
    virtual ~SessionTerminal() = default;

    // Bytes typed into the child.
    virtual void sendToChild(const QByteArray &bytes) = 0;
    // The last line on the screen that is not empty, as shown (after the emulator ran).
    virtual QString lastScreenLine() const = 0;
    // The session folder the terminal's rc file armed remotely; absent for other shells.
    virtual std::optional<QString> remoteSessionId() const = 0;
    // A runbook step owns the terminal while set: sudo fills stand back.
    virtual void setRunbookDriving(bool driving) = 0;
    virtual bool isRunbookDriving() const = 0;
    // Whether a full-screen program has the alternate screen.
    virtual bool isAlternateScreen() const = 0;
    // One observer each for output chunks (before they are drawn) and the child's end;
    // an empty function removes it.
    virtual void setStepObservers(std::function<void(const QByteArray &)> output,
                                  std::function<void(std::optional<qint32>)> exit) = 0;
    // The object whose destruction ends the terminal; callbacks hold it weakly.
    virtual QObject *lifetime() = 0;
};

} // namespace obre
