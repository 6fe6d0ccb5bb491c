#pragma once

#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace obre {

class EditorDocumentStore;

// Serves the editor page and its assets ("obre-editor://app/…") from the assets folder, and
// the texts waiting in the document store to the page, once each; a refused or unreadable
// address fails the request.
class EditorUrlSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    EditorUrlSchemeHandler(std::optional<QString> assetsRoot, EditorDocumentStore &documents,
                           QObject *parent = nullptr);

    // Declares the scheme to the web engine: before the application object is made.
    static void registerScheme();

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    void serveDocument(QWebEngineUrlRequestJob *job);

    std::optional<QString> m_assetsRoot;
    EditorDocumentStore &m_documents;
};

} // namespace obre
