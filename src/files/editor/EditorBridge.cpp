#include "files/editor/EditorBridge.h"

#include "files/editor/EditorDocumentStore.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace obre {

using namespace Qt::StringLiterals;

EditorBridge::EditorBridge(QObject *parent)
    : QObject(parent)
{
}

EditorBridge::~EditorBridge()
{
    withdrawOffers();
}

namespace {
// UI thread only, as the bridges are.
QElapsedTimer &lastDelivery()
{
    static QElapsedTimer timer;
    return timer;
}
} // namespace

std::optional<std::chrono::milliseconds> EditorBridge::sinceLastDelivery()
{
    if (!lastDelivery().isValid())
        return std::nullopt;
    return std::chrono::milliseconds(lastDelivery().elapsed());
}

QString EditorBridge::dispatchScript(const OutboundCommand &command, const QString &textURL)
{
    return u"window.obreEditor.dispatch("_s + encodedJSON(command, textURL) + u");"_s;
}

QString EditorBridge::offerText(const OutboundCommand &command)
{
    const QString *text = commandText(command);
    if (!m_documents || !text || text->size() <= EditorProtocol::inlineTextLimit)
        return {};
    m_offered.removeIf([this](const QString &nonce) { return !m_documents->contains(nonce); });
    const QString nonce = m_documents->offer(text->toUtf8());
    m_offered.append(nonce);
    return EditorDocumentStore::address(nonce).toString();
}

void EditorBridge::withdrawOffers()
{
    if (m_documents)
        for (const QString &nonce : std::as_const(m_offered))
            m_documents->withdraw(nonce);
    m_offered.clear();
}

void EditorBridge::attach(ScriptRunner runner, TextTaker taker)
{
    if (m_attached)
        return;
    m_runner = std::move(runner);
    m_taker = std::move(taker);
    m_attached = true;
}

void EditorBridge::detach()
{
    if (!m_attached)
        return;
    m_attached = false;
    m_runner = nullptr;
    m_taker = nullptr;
    onTransport = nullptr;
    onSemantic = nullptr;
    m_pending.clear();
    withdrawOffers();
}

void EditorBridge::send(const OutboundCommand &command)
{
    if (!m_attached)
        return;
    if (isListening())
        deliver(command);
    else
        m_pending.append(command);
}

void EditorBridge::deliver(const OutboundCommand &command)
{
    if (!m_attached || !m_runner)
        return;
    lastDelivery().start();
    QPointer<EditorBridge> self(this);
    m_runner(dispatchScript(command, offerText(command)), [self](const std::optional<QString> &error) {
        if (!error)
            return;
        // Reported later, never from inside the caller's send.
        QTimer::singleShot(0, self, [self, reason = u"evaluateJavaScript: "_s + *error] {
            if (self && self->onTransport)
                self->onTransport(EditorEvent::DecodeFailed{reason});
        });
    });
}

void EditorBridge::receive(const QVariant &body)
{
    // Detached, the bridge is no longer the page's listener: what the page posts goes unheard.
    if (!m_attached)
        return;
    m_inbound.append(readInboundMessage(body));
    if (!m_taking)
        processInbound();
}

void EditorBridge::processInbound()
{
    while (!m_taking && !m_inbound.isEmpty()) {
        const auto *semantic = std::get_if<EditorSemanticEvent>(&m_inbound.front());
        const auto *changed = semantic ? std::get_if<EditorEvent::ContentChanged>(semantic) : nullptr;
        if (!changed || !changed->textRef) {
            handle(m_inbound.takeFirst());
            continue;
        }
        if (!m_taker) {
            m_inbound.removeFirst();
            if (onTransport)
                onTransport(EditorEvent::DecodeFailed{u"no way to take a held text"_s});
            continue;
        }
        m_taking = true;
        QPointer<EditorBridge> self(this);
        m_taker(*changed->textRef, [self, generation = m_generation](const std::optional<QString> &text) {
            if (!self || generation != self->m_generation)
                return;
            // Handled later, never from inside the caller's receive.
            QTimer::singleShot(0, self, [self, generation, text] {
                if (!self || generation != self->m_generation || self->m_inbound.isEmpty())
                    return;
                auto changed = std::get<EditorEvent::ContentChanged>(
                    std::get<EditorSemanticEvent>(self->m_inbound.takeFirst()));
                self->m_taking = false;
                if (text) {
                    changed.text = *text;
                    changed.textRef.reset();
                    self->handle(EditorSemanticEvent{changed});
                } else if (self->onTransport) {
                    self->onTransport(EditorEvent::DecodeFailed{u"the page no longer holds text "_s + *changed.textRef});
                }
                if (self)
                    self->processInbound();
            });
        });
    }
}

void EditorBridge::handle(const EditorInboundEvent &event)
{
    if (const auto *transport = std::get_if<EditorTransportEvent>(&event)) {
        const bool ready = std::holds_alternative<EditorEvent::BridgeReady>(*transport);
        const bool listening = ready || std::holds_alternative<EditorEvent::PageListening>(*transport);
        if (ready)
            m_ready = true;
        if (listening)
            m_listening = true;
        if (onTransport)
            onTransport(*transport);
        if (listening && m_attached && isListening()) {
            const QList<OutboundCommand> queued = std::exchange(m_pending, {});
            for (const OutboundCommand &command : queued)
                deliver(command);
        }
        return;
    }
    if (onSemantic)
        onSemantic(std::get<EditorSemanticEvent>(event));
}

void EditorBridge::pageLoadStarted()
{
    m_ready = false;
    m_listening = false;
    withdrawOffers();
    // What the old page posted and this bridge has not handled yet goes with it.
    ++m_generation;
    m_inbound.clear();
    m_taking = false;
}

} // namespace obre

#include "moc_EditorBridge.cpp"
