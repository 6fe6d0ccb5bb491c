#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace obre {

// Editor hosts (a page and its engine) kept alive across tab switches, by key, until their
// owner releases them. The store knows them only as objects, so the window model can release
// a closed tab's host without knowing views. UI thread only.
class MonacoHostStore {
public:

    // The host kept under the key, made by `make` when there is none.
    std::shared_ptr<QObject> host(const QString &key, const std::function<std::shared_ptr<QObject>()> &make);
    // The key's host goes away once nothing else holds it; nothing happens without one.
    void releaseHost(const QString &key) { hosts.remove(key); }
    // Every host and the spare go; called while the web engine is still there.
    void releaseAll()
    {
        hosts.clear();
        spare.reset();
    }

    QHash<QString, std::shared_ptr<QObject>> hosts;
    // Starting a renderer and the editor takes seconds; with `keepsSpare` on, a page made ahead
    // of time waits here and the next new key takes it, so a new tab shows its text at once.
    bool keepsSpare = false;
    std::shared_ptr<QObject> spare;
    // The Kubernetes workspace made its editors' pages ahead of time (once per run).
    bool k8sSurfacesPrewarmed = false;
};

} // namespace obre
