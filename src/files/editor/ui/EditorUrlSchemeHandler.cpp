#include "files/editor/ui/EditorUrlSchemeHandler.h"

#include "core/Diagnostics.h"
#include "files/editor/EditorAssetResolver.h"
#include "files/editor/EditorDocumentStore.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace obre {

using namespace Qt::StringLiterals;

EditorUrlSchemeHandler::EditorUrlSchemeHandler(std::optional<QString> assetsRoot, EditorDocumentStore &documents,
                                               QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_assetsRoot(std::move(assetsRoot))
    , m_documents(documents)
{
}

void EditorUrlSchemeHandler::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(EditorAssets::scheme).name() == EditorAssets::scheme)
        return;
    QWebEngineUrlScheme scheme(EditorAssets::scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure and standard, so the page's workers and modules load from it like from a site;
    // nothing of it reaches the network.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void EditorUrlSchemeHandler::serveDocument(QWebEngineUrlRequestJob *job)
{
    const auto nonce = EditorDocumentStore::requestedNonce(job->requestUrl(), job->initiator(), job->requestMethod());
    if (!nonce) {
        diagnostic(u"Editor", u"Refused a document request: "_s + nonce.error());
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    std::optional<QByteArray> text = m_documents.take(*nonce);
    if (!text) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *body = new QBuffer(job);
    body->setData(std::move(*text));
    body->open(QIODevice::ReadOnly);
    job->reply("text/plain;charset=utf-8", body);
}

void EditorUrlSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (EditorDocumentStore::isDocumentAddress(job->requestUrl())) {
        serveDocument(job);
        return;
    }
    const EditorAssets::Resolution resolution = EditorAssets::resolve(job->requestUrl(), m_assetsRoot);
    const auto *allow = std::get_if<EditorAssets::Allow>(&resolution);
    // The engine's request job answers only with a body under status 200 or with a failure:
    // it cannot send a status code or headers of our own. A refused or unreadable asset is
    // therefore answered as not found, and the reason stays here; answering it under 200
    // would hand the page an error text as if it were the file.
    if (!allow) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile file(allow->filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *body = new QBuffer(job);
    body->setData(file.readAll());
    body->open(QIODevice::ReadOnly);
    job->reply(allow->mimeType.toUtf8(), body);
}

} // namespace obre

#include "moc_EditorUrlSchemeHandler.cpp"
