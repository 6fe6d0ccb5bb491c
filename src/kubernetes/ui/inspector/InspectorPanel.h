#pragma once

#include "kubernetes/ui/inspector/InspectorContent.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class InspActionBar;
class InspChipBand;
class InspPanelHeader;
class InspRow;

// Draws an `InspectorContent`: the header, the figure band and the blocks in a scroll view.
// Shown again with a new content it rebuilds; for the same object it keeps the open
// sections and the scroll position.
class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        // The events of a query, newest first (none when unset).
        std::function<QList<kube::KubeEvent>(const InspEventsQuery &)> events;
        // Runs a clicked header action.
        std::function<void(const InspectorAction &)> run;
    };

    explicit InspectorPanel(Sources sources, QWidget *parent = nullptr);

    void show(const InspectorContent &content, bool sameObject, const QDateTime &now = QDateTime::currentDateTimeUtc());
    InspPanelHeader *header() const { return m_header; }
    // The tile bar under the header; null when the content has neither tiles nor menu.
    InspActionBar *actionBar() const { return m_actionBar; }
    // The band of chips under the header, for the objects whose header has none of its own.
    InspChipBand *chipBand() const { return m_chipBand; }
    // The figure band above the scroll area; null when the figures scroll with the body.
    QWidget *banner() const { return m_banner; }
    // A line under the header for what went wrong (an action's error); empty hides it.
    void setNotice(const QString &text);
    QString notice() const;
    QWidget *body() const { return m_body; }
    // The content's fixed footer; null when it has none.
    QWidget *footer() const { return m_footer; }
    // The row of a label, or null.
    InspRow *row(const QString &label) const;

signals:
    void closeRequested();

private:
    void addBlock(const InspBlock &block, QVBoxLayout *column, const QDateTime &now);

    Sources m_sources;
    QVBoxLayout *m_column;
    InspPanelHeader *m_header = nullptr;
    InspActionBar *m_actionBar = nullptr;
    InspChipBand *m_chipBand = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_notice;
    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    QWidget *m_footer = nullptr;
    QSet<QString> m_expanded;
    // The keyed blocks of the last drawing, and of the drawing under way: a block left out of
    // one drawing is shown anew when it comes back.
    QSet<QString> m_shown;
    QSet<QString> m_drawing;
    QHash<QString, double> m_kept;
};

} // namespace obre
