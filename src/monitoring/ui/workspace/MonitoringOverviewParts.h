#pragma once

#include "model/Session.h"
#include "monitoring/HostHealth.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "monitoring/SessionIconLook.h"

#include <QDateTime>
#include <QFrame>

#include <functional>
#include <optional>

namespace obre {

struct MonitoringStores;

// A titled card: one large figure, a caption and a short list of labelled values. With a
// select action the rows are buttons that report their label.
class MonitoringSummaryPanel : public QFrame {
    Q_OBJECT
public:
    MonitoringSummaryPanel(const QString &title, const QString &headline, const QString &caption,
                           const QList<MonitoringSummaryRow> &rows, std::optional<QString> selectedRowId,
                           std::function<void(const QString &)> onSelectRow, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// What a host table row shows.
struct GlobalHostRowFace {
    struct Cell {
        QString label;
        QString value;
        QString color;
        bool operator==(const Cell &) const = default;
    };
    QString name;
    QString pillTitle;
    QString pillColor;
    MonitoringHealthState state = MonitoringHealthState::unknown;
    bool isStale = false;
    QList<Cell> cells;
    QString issueText; // "2 issues"; empty without issues
    SessionIconLook icon;
    bool operator==(const GlobalHostRowFace &) const = default;
};

// One line of the overview's host table; a click anywhere opens the host's page.
class MonitoringGlobalHostRow : public MonitoringRowButton {
    Q_OBJECT
public:
    MonitoringGlobalHostRow(const Session &session, QWidget *parent = nullptr);

    const Session &session() const { return m_session; }
    void setEven(bool even);
    void refresh(const MonitoringStores &stores, const QList<AppIssue> &visibleIssues,
                 const MonitoringHealthState &state, bool isStale);
    const GlobalHostRowFace &face() const { return m_face; }
    // Where the environment pill was last drawn.
    QRectF pillRect() const { return m_pillRect; }
    QSize sizeHint() const override;
    // Narrower than the figures need: they give way to the name in a narrow page.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintContent(QPainter &painter, const QRectF &content) override;

private:
    Session m_session;
    GlobalHostRowFace m_face;
    QRectF m_pillRect;
    bool m_even = true;
};

} // namespace obre
