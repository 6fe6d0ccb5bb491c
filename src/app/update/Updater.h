#pragma once

#include "app/update/Appcast.h"

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace obre {

// Tells the user of a newer OBRE: fetches the appcast from the configured feed, keeps only
// entries whose Ed25519 signature verifies with the configured public key, and reports the
// newest one later than the running version with its notes and link. Nothing is downloaded
// or installed: the system's package manager does that. Off while the settings are missing
// or unusable. Every step is an "[Updater]" line in the console log. UI thread only.
class Updater : public QObject {
    Q_OBJECT
public:
    struct Settings {
        std::optional<QString> publicKey;
        std::optional<QString> feedAddress;
        // Environment variable first, then OBRE.conf.
        static Settings fromEnvironmentAndDefaults();
    };
    struct Environment {
        QString currentVersion;
        QNetworkAccessManager *network = nullptr; // none: one of its own
        std::optional<QSslConfiguration> tls;     // none: the system's trust
        int statusLifeMs = 10000;
    };

    Updater(const Settings &settings, Environment environment, QObject *parent = nullptr);
    // A check under way goes on without the updater: its result is still logged.
    ~Updater() override;

    bool isRunning() const { return m_publicKey.has_value(); }
    bool canCheckForUpdates() const { return isRunning() && !m_reply; }
    const QString &lastStatus() const { return m_lastStatus; }
    const std::optional<QString> &configurationError() const { return m_configurationError; }
    const std::optional<AppcastEntry> &availableUpdate() const { return m_available; }

    // The check behind "Check for Updates…"; its result is announced with userInitiated set.
    void checkForUpdates();
    // A quiet check (at start): only a newer version is announced.
    void checkInBackground();

signals:
    void canCheckForUpdatesChanged();
    void lastStatusChanged();
    void updateFound(const obre::AppcastEntry &entry, bool userInitiated);
    void noUpdateFound(bool userInitiated);
    void checkFailed(const QString &reason, bool userInitiated);

private:
    // What a check came to, its log lines written.
    struct Outcome {
        enum Kind { none, found, failed } kind = none;
        std::optional<AppcastEntry> entry;
        QString reason;
    };
    static Outcome judge(const QByteArray &body, int errorCode, const QString &errorText, const QByteArray &publicKey,
                         const QString &currentVersion);
    static Outcome failure(const QString &domain, int code, const QString &reason);

    void start(bool userInitiated);
    void apply(const Outcome &outcome, bool userInitiated);
    void setStatus(const QString &text, bool expires);

    Environment m_env;
    bool m_ownsNetwork = false;
    std::optional<QByteArray> m_publicKey;
    std::optional<QUrl> m_feed;
    std::optional<QString> m_configurationError;
    QString m_lastStatus;
    QTimer m_clearStatus;
    QPointer<QObject> m_reply;
    std::optional<AppcastEntry> m_available;
};

} // namespace obre
