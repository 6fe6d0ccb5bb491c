/*
 * Looks for a newer version in a signed feed, with one request under way at a time. Construction
 * decides once whether checks can run: the settings must pass the preflight and the key check, or
 * m_publicKey stays empty and no request is sent later. A check goes from start() to a network
 * reply, whose finished handler hands the body or the error to the static judge(), which logs the
 * result and returns an Outcome. If the updater still exists, apply() turns that Outcome into the
 * status text, the stored entry and a signal.
 */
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

// An empty environment variable counts as unset and falls through to the stored defaults. A stored
// value that is not a string gives nullopt, while a stored empty string is returned as it is.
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
    // A passed preflight means that both settings are present, so they are dereferenced without
    // another test. The 32 key bytes take 44 base64 characters, padding included.
    const QByteArray key = QByteArray::fromBase64(settings.publicKey->trimmed().toLatin1());
    if (const std::optional<QString> error = ed25519KeyError(key)) {
        log.error(QStringLiteral("[Updater] %1 start failed — domain=OpenSSL code=0 reason=%2")
                      .arg(QString::fromLatin1(updaterName), *error),
                  source);
        m_configurationError = *error;
        return;
    }
    // isRunning() looks at m_publicKey alone, so it is set only after both checks have passed, and
    // together with m_feed: start() dereferences the two without testing them.
    m_publicKey = key;
    m_feed = QUrl(settings.feedAddress->trimmed());
    if (!m_env.network) {
        m_env.network = new QNetworkAccessManager(this);
        m_ownsNetwork = true;
    }
    log.info(QStringLiteral("[Updater] %1 started OK").arg(QString::fromLatin1(updaterName)), source);
}

Updater::~Updater()
{
    // The pending reply would go with our own network: it is let go to finish on its own.
    if (auto *reply = qobject_cast<QNetworkReply *>(m_reply.data()); reply && m_ownsNetwork) {
        // The network is a child of the updater, and ~QObject deletes children, so it must be
        // detached first. It then deletes itself once the reply has finished. A network handed in
        // through the environment is left alone.
        m_env.network->setParent(nullptr);
        connect(reply, &QNetworkReply::finished, m_env.network, &QObject::deleteLater);
    }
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
    // In milliseconds. A request that stalls this long is aborted by Qt and reaches the finished
    // handler as an error; without the limit m_reply could stay set and hold back later checks.
    request.setTransferTimeout(60000);
    if (m_env.tls)
        request.setSslConfiguration(*m_env.tls);
    QNetworkReply *reply = m_env.network->get(request);
    // Set before the signal goes out, so that a slot asking canCheckForUpdates() already gets
    // false.
    m_reply = reply;
    emit canCheckForUpdatesChanged();
    // The reply, not the updater, carries the result: one arriving after the updater has gone is
    // still logged.
    connect(reply, &QNetworkReply::finished, reply,
            [self = QPointer(this), reply, userInitiated, key = *m_publicKey, version = m_env.currentVersion] {
                reply->deleteLater();
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // A non-empty error text is what makes judge() report a failure. Qt does not count
                // a status such as 204 as an error, so anything but 200 is given its own text
                // here, with the status as the code.
                const Outcome outcome = reply->error() != QNetworkReply::NoError
                    ? judge({}, int(reply->error()), reply->errorString(), key, version)
                    : status != 200 ? judge({}, status, QStringLiteral("HTTP status %1").arg(status), key, version)
                                    : judge(reply->readAll(), 0, QString(), key, version);
                // Up to this point only the captured copies of the key and version are used,
                // because the updater may be gone by now.
                if (!self)
                    return;
                // deleteLater() takes effect only back in the event loop, so the pointer is
                // cleared by hand. A slot called from apply() can then already start another
                // check.
                self->m_reply = nullptr;
                self->apply(outcome, userInitiated);
                emit self->canCheckForUpdatesChanged();
            });
}

Updater::Outcome Updater::judge(const QByteArray &body, int errorCode, const QString &errorText,
                                const QByteArray &publicKey, const QString &currentVersion)
{
    if (!errorText.isEmpty())
        return failure(QStringLiteral("Network"), errorCode, errorText);
    const auto entries = parseAppcast(body);
    if (!entries)
        return failure(QStringLiteral("Appcast"), 1, QStringLiteral("The appcast is not valid: ") + entries.error());
    std::optional<AppcastEntry> newest;
    for (const AppcastEntry &entry : *entries) {
        // Comes before the name is put together: for an entry refused here the log gets the name
        // of the field, not its text.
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
        // Versions are compared only after this, so an entry that does not verify can neither be
        // offered nor hide a lower one that does.
        if (!verifyEd25519(publicKey, entry.signedBytes(), *entry.signature)) {
            AppLogger::shared().warning(
                QStringLiteral("[Updater] Refused appcast entry %1: its signature does not verify").arg(name), source);
            continue;
        }
        // With 2.0 running and verified entries 2.1, 2.3 and 2.2 in that order, newest becomes
        // 2.1, then 2.3, and stays there. Of two equal versions the first in the feed is kept. The
        // build number plays no part.
        if (isNewerVersion(entry.displayVersion(), currentVersion)
            && (!newest || isNewerVersion(entry.displayVersion(), newest->displayVersion())))
            newest = entry;
    }
    if (!newest) {
        AppLogger::shared().info(QStringLiteral("[Updater] No update available — OBRE is up to date"), source);
        return {};
    }
    AppLogger::shared().info(
        QStringLiteral("[Updater] Update available: OBRE %1 (build %2)").arg(newest->displayVersion(), newest->version),
        source);
    return {Outcome::found, newest, {}};
}

Updater::Outcome Updater::failure(const QString &domain, int code, const QString &reason)
{
    AppLogger::shared().error(
        QStringLiteral("[Updater] Update check failed — domain=%1 code=%2 reason=%3").arg(domain).arg(code).arg(reason),
        source);
    return {Outcome::failed, std::nullopt, reason};
}

void Updater::apply(const Outcome &outcome, bool userInitiated)
{
    switch (outcome.kind) {
    case Outcome::none:
        m_available.reset();
        setStatus(QStringLiteral("OBRE is up to date."), true);
        emit noUpdateFound(userInitiated);
        return;
    case Outcome::found:
        m_available = outcome.entry;
        setStatus(QStringLiteral("Update available: ") + outcome.entry->displayVersion(), true);
        emit updateFound(*outcome.entry, userInitiated);
        return;
    // m_available is left as it was, so an update found earlier stays on offer after a failed
    // check.
    case Outcome::failed:
        setStatus(QStringLiteral("Update check failed: ") + outcome.reason, true);
        emit checkFailed(outcome.reason, userInitiated);
        return;
    }
}

void Updater::setStatus(const QString &text, bool expires)
{
    // Stopped even if the text stays the same, so a repeated message gets its full life again and
    // an older timer cannot wipe a text that should stay, such as the one shown during a check.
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
