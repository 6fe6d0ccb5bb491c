#pragma once

#include "files/editor/MonacoSyncEngine.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace obre {

class EditorWebView;
class MonacoHostStore;

// An editor page and its engine, kept together; views borrow the page while they show it.
// When the page's process dies the host reloads it, a few times at most in a row.
class MonacoHost : public QObject {
    Q_OBJECT
public:
    static constexpr int maxReloadsInARow = 3;
    // A spare is made only once no page was given a command for this long.
    static constexpr std::chrono::milliseconds spareAfterQuiet{1000};

    explicit MonacoHost(QString key, QObject *parent = nullptr);
    ~MonacoHost() override;

    // The store's host for the key, made when there is none (the store's spare when it keeps one).
    static std::shared_ptr<MonacoHost> forKey(MonacoHostStore &store, const QString &key);
    // Has the store keep a spare page from now on; the first is made after `delay`, each next
    // one the same time after the previous was taken, so making it never competes with the tab
    // that took it, and either only once no page was given a command for `spareAfterQuiet`.
    // The store must outlive the application's event loop.
    static void keepSpare(MonacoHostStore &store, std::chrono::milliseconds delay);
    // Once per run: makes the hosts of the drawer's YAML panel ("drawer-yaml") and of the
    // ConfigMap preview ("configmap-preview") where they are missing, so that their pages load
    // in the background before the Kubernetes workspace first shows them.
    static void prewarmKubernetesSurfaces(MonacoHostStore &store);

    const QString &key() const { return m_key; }
    EditorWebView *webView() const;
    MonacoSyncEngine &engine() { return m_engine; }
    int reloadsInARow() const { return m_reloadsInARow; }

signals:
    // The page was loaded again after its process died; the engine sent nothing to it yet.
    void pageReloaded();

private:
    static void makeSpareLater(MonacoHostStore &store, std::chrono::milliseconds delay);
    void recover();
    void releasePage();

    QString m_key;
    MonacoSyncEngine m_engine;
    QPointer<EditorWebView> m_webView;
    int m_reloadsInARow = 0;
};

} // namespace obre
