#pragma once

#include "core/ClusterConnectionVisualState.h"
#include "model/Session.h"
#include "monitoring/HostHealth.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/SessionIconLook.h"
#include "model/TunnelLifecycleState.h"

#include <QDateTime>

namespace obre {

struct MonitoringStores;

// "Global Overview" and the like: an icon in its tint and a name.
class MonitoringNavRow : public MonitoringRowButton {
    Q_OBJECT
public:
    MonitoringNavRow(const QString &icon, const QString &name, const QString &tint, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &content) override;

private:
    QString m_icon;
    QString m_name;
    QColor m_tint;
};

// What a host row shows.
struct HostRowFace {
    struct Figure {
        QString label;
        QString value;
        QString color;
        bool operator==(const Figure &) const = default;
    };
    QString name;
    QString pillTitle;
    QString pillColor;
    qsizetype issueCount = 0;
    MonitoringHealthState state = MonitoringHealthState::unknown;
    bool isStale = false;
    QList<Figure> figures;
    QList<MetricPoint> sparkline; // of the first figure's kind
    QString sparklineTint;
    SessionIconLook icon;
    bool operator==(const HostRowFace &) const = default;
};

// An SSH or Local session: icon, name, environment pill, issue count and health dot, and
// under them up to two figures with a sparkline.
class MonitoringHostRow : public MonitoringRowButton {
    Q_OBJECT
public:
    MonitoringHostRow(const Session &session, QWidget *parent = nullptr);

    const Session &session() const { return m_session; }
    void setSession(const Session &session) { m_session = session; }
    void refresh(const MonitoringStores &stores, const QList<AppIssue> &visibleIssues, const QDateTime &now);
    const HostRowFace &face() const { return m_face; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &content) override;

private:
    Session m_session;
    HostRowFace m_face;
};

// A remote desktop: display symbol, name over host, issue count and connection dot.
class MonitoringRDPRow : public MonitoringRowButton {
    Q_OBJECT
public:
    MonitoringRDPRow(const Session &session, QWidget *parent = nullptr);

    const Session &session() const { return m_session; }
    void setSession(const Session &session) { m_session = session; }
    void refresh(const MonitoringStores &stores, const QList<AppIssue> &visibleIssues);
    qsizetype issueCount() const { return m_issueCount; }
    QString dotColor() const { return m_dot; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &content) override;

private:
    Session m_session;
    qsizetype m_issueCount = 0;
    QString m_dot;
};

// A saved tunnel or a port forward: arrows, title over ":port", and a dot that is green
// while the forward runs.
class MonitoringForwardRow : public MonitoringRowButton {
    Q_OBJECT
public:
    MonitoringForwardRow(const QString &title, const QString &portLine, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &portLine);
    // `running` is the saved tunnel's running flag; `state` only names the state in the tooltip.
    void setState(const TunnelLifecycleState &state, bool running);
    QString title() const { return m_title; }
    bool isRunning() const { return m_running; }
    const QString &dotColor() const { return m_dot; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &content) override;

private:
    QString m_title;
    QString m_portLine;
    bool m_running = false;
    QString m_dot;
};

} // namespace obre
