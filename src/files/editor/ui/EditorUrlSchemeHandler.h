#pragma once

#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace obre {

// Serves the editor page and its assets ("obre-editor://app/…") from the assets folder; a
// refused or unreadable address fails the request.
class EditorUrlSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit EditorUrlSchemeHandler(std::optional<QString> assetsRoot, QObject *parent = nullptr);

    // Declares the scheme to the web engine: before the application object is made.
    static void registerScheme();

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    std::optional<QString> m_assetsRoot;
};

} // namespace obre
