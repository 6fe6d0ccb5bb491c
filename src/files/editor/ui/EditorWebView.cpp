#include "files/editor/ui/EditorWebView.h"

#include "core/Diagnostics.h"
#include "core/EscapeHold.h"
#include "files/editor/EditorAssetResolver.h"
#include "files/editor/EditorBridge.h"
#include "files/editor/EditorDocumentStore.h"
#include "files/editor/ui/EditorUrlSchemeHandler.h"
#include "platform/WebEngineSandbox.h"

#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <QPointer>
#include <QVBoxLayout>
#include <QQuickWindow>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The page posts JSON text with window.obreBridgePost(text); until the channel is up the
// texts wait, in order.
constexpr auto channelShim = R"JS(
(function () {
  var endpoint = null, waiting = [];
  window.obreBridgePost = function (text) {
    if (endpoint) { endpoint.post(text); } else { waiting.push(text); }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    endpoint = channel.objects.obreBridge;
    waiting.forEach(function (text) { endpoint.post(text); });
    waiting = [];
  });
})();
)JS";

std::optional<QString> stringResult(const QVariant &result)
{
    return result.typeId() == QMetaType::QString ? std::optional(result.toString()) : std::nullopt;
}

QWebEngineScript pageScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

class EditorPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // The page shows only itself: no navigation away, no new windows.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || url.scheme() == QLatin1StringView(EditorAssets::scheme);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        if (level == ErrorMessageLevel || qEnvironmentVariableIsSet("OBRE_DEBUG_EDITOR"))
            diagnostic(u"Editor", u"%1 (%2:%3)"_s.arg(message, source, QString::number(line)));
    }
};

} // namespace

EditorChannelEndpoint::EditorChannelEndpoint(EditorBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
{
}

void EditorChannelEndpoint::post(const QVariant &body)
{
    m_bridge.receive(body);
}

void EditorWebView::prepareEngine()
{
    allowWebEngineAsRoot();
    EditorUrlSchemeHandler::registerScheme();
    // With the engine's GPU path a page is a texture, and Qt composes the whole window it sits
    // in through OpenGL from then on, hidden as the page may be: every terminal of that window
    // then pays several milliseconds a frame. A page composed in software is painted like any
    // other widget and the window stays raster. The price: pages draw without the GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--process-per-")) {
        flags += flags.isEmpty() ? "--process-per-site" : " --process-per-site";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

QWebEngineProfile &EditorWebView::profile()
{
    // Made once and kept to the end: pages still alive at exit must not outlive it.
    static QWebEngineProfile *shared = [] {
        auto *profile = new QWebEngineProfile();
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->installUrlSchemeHandler(
            EditorAssets::scheme, new EditorUrlSchemeHandler(EditorAssets::locateRoot(), documentStore(), profile));
        return profile;
    }();
    return *shared;
}

EditorDocumentStore &EditorWebView::documentStore()
{
    static EditorDocumentStore store;
    return store;
}

EditorWebView::EditorWebView(QWidget *parent)
    : QWidget(parent)
    , m_view(new QWebEngineView(this))
    , m_bridge(new EditorBridge(this))
{
    auto *page = new EditorPage(&profile(), m_view);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    page->setBackgroundColor(QColor(0x19, 0x1A, 0x1B));
    // On the page, not the profile: a renderer started after a crash gets the page's scripts.
    static const QString channelLibrary = [] {
        QFile file(u":/qtwebchannel/qwebchannel.js"_s);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }();
    page->scripts().insert(pageScript(u"qwebchannel"_s, channelLibrary));
    page->scripts().insert(pageScript(u"obre-channel-shim"_s, QString::fromUtf8(channelShim)));
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);

    auto *channel = new QWebChannel(page);
    channel->registerObject(u"obreBridge"_s, new EditorChannelEndpoint(*m_bridge, channel));
    page->setWebChannel(channel);

    m_bridge->setDocumentStore(&documentStore());
    QPointer<QWebEnginePage> weakPage(page);
    m_bridge->attach([weakPage](const QString &script, auto done) {
        if (!weakPage)
            return;
        const QString guarded = u"(function(){try{"_s + script
            + u"return null;}catch(e){return String(e && e.message || e);}})()"_s;
        weakPage->runJavaScript(guarded, QWebEngineScript::MainWorld,
                                [done](const QVariant &result) { done(stringResult(result)); });
    }, [weakPage](const QString &key, auto done) {
        // The page names its own keys; anything but letters and digits is refused unread.
        const bool plain = !key.isEmpty() && key.size() <= 64
            && std::all_of(key.begin(), key.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; });
        if (!weakPage || !plain) {
            done(std::nullopt);
            return;
        }
        // A return value crosses to this process as a plain string, without the JSON layers
        // of the web channel, which cost seconds for ten megabytes.
        // The text comes after one mark character: the engine's conversion would drop a
        // leading byte-order mark.
        weakPage->runJavaScript(u"(function(){var t=window.obreEditor.takeText('%1');return t===null?null:'>'+t;})()"_s.arg(key),
                                QWebEngineScript::MainWorld, [done](const QVariant &result) {
                                    std::optional<QString> text = stringResult(result);
                                    if (text)
                                        text->remove(0, 1);
                                    done(text);
                                });
    });
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_bridge->pageLoadStarted();
        setHoldsEscape(false);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                // A process that ended normally leaves the page blank all the same.
                m_bridge->pageLoadStarted();
                setHoldsEscape(false);
                diagnostic(u"Editor", u"The editor page's process ended (status %1, code %2)"_s.arg(int(status)).arg(code));
                if (onProcessTerminated)
                    onProcessTerminated();
            });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    loadEditorPage();
}

EditorWebView::~EditorWebView()
{
    m_bridge->detach();
}

QWebEnginePage *EditorWebView::page() const
{
    return m_view->page();
}

void EditorWebView::setHoldsEscape(bool held)
{
    m_holdsEscape = held;
    EscapeHold::set(this, held);
}

// Claiming the key's shortcut override keeps every shortcut off it: the key press then comes
// to the page.
bool EditorWebView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && m_holdsEscape
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void EditorWebView::loadEditorPage()
{
    m_bridge->pageLoadStarted();
    m_view->page()->load(EditorAssets::pageUrl());
}

} // namespace obre

#include "moc_EditorWebView.cpp"
