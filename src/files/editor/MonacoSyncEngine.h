#pragma once

#include "files/editor/EditorBridge.h"
#include "files/editor/EditorLanguage.h"
#include "files/editor/EditorText.h"
#include "files/editor/EditorTheme.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class QTimer;

namespace obre {

// What a host wants the editor to show.
struct EditorDocument {
    QString text;
    EditorLanguage language = EditorLanguage::plainText;
    bool isEditable = true;
    std::optional<QString> uri; // the document's model address on the page ("obre-monaco://…")

    bool operator==(const EditorDocument &) const = default;
};

// Keeps one editor page in step with its host: remembers what it last sent and sends only
// the difference; the page's edits come back to the host without echoing to the page.
// UI thread only.
class MonacoSyncEngine : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultContentTimeout{3000};

    explicit MonacoSyncEngine(QObject *parent = nullptr);
    ~MonacoSyncEngine() override;

    void attach(EditorBridge *bridge);
    // Takes the handlers off the bridge and fails every open content request.
    void detach();
    // Brings the page to the document. `controller`, when given, is wired to this engine.
    void update(const EditorDocument &document, OBREEditorController *controller,
                std::function<void(const QString &)> onContentChange, std::function<void()> onReady);
    // Hears each selection the page reports (the host showing the page now; replaces the one before).
    void setSelectionHandler(std::function<void(const EditorEvent::SelectionChanged &)> handler)
    {
        m_onSelectionChange = std::move(handler);
    }
    // Hears the page's right-clicks and whether the page holds Escape now (the host showing the
    // page now; replaces the ones before).
    void setInteractionHandlers(std::function<void(const EditorEvent::ContextMenuRequested &)> onContextMenu,
                                std::function<void(bool held)> onEscapeHeld)
    {
        m_onContextMenu = std::move(onContextMenu);
        m_onEscapeHeld = std::move(onEscapeHeld);
    }
    void edit(EditorCommand::EditAction action) { send(EditorCommand::Edit{action}); }
    // Sent with the next update when it differs from the theme last sent.
    void setTheme(const EditorTheme &theme);
    // Forgets everything sent (the page went away); open content requests fail.
    void reset();
    // The page's current text, or an error: no bridge, no answer in time, the page reset.
    void requestContent(EditorTextCompletion completion);

    void setContentTimeout(std::chrono::milliseconds timeout) { m_contentTimeout = timeout; }
    std::optional<QString> editorText() const { return m_editorText; }

private:
    void handleTransport(const EditorTransportEvent &event);
    void handleSemantic(const EditorSemanticEvent &event);
    void send(const OutboundCommand &command);
    void failPending(EditorTextError error);

    QPointer<EditorBridge> m_bridge;
    std::optional<QString> m_editorText;
    std::optional<EditorLanguage> m_lastSentLanguage;
    std::optional<QString> m_lastSentURI;
    std::optional<bool> m_lastSentReadOnly;
    bool m_modelEstablished = false;
    std::optional<EditorTheme> m_theme;
    std::optional<QString> m_lastSentThemeId;
    std::function<void(const QString &)> m_onContentChange;
    std::function<void()> m_onReady;
    std::function<void(const EditorEvent::SelectionChanged &)> m_onSelectionChange;
    std::function<void(const EditorEvent::ContextMenuRequested &)> m_onContextMenu;
    std::function<void(bool)> m_onEscapeHeld;
    struct PendingRequest {
        EditorTextCompletion completion;
        QTimer *timer = nullptr;
    };
    QHash<QString, PendingRequest> m_pending;
    std::chrono::milliseconds m_contentTimeout = defaultContentTimeout;
};

} // namespace obre
