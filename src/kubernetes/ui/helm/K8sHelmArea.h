#pragma once

#include <QWidget>

#include <functional>

class QStackedWidget;
class QToolButton;

namespace obre {

// The Helm releases entry of a workspace: a bar with the tabs "Releases" and "Charts" over
// either the cluster's releases table or the chart catalog. A new area starts on releases;
// the catalog is made each time its tab is pressed and ends when the releases are chosen.
class K8sHelmArea : public QWidget {
    Q_OBJECT
public:
    enum class SubSection { releases, charts };
    // `charts` makes the catalog page under the given parent.
    K8sHelmArea(QWidget *releases, std::function<QWidget *(QWidget *parent)> charts, QWidget *parent = nullptr);

    SubSection subSection() const { return m_section; }
    void setSubSection(SubSection section);
    QToolButton *tab(SubSection section) const;
    // The page shown below the bar.
    QWidget *shownPage() const;

signals:
    void subSectionChanged();

private:
    void restyle();

    SubSection m_section = SubSection::releases;
    QToolButton *m_releasesTab;
    QToolButton *m_chartsTab;
    QStackedWidget *m_pages;
    QWidget *m_releases;
    QWidget *m_charts = nullptr;
    std::function<QWidget *(QWidget *)> m_makeCharts;
};

} // namespace obre
