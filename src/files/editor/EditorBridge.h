#pragma once

#include "files/editor/EditorProtocol.h"

#include <QStringList>

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace obre {

// The application's end of the channel to one editor page: reads what the page posts into
// events for two handlers, and turns commands into calls of the page's dispatch function,
// holding them back, in order, until the page says it is ready. UI thread only.
class EditorDocumentStore;

class EditorBridge : public QObject {
    Q_OBJECT
public:
    // Runs one script in the page and reports the evaluation's error text, or none. It may
    // never report (a page that went away).
    using ScriptRunner =
        std::function<void(const QString &script, std::function<void(const std::optional<QString> &error)> done)>;

    // Takes a long text the page holds under a key, forgetting it there; none when the page
    // no longer has it. It may never report (a page that went away).
    using TextTaker = std::function<void(const QString &key, std::function<void(const std::optional<QString> &text)> done)>;

    explicit EditorBridge(QObject *parent = nullptr);
    ~EditorBridge() override;

    // The page's script call for a command: "window.obreEditor.dispatch(<envelope>);".
    static QString dispatchScript(const OutboundCommand &command, const QString &textURL = {});
    // How long ago any bridge last handed a command to its page; none when none has yet.
    static std::optional<std::chrono::milliseconds> sinceLastDelivery();

    // Where texts too long to write into a command wait for the page to read them; without
    // one every text travels in its command.
    void setDocumentStore(EditorDocumentStore *store) { m_documents = store; }

    void attach(ScriptRunner runner, TextTaker taker = nullptr);
    // Drops the handlers and the held-back commands; the ready flag stays.
    void detach();
    bool isAttached() const { return m_attached; }
    // The page's editor exists.
    bool isReady() const { return m_ready; }
    // The page takes commands (it holds them until its editor exists).
    bool isListening() const { return m_listening || m_ready; }
    qsizetype pendingCount() const { return m_pending.size(); }

    // Evaluated now when the page listens, held back before that, dropped when detached.
    void send(const OutboundCommand &command);
    // One message body the page posted; unheard while detached. Events reach the handlers in
    // the order posted; one naming a held text waits, with those after it, until the text is taken.
    void receive(const QVariant &body);
    // The page is loading again (a reload, or after its process died): what is sent from now
    // waits for the new page's ready message instead of reaching a page that cannot run it.
    void pageLoadStarted();

    std::function<void(const EditorTransportEvent &)> onTransport;
    std::function<void(const EditorSemanticEvent &)> onSemantic;

private:
    void deliver(const OutboundCommand &command);
    QString offerText(const OutboundCommand &command);
    void withdrawOffers();
    void processInbound();
    void handle(const EditorInboundEvent &event);

    ScriptRunner m_runner;
    TextTaker m_taker;
    QList<EditorInboundEvent> m_inbound;
    bool m_taking = false;
    quint64 m_generation = 0; // a new page makes older takes void
    QList<OutboundCommand> m_pending;
    EditorDocumentStore *m_documents = nullptr;
    QStringList m_offered; // nonces of texts the page may not have read yet
    bool m_attached = false;
    bool m_ready = false;
    bool m_listening = false;
};

} // namespace obre
