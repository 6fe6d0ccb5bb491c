/*
 * Mirrors a host's document onto the editor page and carries the page's events back. A bridge is
 * attached first; update then compares the document with what was last sent and issues the
 * commands that differ. Edits from the page replace the remembered text before the host hears of
 * them, which stops them echoing. Content requests run beside this: each waits in m_pending under
 * its nonce until an answer, a timeout or failPending removes it.
 */
#include "files/editor/MonacoSyncEngine.h"

#include <QTimer>
#include <QUuid>

namespace obre {

MonacoSyncEngine::MonacoSyncEngine(QObject *parent)
    : QObject(parent)
{
}

MonacoSyncEngine::~MonacoSyncEngine()
{
    // The engine does not own the bridge; the QPointer reads null if the bridge was destroyed
    // first.
    if (m_bridge) {
        m_bridge->onTransport = nullptr;
        m_bridge->onSemantic = nullptr;
    }
    failPending(EditorTextError::pageReset);
}

void MonacoSyncEngine::attach(EditorBridge *bridge)
{
    // Moving to another bridge does not forget what was last sent; only reset() does that.
    if (m_bridge && m_bridge != bridge) {
        m_bridge->onTransport = nullptr;
        m_bridge->onSemantic = nullptr;
    }
    m_bridge = bridge;
    if (!bridge)
        return;
    QPointer<MonacoSyncEngine> self(this);
    bridge->onTransport = [self](const EditorTransportEvent &event) {
        if (self)
            self->handleTransport(event);
    };
    bridge->onSemantic = [self](const EditorSemanticEvent &event) {
        if (self)
            self->handleSemantic(event);
    };
}

void MonacoSyncEngine::detach()
{
    if (m_bridge) {
        m_bridge->onTransport = nullptr;
        m_bridge->onSemantic = nullptr;
    }
    failPending(EditorTextError::pageReset);
}

void MonacoSyncEngine::send(const OutboundCommand &command)
{
    if (m_bridge)
        m_bridge->send(command);
}

void MonacoSyncEngine::setTheme(const EditorTheme &theme)
{
    m_theme = theme;
    // With a bridge the theme goes out at once; without one it is just stored, and a later update
    // sends it.
    if (m_bridge && m_lastSentThemeId != theme.id) {
        send(EditorCommand::SetTheme{theme.id});
        m_lastSentThemeId = theme.id;
    }
}

void MonacoSyncEngine::update(const EditorDocument &document, OBREEditorController *controller,
                              std::function<void(const QString &)> onContentChange, std::function<void()> onReady)
{
    if (!m_bridge)
        return;
    m_onContentChange = std::move(onContentChange);
    m_onReady = std::move(onReady);
    if (controller) {
        QPointer<MonacoSyncEngine> self(this);
        controller->requester = [self](EditorTextCompletion completion) {
            if (!self) {
                completion(std::unexpected(EditorTextError::noEditor));
                return;
            }
            self->requestContent(std::move(completion));
        };
    }
    // The handler of this update, not whichever a later update leaves in place: two views
    // sharing the page each hear that it is ready.
    if (m_onReady && m_bridge->isReady())
        QTimer::singleShot(0, this, [ready = m_onReady] { ready(); });

    if (m_theme && m_lastSentThemeId != m_theme->id) {
        send(EditorCommand::SetTheme{m_theme->id});
        m_lastSentThemeId = m_theme->id;
    }

    const bool readOnly = !document.isEditable;
    // A new model is needed when the address differs from the last one, appears or disappears, or
    // when nothing was set since reset(). After "a", a document with "a" keeps the model, while
    // one without an address gets a new one.
    const bool newModel = document.uri ? (!m_lastSentURI || *m_lastSentURI != *document.uri || !m_modelEstablished)
                                       : (m_lastSentURI.has_value() || !m_modelEstablished);
    if (newModel) {
        send(EditorCommand::SetModel{document.uri.value_or(QString()), document.text,
                                     monacoLanguageId(document.language), readOnly});
        m_lastSentURI = document.uri;
        m_editorText = document.text;
        m_lastSentLanguage = document.language;
        m_lastSentReadOnly = readOnly;
        m_modelEstablished = true;
        // SetModel already carried the text, language and read-only state, so nothing is left to
        // compare.
        return;
    }
    if (m_lastSentReadOnly != readOnly) {
        send(EditorCommand::SetReadOnly{readOnly});
        m_lastSentReadOnly = readOnly;
    }
    // If the user types "ab", handleSemantic stores "ab" here; when the host passes "ab" back, the
    // texts match and the page is left alone. A change of language alone resends the whole text.
    if (m_editorText == document.text && m_lastSentLanguage == document.language)
        return;
    send(EditorCommand::SetContent{document.text, monacoLanguageId(document.language)});
    m_editorText = document.text;
    m_lastSentLanguage = document.language;
}

void MonacoSyncEngine::reset()
{
    m_editorText.reset();
    m_lastSentLanguage.reset();
    m_lastSentURI.reset();
    m_lastSentReadOnly.reset();
    // m_theme itself stays, so the next update sends it again to the fresh page.
    m_lastSentThemeId.reset();
    m_modelEstablished = false;
    failPending(EditorTextError::pageReset);
}

void MonacoSyncEngine::requestContent(EditorTextCompletion completion)
{
    if (!m_bridge || !m_bridge->isAttached()) {
        completion(std::unexpected(EditorTextError::noEditor));
        return;
    }
    const QString nonce = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, nonce] {
        // The entry is copied out and erased before the completion runs, so the completion may
        // start another request. The timer is still emitting its signal here, hence deleteLater.
        const auto it = m_pending.find(nonce);
        if (it == m_pending.end())
            return;
        PendingRequest request = it.value();
        m_pending.erase(it);
        request.timer->deleteLater();
        request.completion(std::unexpected(EditorTextError::noAnswer));
    });
    // Registered before the command is sent, so that even an immediate answer finds its entry.
    m_pending.insert(nonce, {std::move(completion), timer});
    timer->start(m_contentTimeout);
    send(EditorCommand::RequestContent{nonce});
}

void MonacoSyncEngine::failPending(EditorTextError error)
{
    // Emptying the map first means a completion that asks again adds to a new map, neither
    // disturbing this loop nor being failed by it.
    const auto pending = std::exchange(m_pending, {});
    for (const PendingRequest &request : pending) {
        request.timer->deleteLater();
        request.completion(std::unexpected(error));
    }
}

void MonacoSyncEngine::handleTransport(const EditorTransportEvent &event)
{
    if (std::holds_alternative<EditorEvent::BridgeReady>(event) && m_onReady)
        m_onReady();
}

void MonacoSyncEngine::handleSemantic(const EditorSemanticEvent &event)
{
    if (const auto *selection = std::get_if<EditorEvent::SelectionChanged>(&event)) {
        if (m_onSelectionChange)
            m_onSelectionChange(*selection);
        return;
    }
    if (const auto *request = std::get_if<EditorEvent::ContextMenuRequested>(&event)) {
        if (m_onContextMenu)
            m_onContextMenu(*request);
        return;
    }
    if (const auto *escape = std::get_if<EditorEvent::EscapeHeld>(&event)) {
        if (m_onEscapeHeld)
            m_onEscapeHeld(escape->held);
        return;
    }
    const auto *changed = std::get_if<EditorEvent::ContentChanged>(&event);
    if (!changed)
        return;
    // An answer to a waiting request goes to that request alone: the remembered text and the
    // host's change handler are untouched. A nonce no longer waiting, as after a timeout, is
    // handled like an ordinary edit.
    if (changed->nonce) {
        const auto it = m_pending.find(*changed->nonce);
        if (it != m_pending.end()) {
            PendingRequest request = it.value();
            m_pending.erase(it);
            request.timer->deleteLater();
            request.completion(changed->text);
            return;
        }
    }
    // Stored before the handler runs, because the handler may call update with this same text.
    m_editorText = changed->text;
    if (m_onContentChange)
        m_onContentChange(changed->text);
}

} // namespace obre

#include "moc_MonacoSyncEngine.cpp"
