/*
 * Turns calls to log() into audit events and keeps the newest ones in memory, while a separate
 * writer handles the file. A call passes the settings' switches, has its message, details and
 * error text redacted, and then goes through record() to the list, the writer, the signals and the
 * SIEM hand-off. At start the writer reads back earlier events, and publishLoaded() joins them to
 * the list on the store's own thread. A generation counter shared by clear() and that load keeps
 * cleared events from coming back.
 */
#include "AuditLogStore.h"
#include "console/AppLogger.h"
#include "AuditLogWriter.h"
#include "console/Redaction.h"
#include "SyslogExporter.h"

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace obre {

namespace {
// The switch of a category that has one, with its default.
std::optional<std::pair<QString, bool>> categorySwitch(AuditCategory category)
{
    switch (category) {
    case AuditCategory::terminal:
        return std::pair{QStringLiteral("audit.terminal"), false};
    case AuditCategory::sftp:
        return std::pair{QStringLiteral("audit.files"), true};
    case AuditCategory::tunnel:
        return std::pair{QStringLiteral("audit.tunnels"), true};
    case AuditCategory::runbook:
        return std::pair{QStringLiteral("audit.runbooks"), true};
    case AuditCategory::security:
        return std::pair{QStringLiteral("audit.security"), true};
    default:
        // Nothing here means the category has no switch of its own, not that it is off; log() then
        // lets it through whenever auditing is enabled.
        return std::nullopt;
    }
}

// The terminal switch ("Log Terminal Submitted Commands") is about what is typed in a
// terminal; opening one and connecting it over SSH are recorded like any other action.
bool isAlwaysRecordedTerminalAction(AuditCategory category, const QString &action)
{
    return category == AuditCategory::terminal
        && (action == QLatin1StringView("terminal_opened") || action == QLatin1StringView("ssh_connect_started"));
}

} // namespace

AuditIdentity AuditIdentity::current()
{
    AuditIdentity identity;
    identity.machineName = QSysInfo::machineHostName();
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? size : 16384, '\0');
    struct passwd entry { };
    struct passwd *found = nullptr;
    // getpwuid_r also returns 0 when the account has no entry, leaving found null, so both are
    // tested. The entry's strings point into buffer and must be copied before it goes out of
    // scope.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found) {
        identity.userName = QString::fromLocal8Bit(found->pw_name);
        // The full name is the first comma-separated field of the GECOS entry.
        identity.fullUserName = QString::fromLocal8Bit(found->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
    } else {
        identity.userName = qEnvironmentVariable("USER");
    }
    return identity;
}

AuditLogStore &AuditLogStore::shared()
{
    // The store is made once, on first use, and never deleted. Its destructor does not run at
    // exit, so the aboutToQuit connection made in the constructor is what drains the writer's
    // queue.
    static AuditLogStore *const store = [] {
        auto *made = new AuditLogStore(AppPaths::dataFile(QStringLiteral("audit.log.jsonl")), UserDefaults::standard());
        made->setSiemHandOff(syslogExportHandOff());
        // The first caller may be on another thread. log() and the load result are delivered to
        // the thread the store belongs to, so it has to be the application's.
        if (auto *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *store;
}

AuditLogStore::AuditLogStore(std::optional<QString> logFilePath, UserDefaults &defaults, AuditIdentity identity,
                             QObject *parent)
    : QObject(parent)
    , m_logFilePath(std::move(logFilePath))
    , m_defaults(defaults)
    , m_identity(std::move(identity))
{
    qRegisterMetaType<AuditEvent>();
    // Without a file there is nothing to wait for, so the store counts as loaded at once. m_writer
    // stays null from here on, and each later use has to test it.
    if (!m_logFilePath) {
        m_loaded = true;
        return;
    }
    m_writer = std::make_unique<AuditLogWriter>(
        *m_logFilePath, [](const QString &problem) { AppLogger::shared().warning(problem, LogSource::security); });
    // Nothing recorded before the program ends is left behind in the writer's queue.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AuditLogStore::waitForWrites);
    std::optional<QDateTime> cutoff;
    if (const auto days = retentionDays(m_defaults)) {
        const QDateTime moved = QDateTime::currentDateTimeUtc().addDays(-*days);
        if (moved.isValid())
            cutoff = moved;
    }
    // Remembers which state of the log this load belongs to. If clear() runs before the result
    // arrives, m_generation has gone from 0 to 1, the captured 0 no longer matches, and
    // publishLoaded() drops the old events.
    const quint64 generation = m_generation;
    m_writer->loadAndPrune(cutoff, maxMemoryEvents, [this, generation](AuditLogLoadResult result) {
        // The result is queued to the store's thread, because m_recentEvents is changed without a
        // lock.
        QMetaObject::invokeMethod(
            this, [this, generation, events = std::move(result.newestFirst)] { publishLoaded(events, generation); },
            Qt::QueuedConnection);
    });
}

// Defined here because the header only forward-declares AuditLogWriter, and unique_ptr needs the
// complete type to delete it.
AuditLogStore::~AuditLogStore() = default;

void AuditLogStore::publishLoaded(QList<AuditEvent> events, quint64 generation)
{
    // Events recorded since start are newer than anything read back.
    if (generation == m_generation && !events.isEmpty()) {
        // Both lists are newest first, so the cut takes the oldest: 3 events recorded since start
        // plus 1000 read back make 1003, and the last 3 go.
        m_recentEvents.append(events);
        if (m_recentEvents.size() > maxMemoryEvents)
            m_recentEvents.resize(maxMemoryEvents);
        emit recentEventsChanged();
    }
    // Set even when the events were dropped or there were none, so whoever waits for loaded()
    // still hears it.
    m_loaded = true;
    emit loaded();
}

bool AuditLogStore::boolSetting(const UserDefaults &defaults, const QString &key, bool fallback)
{
    // The fallback is for a missing key only; a stored value that cannot be read as a boolean
    // counts as false, even where the fallback is true.
    if (!defaults.contains(key))
        return fallback;
    return defaults.boolValue(key).value_or(false);
}

bool AuditLogStore::boolSetting(const QString &key, bool fallback) const
{
    return boolSetting(m_defaults, key, fallback);
}

std::optional<int> AuditLogStore::retentionDays(const UserDefaults &defaults)
{
    const auto stored = defaults.intValue(QStringLiteral("audit.retentionDays"));
    if (!stored || *stored < 0)
        return defaultRetentionDays;
    if (*stored == retentionForever)
        return std::nullopt;
    // Limited before narrowing to int: a stored 2,000,000 gives 1,000,000, 0 gives nothing, and -5
    // or no value gives 90.
    return int(std::min<qint64>(*stored, 1'000'000));
}

void AuditLogStore::log(AuditCategory category, const QString &action, AuditSeverity severity,
                        std::optional<AuditTargetType> targetType, std::optional<QUuid> targetId,
                        std::optional<QString> targetName, std::optional<QString> environment,
                        std::optional<QString> tabKind, std::optional<QString> sidebarSection, const QString &message,
                        const QMap<QString, QString> &details, AuditResult result, std::optional<QString> errorMessage)
{
    // The arguments are captured by value, since the caller's references may be gone when the
    // queued call runs. Settings are read, and the id and timestamp made, in that second call.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [=, this] {
                log(category, action, severity, targetType, targetId, targetName, environment, tabKind, sidebarSection,
                    message, details, result, errorMessage);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!boolSetting(QStringLiteral("audit.enabled"), true))
        return;
    if (const auto sw = categorySwitch(category);
        sw && !isAlwaysRecordedTerminalAction(category, action) && !boolSetting(sw->first, sw->second))
        return;

    // Message and details are redacted before the event exists, so the list, the file, the signals
    // and the SIEM queue all get the same cleaned text.
    const RedactedDetails cleanDetails = redactSecrets(details);
    const RedactedText cleanMessage = redactSecrets(message);

    AuditEvent event;
    event.id = QUuid::createUuid();
    // Whole seconds, as the file keeps it, so a read-back event equals the recorded one.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    event.timestamp = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    event.macUsername = m_identity.userName;
    // An empty full name is left absent rather than stored as an empty string.
    if (!m_identity.fullUserName.isEmpty())
        event.fullUserName = m_identity.fullUserName;
    event.machineName = m_identity.machineName;
    event.category = category;
    event.action = action;
    event.severity = severity;
    event.targetType = targetType;
    event.targetId = targetId;
    event.targetName = targetName;
    event.environment = environment;
    event.tabKind = tabKind;
    event.sidebarSection = sidebarSection;
    event.message = cleanMessage.text;
    event.details = cleanDetails.details;
    event.result = result;
    if (errorMessage)
        event.errorMessage = redactSecrets(*errorMessage).text;
    event.redacted = cleanMessage.changed || cleanDetails.changed;
    record(std::move(event));
}

void AuditLogStore::record(AuditEvent event)
{
    // The list is updated before any signal, so a slot that reads recentEvents() already finds the
    // event first.
    m_recentEvents.prepend(event);
    if (m_recentEvents.size() > maxMemoryEvents)
        m_recentEvents.resize(maxMemoryEvents);
    if (m_writer)
        m_writer->append(event);
    emit recentEventsChanged();
    emit eventRecorded(event);
    // Calling an empty std::function throws, so both are tested before use. Export is asked about
    // for each event, so switching it takes effect from the next one.
    if (m_siem.enqueue && m_siem.isExportEnabled && m_siem.isExportEnabled())
        m_siem.enqueue(event);
}

void AuditLogStore::setSiemHandOff(SiemHandOff handOff)
{
    m_siem = std::move(handOff);
}

void AuditLogStore::clear(std::optional<qint64> clearedEvents)
{
    // Must change before control returns to the event loop, where a pending load result could
    // otherwise refill the emptied list.
    ++m_generation;
    m_recentEvents.clear();
    if (m_writer)
        m_writer->clear();
    emit recentEventsChanged();
    emit logCleared();
    // Clearing the log is itself a user-visible action, and every such action is recorded: an
    // append-only audit log must not lose its history without a trace of who emptied it.
    const QString who = m_identity.fullUserName.isEmpty()
        ? m_identity.userName
        : m_identity.fullUserName + QLatin1String(" (") + m_identity.userName + QLatin1String(")");
    // Comes after the writer's clear(), so this event outlives the emptying. The system category
    // has no switch, so only "audit.enabled" can suppress it.
    log(AuditCategory::system, QStringLiteral("audit_log_cleared"), AuditSeverity::warning, AuditTargetType::system,
        std::nullopt, QStringLiteral("Audit log"), std::nullopt, std::nullopt, std::nullopt,
        QStringLiteral("Audit log cleared by %1 at %2")
            .arg(who, AuditEvent::formatTimestamp(QDateTime::currentDateTimeUtc())),
        clearedEvents ? QMap<QString, QString>{{QStringLiteral("clearedEvents"), QString::number(*clearedEvents)}}
                      : QMap<QString, QString>{},
        AuditResult::success);
}

void AuditLogStore::snapshotFile(std::function<void(int fd, qint64 size)> done)
{
    // With no writer, done runs at once on the caller's thread, before this call returns.
    if (!m_writer) {
        done(-1, 0);
        return;
    }
    m_writer->snapshot(std::move(done));
}

void AuditLogStore::waitForWrites()
{
    if (m_writer)
        m_writer->sync();
}

} // namespace obre

#include "moc_AuditLogStore.cpp"
