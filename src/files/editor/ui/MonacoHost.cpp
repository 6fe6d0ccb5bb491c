#include "files/editor/ui/MonacoHost.h"

#include "core/Diagnostics.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorWebView.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>

#include <utility>

namespace obre {

namespace {
QSet<MonacoHost *> &liveHosts()
{
    // Never destroyed: a host kept by a static store goes after every static of this file.
    static auto *hosts = new QSet<MonacoHost *>;
    return *hosts;
}
} // namespace

MonacoHost::MonacoHost(QString key, QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_webView(new EditorWebView)
{
    m_engine.attach(&m_webView->bridge());
    // A store may outlive the application object (the program's lives for the run): the pages
    // of the hosts still kept then go while the web engine, which registered its own clean-up
    // before this one, is still there.
    static const bool releasedAtExit = [] {
        qAddPostRoutine([] {
            for (MonacoHost *host : std::as_const(liveHosts()))
                host->releasePage();
        });
        return true;
    }();
    Q_UNUSED(releasedAtExit);
    liveHosts().insert(this);
    m_webView->onProcessTerminated = [this] { recover(); };
    // A page that came up again ends the run of reloads.
    auto previous = std::move(m_webView->bridge().onTransport);
    m_webView->bridge().onTransport = [this, previous](const EditorTransportEvent &event) {
        if (std::holds_alternative<EditorEvent::BridgeReady>(event))
            m_reloadsInARow = 0;
        if (previous)
            previous(event);
    };
}

EditorWebView *MonacoHost::webView() const
{
    return m_webView;
}

MonacoHost::~MonacoHost()
{
    liveHosts().remove(this);
    releasePage();
}

void MonacoHost::releasePage()
{
    m_engine.detach();
    delete m_webView.data();
}

namespace {
constexpr std::chrono::milliseconds spareAfterTaken{3000};
} // namespace

std::shared_ptr<MonacoHost> MonacoHost::forKey(MonacoHostStore &store, const QString &key)
{
    return std::static_pointer_cast<MonacoHost>(store.host(key, [&store, &key]() -> std::shared_ptr<QObject> {
        if (auto spare = std::static_pointer_cast<MonacoHost>(std::exchange(store.spare, nullptr))) {
            spare->m_key = key;
            makeSpareLater(store, spareAfterTaken);
            return spare;
        }
        return std::make_shared<MonacoHost>(key);
    }));
}

void MonacoHost::keepSpare(MonacoHostStore &store, std::chrono::milliseconds delay)
{
    if (store.keepsSpare)
        return;
    store.keepsSpare = true;
    makeSpareLater(store, delay);
}

void MonacoHost::prewarmKubernetesSurfaces(MonacoHostStore &store)
{
    if (std::exchange(store.k8sSurfacesPrewarmed, true))
        return;
    for (const QString &key : {QStringLiteral("drawer-yaml"), QStringLiteral("configmap-preview")})
        if (!store.hosts.contains(key))
            forKey(store, key);
}

void MonacoHost::makeSpareLater(MonacoHostStore &store, std::chrono::milliseconds delay)
{
    QTimer::singleShot(delay, QCoreApplication::instance(), [&store] {
        if (!store.keepsSpare || store.spare)
            return;
        // The editor pages share one process and its main thread: a spare starting its editor
        // now would hold up a page that is being given a text. It waits for a quiet moment.
        if (const auto since = EditorBridge::sinceLastDelivery(); since && *since < spareAfterQuiet) {
            makeSpareLater(store, spareAfterQuiet - *since);
            return;
        }
        store.spare = std::make_shared<MonacoHost>(QStringLiteral("spare"));
    });
}

void MonacoHost::recover()
{
    m_engine.reset();
    if (m_reloadsInARow >= maxReloadsInARow) {
        diagnostic(u"Editor", QStringLiteral("The editor page of %1 keeps failing; it is not loaded again").arg(m_key));
        return;
    }
    ++m_reloadsInARow;
    // Not from inside the engine's report of the dead process.
    QTimer::singleShot(0, this, [this] {
        m_webView->loadEditorPage();
        emit pageReloaded();
    });
}

} // namespace obre

#include "moc_MonacoHost.cpp"
