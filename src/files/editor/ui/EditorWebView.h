#pragma once

#include <QObject>
#include <QVariant>
#include <QWidget>

#include <functional>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace obre {

class EditorBridge;
class EditorDocumentStore;

// What the page reaches through the web channel under "obreBridge".
class EditorChannelEndpoint : public QObject {
    Q_OBJECT
public:
    explicit EditorChannelEndpoint(EditorBridge &bridge, QObject *parent = nullptr);

    // One message as the page posted it: JSON text.
    Q_INVOKABLE void post(const QVariant &body);

private:
    EditorBridge &m_bridge;
};

// One web view showing the editor page, with the page's bridge. UI thread only.
class EditorWebView : public QWidget {
    Q_OBJECT
public:
    explicit EditorWebView(QWidget *parent = nullptr);
    ~EditorWebView() override;

    // Before the application object is made: declares the editor scheme, and has every editor
    // page share one renderer process unless the engine's flags already choose a process
    // model ("--process-per-…"). Ten editors take about 0.6 GB that way, 1 GB with one
    // renderer each. Pages are composed in software and drawn into their window like any
    // widget (see the definition).
    static void prepareEngine();

    // The profile every editor page shares: nothing stored on disk, the editor scheme served.
    static QWebEngineProfile &profile();
    // The texts waiting for the pages of that profile to read them.
    static EditorDocumentStore &documentStore();

    EditorBridge &bridge() const { return *m_bridge; }
    QWebEnginePage *page() const;
    // Loads the editor page again; what is sent meanwhile waits for it to say it is ready.
    void loadEditorPage();
    // Called after the page's process ended other than normally.
    std::function<void()> onProcessTerminated;
    // While the page has something of its own open that Escape closes (a find bar, a
    // suggestion list), Escape goes to the page and to no shortcut or handler around it.
    void setHoldsEscape(bool held);
    bool holdsEscape() const { return m_holdsEscape; }

protected:
    bool event(QEvent *event) override;

private:
    QWebEngineView *m_view = nullptr;
    EditorBridge *m_bridge = nullptr;
    bool m_holdsEscape = false;
};

} // namespace obre
