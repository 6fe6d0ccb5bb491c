#pragma once

#include "window/SignalBatch.h"
#include "model/Session.h"
#include "model/Site.h"
#include "model/StorageManager.h"
#include "model/TunnelConfig.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace obre {

class TunnelsStore;

// The saved inventory of a window: sessions, group labels, subgroups and colours. Loaded
// once and written whole after every change; the tunnels go to and come from the tunnel
// store. UI thread only.
class Inventory : public QObject {
    Q_OBJECT
public:
    Inventory(SignalBatch &batch, StorageManager storage, TunnelsStore *tunnels, QObject *parent = nullptr);

    const QList<Session> &sessions() const { return m_sessions; }
    void setSessions(const QList<Session> &value)
    {
        m_batch.assign(this, m_sessions, value, &Inventory::sessionsChanged);
    }
    const QStringList &customLabels() const { return m_customLabels; }
    void setCustomLabels(const QStringList &value)
    {
        m_batch.assign(this, m_customLabels, value, &Inventory::customLabelsChanged);
    }
    const QMap<QString, QStringList> &customSubgroups() const { return m_customSubgroups; }
    void setCustomSubgroups(const QMap<QString, QStringList> &value)
    {
        m_batch.assign(this, m_customSubgroups, value, &Inventory::customSubgroupsChanged);
    }
    const QMap<QString, QString> &groupColors() const { return m_groupColors; }
    void setGroupColors(const QMap<QString, QString> &value)
    {
        m_batch.assign(this, m_groupColors, value, &Inventory::groupColorsChanged);
    }
    const QMap<QString, QString> &subgroupColors() const { return m_subgroupColors; }
    void setSubgroupColors(const QMap<QString, QString> &value)
    {
        m_batch.assign(this, m_subgroupColors, value, &Inventory::subgroupColorsChanged);
    }
    const QStringList &groupOrder() const { return m_groupOrder; }
    void setGroupOrder(const QStringList &value)
    {
        m_batch.assign(this, m_groupOrder, value, &Inventory::groupOrderChanged);
    }

    const std::optional<QString> &storageLoadError() const { return m_storageLoadError; }
    // False only after a failed load that could not copy the file aside: saves are refused.
    bool canPersistToDisk() const { return m_canPersistToDisk; }

    // Reads the file; returns the tunnels that start by themselves.
    QList<TunnelConfig> load();
    // Writes the whole inventory and the tunnel store's tunnels, or logs the refusal; false
    // when nothing was written.
    bool save();
    // Makes or repairs the local session (saving when it changed) and returns it.
    Session ensureLocalSession();

    qsizetype indexOfSession(const QUuid &id) const;
    std::optional<Session> session(const QUuid &id) const;
    std::optional<Session> localSession() const;

    // "LOCAL" and the environment names lead; the rest in code-point order, then groupOrder.
    QStringList orderedGroupNames() const;
    QStringList subgroups(const QString &group) const;
    QString groupColorHex(const Session &session) const;
    void addSubgroup(const QString &subgroup, const QString &group);
    // As addSubgroup, leaving the save to the caller.
    void registerSubgroup(const QString &subgroup, const QString &group);
    void renameSubgroup(const QString &group, const QString &from, const QString &to);
    // The name of this computer as the local session shows it: the name the system gives
    // people (the pretty host name in machine-info), else the host name.
    static QString localHostName();
    static QString localHostName(const QString &machineInfoPath);

signals:
    void sessionsChanged();
    void customLabelsChanged();
    void customSubgroupsChanged();
    void groupColorsChanged();
    void subgroupColorsChanged();
    void groupOrderChanged();
    void storageLoadErrorChanged();

private:
    Session makeLocalSession() const;

    SignalBatch &m_batch;
    StorageManager m_storage;
    TunnelsStore *m_tunnels;

    QList<Session> m_sessions;
    QStringList m_customLabels;
    QMap<QString, QStringList> m_customSubgroups;
    QMap<QString, QString> m_groupColors;
    QMap<QString, QString> m_subgroupColors;
    QStringList m_groupOrder;
    // The window shows no sites, but the file may hold them (shared inventory, a newer
    // release): keep what was loaded so a save never drops them.
    QList<Site> m_sites;
    std::optional<QString> m_storageLoadError;
    bool m_canPersistToDisk = true;
};

} // namespace obre
