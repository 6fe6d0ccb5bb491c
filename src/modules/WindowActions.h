#pragma once

class QObject;
class QUrl;
class QUuid;

namespace obre {

struct AppStateServices;
struct Session;

// What an area's views may ask of the window they are made in without knowing its model: the
// window's services and the few changes to the window they start. Each window's model holds
// one (`AppState::actions()`, the model itself); views reach it through `WindowModelOf::actions`.
class WindowActions {
public:
    virtual const AppStateServices &services() const = 0;
    // The window's model as an object: state kept per window is its child, and a QPointer to
    // it tells a callback whether the window is still there.
    virtual QObject &object() = 0;

    // Opens the saved session in the way its type opens (a terminal, a file browser, ...).
    virtual void openSession(const Session &session) = 0;
    // Replaces the saved session of the same id and saves the inventory.
    virtual void updateSession(const Session &session) = 0;
    // Opens a file of this computer in a text-file tab.
    virtual void openLocalTextFile(const QUrl &file) = 0;
    // Remembers the folder a local-files tab of the session shows.
    virtual void recordLocalDirectory(const QUuid &session, const QUrl &folder) = 0;

protected:
    ~WindowActions() = default;
};

} // namespace obre
