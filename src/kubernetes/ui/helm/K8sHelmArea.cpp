#include "kubernetes/ui/helm/K8sHelmArea.h"

#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "platform/ui/Hairline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

namespace {

// The tab bar on the panel colour, with its rule laid over the bottom edge rather than below it.
class SubSectionBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x19, 0x1A, 0x1B));
        QColor rule = k8sstyle::border;
        rule.setAlphaF(0.5f);
        paintBottomHairline(painter, QRectF(rect()), rule, devicePixelRatioF());
    }
};

QToolButton *subSectionTab(const QString &title, QWidget *parent)
{
    auto *tab = new QToolButton(parent);
    tab->setText(title);
    tab->setObjectName(QStringLiteral("K8sHelmTab"));
    tab->setCursor(Qt::PointingHandCursor);
    tab->setFocusPolicy(Qt::TabFocus);
    return tab;
}

} // namespace

K8sHelmArea::K8sHelmArea(QWidget *releases, std::function<QWidget *(QWidget *)> charts, QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
    , m_releases(releases)
    , m_makeCharts(std::move(charts))
{
    setObjectName(QStringLiteral("K8sHelmArea"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new SubSectionBar(this);
    bar->setObjectName(QStringLiteral("K8sHelmSubSectionBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 5, 14, 5);
    row->setSpacing(2);
    m_releasesTab = subSectionTab(QStringLiteral("Releases"), bar);
    m_chartsTab = subSectionTab(QStringLiteral("Charts"), bar);
    row->addWidget(m_releasesTab);
    row->addWidget(m_chartsTab);
    row->addStretch(1);
    column->addWidget(bar);

    releases->setParent(m_pages);
    m_pages->addWidget(releases);
    column->addWidget(m_pages, 1);

    connect(m_releasesTab, &QToolButton::clicked, this, [this] { setSubSection(SubSection::releases); });
    connect(m_chartsTab, &QToolButton::clicked, this, [this] { setSubSection(SubSection::charts); });
    restyle();
}

void K8sHelmArea::setSubSection(SubSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    if (section == SubSection::charts && !m_charts) {
        m_charts = m_makeCharts ? m_makeCharts(m_pages) : nullptr;
        if (!m_charts) {
            auto *label = new QLabel(QStringLiteral("Charts"), m_pages);
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 13px; font-weight: 500;"));
            m_charts = label;
        }
        m_pages->addWidget(m_charts);
    }
    m_pages->setCurrentWidget(section == SubSection::charts ? m_charts : m_releases);
    // Leaving the catalog ends it: coming back makes a new one, with an empty search, the
    // repositories all shown, name order and a load of its own.
    if (section != SubSection::charts && m_charts) {
        m_pages->removeWidget(m_charts);
        m_charts->deleteLater();
        m_charts = nullptr;
    }
    restyle();
    emit subSectionChanged();
}

QToolButton *K8sHelmArea::tab(SubSection section) const
{
    return section == SubSection::charts ? m_chartsTab : m_releasesTab;
}

QWidget *K8sHelmArea::shownPage() const
{
    return m_pages->currentWidget();
}

void K8sHelmArea::restyle()
{
    for (const SubSection section : {SubSection::releases, SubSection::charts}) {
        const bool selected = section == m_section;
        QFont font = tab(section)->font();
        font.setPixelSize(11);
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        tab(section)->setFont(font);
        tab(section)->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 5px;"
                           " padding: 4px 10px; }")
                .arg(selected ? k8sstyle::css(k8sstyle::accent) : k8sstyle::css(k8sstyle::secondary),
                     selected ? k8sstyle::css(k8sstyle::accent, 0.1) : QStringLiteral("transparent")));
    }
}

} // namespace obre

#include "moc_K8sHelmArea.cpp"
