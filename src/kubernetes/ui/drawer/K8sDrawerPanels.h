#pragma once

#include <QDateTime>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace obre {

class K8sOperations;
class KubernetesPortForwardManager;
class KubernetesStore;

// The list of a drawer tab: rows one under another, each followed by a faint divider.
class K8sDrawerList : public QScrollArea {
    Q_OBJECT
public:
    explicit K8sDrawerList(QWidget *parent = nullptr);
    // Replaces the rows (the list takes them).
    void setRows(const QList<QWidget *> &rows);
    int rowCount() const { return int(m_rows.size()); }
    QWidget *row(int index) const { return m_rows.value(index); }
    // The texts a row shows, left to right (for tests and accessibility).
    QStringList rowTexts(int index) const;

private:
    QWidget *m_content;
    QVBoxLayout *m_column;
    QList<QWidget *> m_rows;
};

// The drawer's Events tab: the newest 100 events of the cluster, one line each with a
// severity dot, the object, the reason, the message and the age.
class KubernetesEventsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxShown = 100;

    KubernetesEventsPanel(const QUuid &clusterId, KubernetesStore &store, QWidget *parent = nullptr);
    K8sDrawerList *list() const { return m_list; }
    bool showsEmptyState() const;
    void reload();

private:
    KubernetesStore &m_store;
    QUuid m_clusterId;
    QStackedWidget *m_faces;
    K8sDrawerList *m_list;
    bool m_reloadPending = false;
};

// The drawer's Activity tab: the cluster operations of every cluster, newest first, each
// with a spinner while it runs and a green or red dot once it ended. Each start time reads as
// the time elapsed since, kept current every second while the panel is on screen.
class KubernetesActivityPanel : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    KubernetesActivityPanel(K8sOperations &operations, QWidget *parent = nullptr,
                            Clock clock = &QDateTime::currentDateTimeUtc);
    K8sDrawerList *list() const { return m_list; }
    bool showsEmptyState() const;
    void reload();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateStartTexts();

    K8sOperations &m_operations;
    Clock m_clock;
    QStackedWidget *m_faces;
    K8sDrawerList *m_list;
    QTimer *m_tick;
    QList<std::pair<QPointer<QLabel>, QDateTime>> m_startTexts;
};

// The drawer's Port Forwards tab: the running kubectl forwards of every cluster, each with
// its local address, a button that opens it in the browser and one that stops it.
class KubernetesPortForwardsPanel : public QWidget {
    Q_OBJECT
public:
    using OpenUrl = std::function<void(const QUrl &)>;
    // `openUrl` opens an address in the user's browser (the desktop's handler when empty).
    KubernetesPortForwardsPanel(KubernetesPortForwardManager &forwards, KubernetesStore &store, OpenUrl openUrl = {},
                               QWidget *parent = nullptr);
    K8sDrawerList *list() const { return m_list; }
    bool showsEmptyState() const;
    void reload();

private:
    KubernetesPortForwardManager &m_forwards;
    KubernetesStore &m_store;
    OpenUrl m_openUrl;
    QStackedWidget *m_faces;
    K8sDrawerList *m_list;
};

// The thin dark scroll bars of the drawer's lists.
QString k8sDrawerScrollBarStyle();

// A cover over a viewer: the items stacked in the middle on the background; a wrapping text
// takes the full width (each line centred), so it is not cut.
QWidget *k8sCentredPane(const QString &background, const QList<QWidget *> &items, int spacing, QWidget *parent);

// The empty face of a drawer tab: an icon over a line of text, centred.
QWidget *drawerEmptyState(const QString &message, const QString &symbol, QWidget *parent);

} // namespace obre
