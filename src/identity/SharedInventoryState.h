#pragma once

#include "identity/SupabaseInventoryClient.h"
#include "model/Session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <expected>
#include <memory>

namespace obre {

class OBREIdentityState;

enum class SharedInventoryError { notSignedIn, notConfigured };
QString description(SharedInventoryError error);

// Which hosts, clusters and tunnels are shared with the signed-in user's organisation, and the
// hosts other members shared. One per process, on the UI thread. It reads the backend when a
// sign-in completes and when asked to refresh; sharing and withdrawing a session change the
// id set at once and undo the change when the backend refuses.
class SharedInventoryState : public QObject {
    Q_OBJECT
public:
    struct RefreshState {
        enum class Kind { idle, refreshing, failed };
        Kind kind = Kind::idle;
        QString message; // failed
        bool operator==(const RefreshState &) const = default;
    };

    explicit SharedInventoryState(OBREIdentityState &identity, QObject *parent = nullptr);
    ~SharedInventoryState() override;

    OBREIdentityState *identity() const;
    bool isSignedIn() const;
    const QSet<QUuid> &sharedSSHHostIDs() const { return m_sharedSSHHostIDs; }
    const QSet<QUuid> &sharedK8sClusterIDs() const { return m_sharedK8sClusterIDs; }
    const QSet<QUuid> &sharedTunnelIDs() const { return m_sharedTunnelIDs; }
    const QList<SharedSSHHostRow> &sharedSSHHostsFromOthers() const { return m_fromOthers; }
    const RefreshState &refreshState() const { return m_refreshState; }

    QCoro::Task<> refresh();
    // Notes are sent only when includeNotes is set.
    QCoro::Task<std::expected<void, QString>> shareSSHHost(Session session, bool includeNotes);
    QCoro::Task<std::expected<void, QString>> unshareSSHHost(Session session);

    // The connectable session for a host shared by someone else, or why it cannot be used.
    static std::expected<Session, QString> localSession(const SharedSSHHostRow &row);
    static const QString sharedNotes;

signals:
    void changed();

private:
    struct MutationContext {
        std::optional<QUuid> organizationID;
        QUuid userID;
    };
    std::expected<MutationContext, SharedInventoryError> mutationContext() const;
    QCoro::Task<std::expected<void, QString>> mutate(Session session, bool share, bool includeNotes);
    // One write with the given token: the upsert of the session, or the delete of its row.
    QCoro::Task<SupabaseResult<std::monostate>> write(Session session, bool share, bool includeNotes,
                                                      MutationContext context, QString token);
    // The token for the next call, or a renewed one after the backend refused the last.
    QCoro::Task<std::optional<QString>> accessToken(bool renewed);
    // Reads the three tables with one token; false when the token was refused (401).
    QCoro::Task<bool> read(QString token, QUuid userID);
    void setRefreshState(RefreshState state);

    QPointer<OBREIdentityState> m_identity;
    std::unique_ptr<SupabaseInventoryClient> m_client;
    QSet<QUuid> m_sharedSSHHostIDs;
    QSet<QUuid> m_sharedK8sClusterIDs;
    QSet<QUuid> m_sharedTunnelIDs;
    QList<SharedSSHHostRow> m_fromOthers;
    RefreshState m_refreshState;
    bool m_wasSignedIn = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace obre
