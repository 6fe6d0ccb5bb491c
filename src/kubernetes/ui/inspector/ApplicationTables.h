#pragma once

#include "kubernetes/metrics/MetricFigures.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/ui/inspector/InspRows.h"

#include <optional>

// The tables of the application inspector: its resources, its pods with their live figures,
// and its addresses. They show what they are given and react to nothing.
namespace obre {

// The colour of a pod's phase in the pods table ("Unknown" when it has none).
QColor appPodPhaseColor(const QString &phase);

// The column titles of the resources table.
class AppResourceTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit AppResourceTableHeader(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One object of the application: its name, kind word and "app.kubernetes.io/component".
class AppResourceTableRow : public InspRuledRow {
    Q_OBJECT
public:
    AppResourceTableRow(const QString &name, const QString &kind, const QString &component, QWidget *parent = nullptr);
    QStringList cells() const;

private:
    QList<InspText *> m_cells;
};

class AppPodTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit AppPodTableHeader(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One pod: name, a warning mark unless running, node, ready containers, CPU, memory, phase.
class AppPodTableRow : public InspRuledRow {
    Q_OBJECT
public:
    AppPodTableRow(const kube::Pod &pod, const std::optional<kube::PodMetricState> &metric, QWidget *parent = nullptr);
    // Name, node, ready, CPU, memory and phase.
    QStringList cells() const;
    bool hasWarningMark() const { return m_warning; }
    QColor readyColor() const;
    QColor phaseColor() const;

private:
    QList<InspText *> m_cells;
    bool m_warning = false;
};

// A label beside a list of addresses under each other.
class AppURLsRow : public InspRuledRow {
    Q_OBJECT
public:
    AppURLsRow(const QString &label, const QStringList &urls, QWidget *parent = nullptr);
    const QStringList &urls() const { return m_urls; }

private:
    QStringList m_urls;
};

} // namespace obre
