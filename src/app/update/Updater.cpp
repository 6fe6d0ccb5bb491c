#include "app/update/Updater.h"

#include "app/AppInfo.h"
#include "app/update/UpdatePreflight.h"
#include "console/AppLogger.h"
#include "platform/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>

namespace obre {

namespace {

constexpr auto source = LogSource::system;

std::optional<QString> setting(const char *name)
{
    const QString key = QString::fromLatin1(name);
    const QString fromEnvironment = qEnvironmentVariable(name);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QVariant value = UserDefaults::standard().value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

Updater::Settings Updater::Settings::fromEnvironmentAndDefaults()
{
    return {setting(updatePublicKeyKey), setting(updateFeedKey)};
}

Updater::Updater(const Settings &settings, Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
{
    m_clearStatus.setSingleShot(true);
    connect(&m_clearStatus, &QTimer::timeout, this, [this] { setStatus(QString(), false); });
    AppLogger &log = AppLogger::shared();
    const auto preflight = updatePreflight(settings.publicKey, settings.feedAddress);
    if (!preflight) {
        log.error(
            QStringLiteral("[Updater] DISABLED — %1. Action: %2").arg(preflight.error().reason, preflight.error().hint),
            source);
        m_configurationError = preflight.error().reason;
        return;
    }
    log.info(QStringLiteral("[Updater] Preflight OK — feed host %1, %2 accepted (32 bytes)")
                 .arg(*preflight, QString::fromLatin1(updatePublicKeyKey)),
             source);
    const QByteArray key = QByteArray::fromBase64(settings.publicKey->trimmed().toLatin1());
    if (const std::optional<QString> error = ed25519KeyError(key)) {
        log.error(QStringLiteral("[Updater] %1 start failed — domain=OpenSSL code=0 reason=%2")
                      .arg(QString::fromLatin1(updaterName), *error),
                  source);
        m_configurationError = *error;
        return;
    }
    m_publicKey = key;
    m_feed = QUrl(settings.feedAddress->trimmed());
    if (!m_env.network)
        m_env.network = new QNetworkAccessManager(this);
    log.info(QStringLiteral("[Updater] %1 started OK").arg(QString::fromLatin1(updaterName)), source);
}

void Updater::checkForUpdates()
{
    if (!isRunning()) {
        AppLogger::shared().warning(
            QStringLiteral("[Updater] checkForUpdates() called but %1 is not running (%2)")
                .arg(QString::fromLatin1(updaterName), m_configurationError.value_or(QStringLiteral("unknown"))),
            source);
        return;
    }
    AppLogger::shared().activity(QStringLiteral("[Updater] User-initiated update check"), source);
    setStatus(QStringLiteral("Checking for updates…"), false);
    start(true);
}

void Updater::checkInBackground()
{
    if (isRunning())
        start(false);
}

void Updater::start(bool userInitiated)
{
    if (m_reply)
        return;
    QNetworkRequest request(*m_feed);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60000);
    if (m_env.tls)
        request.setSslConfiguration(*m_env.tls);
    QNetworkReply *reply = m_env.network->get(request);
    m_reply = reply;
    emit canCheckForUpdatesChanged();
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] {
        reply->deleteLater();
        m_reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError)
            finish({}, int(reply->error()), reply->errorString(), userInitiated);
        else if (status != 200)
            finish({}, status, QStringLiteral("HTTP status %1").arg(status), userInitiated);
        else
            finish(reply->readAll(), 0, QString(), userInitiated);
        emit canCheckForUpdatesChanged();
    });
}

void Updater::finish(const QByteArray &body, int errorCode, const QString &errorText, bool userInitiated)
{
    if (!errorText.isEmpty())
        return fail(QStringLiteral("Network"), errorCode, errorText, userInitiated);
    const auto entries = parseAppcast(body);
    if (!entries)
        return fail(QStringLiteral("Appcast"), 1, QStringLiteral("The appcast is not valid: ") + entries.error(),
                    userInitiated);
    std::optional<AppcastEntry> newest;
    for (const AppcastEntry &entry : *entries) {
        if (const auto field = entry.controlCharacterField()) {
            AppLogger::shared().warning(
                QStringLiteral("[Updater] Refused an appcast entry: its %1 holds a line break or another control "
                               "character")
                    .arg(*field),
                source);
            continue;
        }
        const QString name = QStringLiteral("OBRE %1 (build %2)").arg(entry.displayVersion(), entry.version);
        if (!entry.signature || entry.signature->isEmpty()) {
            AppLogger::shared().warning(
                QStringLiteral("[Updater] Refused appcast entry %1: it is not signed").arg(name), source);
            continue;
        }
        if (!verifyEd25519(*m_publicKey, entry.signedBytes(), *entry.signature)) {
            AppLogger::shared().warning(
                QStringLiteral("[Updater] Refused appcast entry %1: its signature does not verify").arg(name), source);
            continue;
        }
        if (isNewerVersion(entry.displayVersion(), m_env.currentVersion)
            && (!newest || isNewerVersion(entry.displayVersion(), newest->displayVersion())))
            newest = entry;
    }
    m_available = newest;
    if (!newest) {
        AppLogger::shared().info(QStringLiteral("[Updater] No update available — OBRE is up to date"), source);
        setStatus(QStringLiteral("OBRE is up to date."), true);
        emit noUpdateFound(userInitiated);
        return;
    }
    AppLogger::shared().info(
        QStringLiteral("[Updater] Update available: OBRE %1 (build %2)").arg(newest->displayVersion(), newest->version),
        source);
    setStatus(QStringLiteral("Update available: ") + newest->displayVersion(), true);
    emit updateFound(*newest, userInitiated);
}

void Updater::fail(const QString &domain, int code, const QString &reason, bool userInitiated)
{
    AppLogger::shared().error(
        QStringLiteral("[Updater] Update check failed — domain=%1 code=%2 reason=%3").arg(domain).arg(code).arg(reason),
        source);
    setStatus(QStringLiteral("Update check failed: ") + reason, true);
    emit checkFailed(reason, userInitiated);
}

void Updater::setStatus(const QString &text, bool expires)
{
    m_clearStatus.stop();
    if (expires)
        m_clearStatus.start(m_env.statusLifeMs);
    if (m_lastStatus == text)
        return;
    m_lastStatus = text;
    emit lastStatusChanged();
}

} // namespace obre

#include "moc_Updater.cpp"
