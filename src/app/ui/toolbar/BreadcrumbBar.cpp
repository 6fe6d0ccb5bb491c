#include "app/ui/toolbar/BreadcrumbBar.h"
#include "modules/ChipFill.h"

#include "app/ui/toolbar/ToolbarButton.h"
#include "appstate/AppState.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/SessionFingerprintService.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace obre {

namespace {

class Crumb : public QAbstractButton {
public:
    Crumb(const WorkspaceBreadcrumbItem &item, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("crumb:") + item.id);
        setFocusPolicy(Qt::NoFocus);
        setItem(item);
    }

    const WorkspaceBreadcrumbItem &item() const { return m_item; }
    // The crumb of the same id in a new list: the view and its hover stay.
    void setItem(const WorkspaceBreadcrumbItem &item)
    {
        m_item = item;
        setToolTip(item.title);
        setFixedSize(sizeHint());
        update();
    }
    bool isLit() const { return m_hovered && m_item.action; }

    QSize sizeHint() const override
    {
        int w = 10;
        if (m_item.iconAsset || m_item.icon)
            w += 10 + 3;
        w += textWidth();
        return {w, 18};
    }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        m_hovered = m_item.action.has_value();
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool lit = isLit();
        if (lit) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 4, 4);
            painter.fillPath(path, white(0.06));
        }
        const QColor iconColour =
            lit ? hexColor(QStringLiteral("#E8E8E8"), 0.7) : hexColor(QStringLiteral("#6E6E6E"), 0.55);
        const QColor titleColour =
            lit ? hexColor(QStringLiteral("#E8E8E8"), 0.75) : hexColor(QStringLiteral("#6E6E6E"), 0.75);
        int x = 4;
        if (m_item.iconAsset) {
            // An asset (a distribution's mark, the Kubernetes logo) is a template image in the
            // icon colour, not a symbol of the icon set.
            Symbols::paintMark(painter, *m_item.iconAsset, QRectF(x, (height() - 10) / 2.0, 10, 10), iconColour);
            x += 10 + 3;
        } else if (m_item.icon && !m_item.icon->isEmpty()) {
            painter.drawPixmap(QRect(x, (height() - 9) / 2, 9, 9),
                               Symbols::icon(*m_item.icon, iconColour).pixmap(QSize(9, 9), devicePixelRatioF()));
            x += 10 + 3;
        }
        if (m_item.badge && m_item.badgeColor) {
            const QFont font = chromeFont(9, QFont::Bold);
            const QRectF capsule(x, (height() - 13) / 2.0, QFontMetrics(font).horizontalAdvance(*m_item.badge) + 8, 13);
            QPainterPath path;
            path.addRoundedRect(capsule, 6.5, 6.5);
            painter.fillPath(path, hexColor(*m_item.badgeColor, 0.15));
            painter.setPen(QPen(hexColor(*m_item.badgeColor, 0.30), 0.5));
            painter.drawPath(path);
            painter.setFont(font);
            painter.setPen(hexColor(*m_item.badgeColor));
            painter.drawText(capsule, Qt::AlignCenter, *m_item.badge);
            return;
        }
        const QFont font = chromeFont(10, m_item.isLast ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(m_item.isLast ? hexColor(QStringLiteral("#E8E8E8"), 0.8) : titleColour);
        painter.drawText(QRect(x, 0, width() - x - 4, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(m_item.title, Qt::ElideMiddle, width() - x - 4));
    }

private:
    int textWidth() const
    {
        if (m_item.badge && m_item.badgeColor)
            return QFontMetrics(chromeFont(9, QFont::Bold)).horizontalAdvance(*m_item.badge) + 8;
        return QFontMetrics(chromeFont(10, m_item.isLast ? QFont::DemiBold : QFont::Normal))
            .horizontalAdvance(m_item.title);
    }

    WorkspaceBreadcrumbItem m_item;
    bool m_hovered = false;
};

} // namespace

BreadcrumbBar::BreadcrumbBar(AppState &state, QWidget *parent)
    : QScrollArea(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("WorkspaceBreadcrumbBar"));
    setFixedHeight(22);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    m_row = new QWidget(this);
    m_row->setAutoFillBackground(false);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(12, 0, 8, 1);
    m_layout->setSpacing(0);
    setWidget(m_row);
    setStyleSheet(QStringLiteral("QScrollArea { background: %1; } QScrollArea > QWidget > QWidget { background: transparent; }")
                      .arg(QLatin1String(selectedChipFill)));

    connect(&state.tabs(), &WorkspaceTabs::selectedTabIdChanged, this, &BreadcrumbBar::refresh);
    connect(&state.tabs(), &WorkspaceTabs::activeTabsChanged, this, &BreadcrumbBar::refresh);
    connect(&state.navigation(), &Navigation::sidebarSectionChanged, this, &BreadcrumbBar::refresh);
    connect(&state.inventory(), &Inventory::sessionsChanged, this, &BreadcrumbBar::refresh);
    // A session crumb's image follows its host's probed distribution and guessed device.
    if (HostInventoryService *inventories = state.services().hostInventory)
        connect(inventories, &HostInventoryService::inventoriesChanged, this, &BreadcrumbBar::refresh);
    if (SessionFingerprintService *fingerprints = state.services().fingerprints)
        connect(fingerprints, &SessionFingerprintService::fingerprintsChanged, this, &BreadcrumbBar::refresh);
    refresh();
}

void BreadcrumbBar::refresh()
{
    if (!m_state)
        return;
    QList<WorkspaceBreadcrumbItem> items = breadcrumbItems(*m_state);
    if (items == m_items && m_layout->count() > 0)
        return;
    m_items = std::move(items);
    // Crumbs are known by id: one still in the list keeps its view (and its hover); the
    // separators and the closing space are laid anew.
    QHash<QString, Crumb *> kept;
    while (QLayoutItem *child = m_layout->takeAt(0)) {
        if (auto *crumb = dynamic_cast<Crumb *>(child->widget()))
            kept.insert(crumb->item().id, crumb);
        else
            delete child->widget();
        delete child;
    }
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const WorkspaceBreadcrumbItem &item = m_items[i];
        Crumb *crumb = kept.take(item.id);
        if (crumb) {
            crumb->setItem(item);
        } else {
            crumb = new Crumb(item, m_row);
            QPointer<AppState> state = m_state;
            connect(crumb, &QAbstractButton::clicked, this, [state, crumb] {
                if (!crumb->item().action)
                    return;
                const WorkspaceBreadcrumbAction action = *crumb->item().action;
                // After the click has returned, like every chrome action.
                QTimer::singleShot(0, state.data(), [state, action] {
                    if (state)
                        performBreadcrumbAction(*state, action);
                });
            });
        }
        m_layout->addWidget(crumb);
        if (!item.isLast && i != m_items.size() - 1) {
            auto *separator = new QLabel(QStringLiteral("›"), m_row);
            separator->setFont(chromeFont(10, QFont::Medium));
            separator->setStyleSheet(QStringLiteral("color: rgba(110,110,110,0.45); padding: 0 3px;"));
            m_layout->addWidget(separator);
        }
    }
    qDeleteAll(kept);
    m_layout->addStretch(1);
}

void BreadcrumbBar::paintEvent(QPaintEvent *event)
{
    QScrollArea::paintEvent(event);
    QPainter painter(viewport());
    paintBottomHairline(painter, QRectF(viewport()->rect()), hexColor(QStringLiteral("#34373F"), 0.4),
                        devicePixelRatioF());
}

} // namespace obre

#include "moc_BreadcrumbBar.cpp"
