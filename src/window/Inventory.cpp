#include "window/Inventory.h"

#include "console/AppLogger.h"
#include "model/TunnelsStore.h"

#include <QFile>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace obre {

namespace {

QString currentLoginName()
{
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// One assignment of an environment-style file (KEY=value, the value quoted as a shell would).
QString machineInfoValue(const QString &text, QStringView key)
{
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (!line.startsWith(key) || line.mid(key.size(), 1) != u"=")
            continue;
        const QString value = line.mid(key.size() + 1);
        QString unquoted;
        QChar quote;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (quote == u'\'') {
                if (c == u'\'')
                    quote = QChar();
                else
                    unquoted += c;
            } else if (c == u'\\' && i + 1 < value.size()) {
                unquoted += value.at(++i);
            } else if (c == u'"' || (c == u'\'' && quote.isNull())) {
                quote = quote.isNull() ? c : QChar();
            } else {
                unquoted += c;
            }
        }
        return unquoted;
    }
    return {};
}

const QString localSessionName = QStringLiteral("My Computer");
const QString localGroup = QStringLiteral("LOCAL");

} // namespace

Inventory::Inventory(SignalBatch &batch, StorageManager storage, TunnelsStore *tunnels, QObject *parent)
    : QObject(parent)
    , m_batch(batch)
    , m_storage(std::move(storage))
    , m_tunnels(tunnels)
{
}

QString Inventory::localHostName()
{
    return localHostName(QStringLiteral("/etc/machine-info"));
}

QString Inventory::localHostName(const QString &machineInfoPath)
{
    QFile file(machineInfoPath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString prettyName = machineInfoValue(QString::fromUtf8(file.readAll()), u"PRETTY_HOSTNAME").trimmed();
        if (!prettyName.isEmpty())
            return prettyName;
    }
    return QSysInfo::machineHostName();
}

Session Inventory::makeLocalSession() const
{
    Session local;
    local.name = localSessionName;
    local.host = localHostName();
    local.port = 22;
    local.username = currentLoginName();
    local.type = SessionType::local;
    local.colorHex = QStringLiteral("#8E8E93");
    local.group = localGroup;
    local.environment = EnvironmentID::dev;
    return local;
}

QList<TunnelConfig> Inventory::load()
{
    SignalBatch::Scope batch(m_batch);
    const StorageLoadResult result = m_storage.load();

    if (const auto *loaded = std::get_if<StorageLoadSuccess>(&result)) {
        const AppSavedData &data = loaded->data;
        setSessions(data.sessions);
        setCustomLabels(data.customLabels);
        setCustomSubgroups(data.customSubgroups);
        setGroupColors(data.groupColors);
        setSubgroupColors(data.subgroupColors);
        setGroupOrder(data.groupOrder);
        m_sites = data.sites;
        m_batch.assign(this, m_storageLoadError, std::optional<QString>(), &Inventory::storageLoadErrorChanged);
        m_canPersistToDisk = true;
        m_tunnels->setTunnels(data.tunnels);
        if (loaded->migratedFromLegacy)
            AppLogger::shared().info(QStringLiteral("Loaded legacy config — migrated to schema v%1.")
                                         .arg(AppSavedData::currentSchemaVersion),
                                     LogSource::storage);

        QList<TunnelConfig> autoStart;
        for (const TunnelConfig &tunnel : data.tunnels)
            if (tunnel.autoStart)
                autoStart.append(tunnel);
        return autoStart;
    }

    setSessions({});
    setCustomLabels({});
    setCustomSubgroups({});
    setGroupColors({});
    setSubgroupColors({});
    if (const auto *failure = std::get_if<StorageLoadFailure>(&result)) {
        const QString text = failure->backupPath
            ? failure->message + QStringLiteral("\nBackup at: ") + *failure->backupPath
            : failure->message;
        m_batch.assign(this, m_storageLoadError, std::optional<QString>(text), &Inventory::storageLoadErrorChanged);
        m_canPersistToDisk = failure->backupPath.has_value();
        AppLogger::shared().error(text, LogSource::storage);
    } else {
        m_batch.assign(this, m_storageLoadError, std::optional<QString>(), &Inventory::storageLoadErrorChanged);
        m_canPersistToDisk = true;
    }
    return {};
}

bool Inventory::save()
{
    if (!m_canPersistToDisk) {
        AppLogger::shared().warning(
            QStringLiteral("Skipping save: disk persistence blocked due to earlier load failure."), LogSource::storage);
        return false;
    }
    AppSavedData data;
    data.schemaVersion = AppSavedData::currentSchemaVersion;
    data.sessions = m_sessions;
    data.tunnels = m_tunnels->tunnels();
    data.customLabels = m_customLabels;
    data.customSubgroups = m_customSubgroups;
    data.groupColors = m_groupColors;
    data.subgroupColors = m_subgroupColors;
    data.groupOrder = m_groupOrder;
    data.sites = m_sites;
    return m_storage.save(data);
}

Session Inventory::ensureLocalSession()
{
    SignalBatch::Scope batch(m_batch);
    const auto isLocal = [](const Session &s) { return s.type == SessionType::local; };
    auto local = std::find_if(m_sessions.cbegin(), m_sessions.cend(), isLocal);

    if (local == m_sessions.cend()) {
        QList<Session> sessions = m_sessions;
        sessions.append(makeLocalSession());
        setSessions(sessions);
        if (m_canPersistToDisk)
            save();
    } else {
        Session repaired = *local;
        if (repaired.host.isEmpty() || repaired.host == QLatin1String("localhost"))
            repaired.host = localHostName();
        if (repaired.name != localSessionName)
            repaired.name = localSessionName;
        if (repaired.group != localGroup) {
            repaired.group = localGroup;
            repaired.subgroup.clear();
        }
        if (repaired != *local) {
            QList<Session> sessions = m_sessions;
            sessions[local - m_sessions.cbegin()] = repaired;
            setSessions(sessions);
            if (m_canPersistToDisk)
                save();
        }
    }
    return *localSession();
}

qsizetype Inventory::indexOfSession(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_sessions.size(); ++i)
        if (m_sessions.at(i).id == id)
            return i;
    return -1;
}

std::optional<Session> Inventory::session(const QUuid &id) const
{
    const qsizetype index = indexOfSession(id);
    return index >= 0 ? std::optional<Session>(m_sessions.at(index)) : std::nullopt;
}

std::optional<Session> Inventory::localSession() const
{
    const auto local = std::find_if(m_sessions.cbegin(), m_sessions.cend(),
                                    [](const Session &s) { return s.type == SessionType::local; });
    return local != m_sessions.cend() ? std::optional<Session>(*local) : std::nullopt;
}

} // namespace obre

#include "moc_Inventory.cpp"
