/*
 * Paints the chart catalog as a table with hover and selection fills, icons fetched on demand and
 * a menu that copies commands. The model holds which chart is selected: a left click only emits
 * the chart's id, and the fill moves once the model reports changed data with another selected id.
 * Each repaint lays the row stripes across the full width first, then the delegate draws the cells
 * over them, reading the hovered row and the fade strength from the view. An icon not held yet is
 * requested while its fallback is drawn, and its arrival repaints the viewport.
 */
#include "helm/ui/HelmChartTableView.h"
#include "helm/ui/HelmRepoBrandIcon.h"
#include "helm/catalog/HelmRepositoryBrand.h"

#include "helm/catalog/HelmChartTableModel.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/ui/helm/HelmIconCache.h"
#include "kubernetes/ui/workspace/K8sCellPainter.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sTableHeader.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace obre {

namespace {

constexpr int iconSide = 20;
// The icon column is the icon's own 20 points, then an 8-point gap before the name.
constexpr int iconCell = 20;
const QColor selectedColor(0x44, 0x44, 0x44);
const QColor hoveredColor(0x2E, 0x2E, 0x2E);

} // namespace

HelmChartTableView::HelmChartTableView(HelmChartTableModel *model, K8sColumnLayout &layout, HelmIconCache &icons,
                                       QWidget *parent)
    : K8sPaddedTableView(parent)
    , m_model(model)
    , m_layout(layout)
    , m_icons(icons)
    , m_header(new K8sTableHeader(layout, helmCatalogColumns().columns, this))
{
    setObjectName(QStringLiteral("HelmChartTable"));
    // The catalog's titles: smaller, the sorted one bright with a blue mark, lit under the pointer.
    K8sTableHeader::Look look;
    look.labelSize = 9.5;
    look.letterSpacing = 0.7;
    look.sortedLabel = QColor(0xE8, 0xE8, 0xE8);
    look.sortMark = QColor(0x3B, 0x82, 0xF6);
    look.hoverFill = QColor(255, 255, 255, 14); // 5.5 %
    look.pointingHand = true;
    m_header->setLook(look);
    setHorizontalHeader(m_header);
    setModel(model);
    setItemDelegate(new HelmChartRowDelegate(*this));
    // Qt's own selection stays off, so the selected row is known only through the model's
    // selectedId(), which both the stripes and the delegate compare with.
    setSelectionMode(NoSelection);
    m_selection.setTarget(1.0);
    // A chart already selected at construction counts as shown, so a later dataChanged restarts
    // the fade only if the id differs.
    m_shownSelection = model->selectedId();
    connect(&m_selection, &MotionValue::changed, viewport(), qOverload<>(&QWidget::update));
    // dataChanged also comes for changes that have nothing to do with the selection, hence the
    // comparison of ids. The row that loses the selection drops its fill at once, since only the
    // current id is painted as selected.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        if (m_model->selectedId() == m_shownSelection)
            return;
        m_shownSelection = m_model->selectedId();
        // The jump back to 0 has to come first: the value rests at 1 after the previous fade, and
        // setting the target to 1 again would leave nothing to animate.
        m_selection.jumpTo(0.0);
        m_selection.setTarget(1.0);
    });
    setShowGrid(false);
    setSortingEnabled(false);
    setWordWrap(false);
    setFrameShape(NoFrame);
    // Without tracking, Qt sends move events only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setHorizontalScrollMode(ScrollPerPixel);
    // Columns wider than the table are cut at its edge: the list scrolls only up and down.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setEditTriggers(NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(K8sRowStyle::rowHeight);
    m_header->applyLayout();
    setStyleSheet(QStringLiteral("QTableView { background: #252525; color: #E8E8E8; border: none; }"
                                 "QHeaderView { background: #191A1B; border: none; }"));
    // After a reset the same row number may stand for another chart, so the hover is dropped until
    // the pointer moves again.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { setHoveredRow(-1); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HelmChartTableView::forgetAddressesOutOfSight);
}

void HelmChartTableView::forgetAddressesOutOfSight()
{
    // A row scrolled out of sight and back asks again for an icon it could not have; while it
    // stays in sight its repaints do not.
    if (m_asked.isEmpty())
        return;
    QSet<QString> inSight;
    // rowAt() gives -1 where there is no row. With 5 rows in a viewport tall enough for 12, first
    // is 0 and last is -1, so the loop runs to row 4. In an empty table first is -1 too, and the
    // asked set ends up empty.
    const int first = rowAt(0);
    const int last = rowAt(viewport()->height() - 1);
    if (first >= 0)
        for (int row = first; row <= (last >= 0 ? last : m_model->rowCount() - 1); ++row)
            inSight.insert(m_model->index(row, 0).data(HelmChartTableModel::iconRole).toString());
    m_asked.intersect(inSight);
}

// Called by the delegate on each paint of an icon cell, so it must not send a request every time.
// A null result means the fallback is to be drawn: the address is empty, still awaited, or was
// answered without an image.
QImage HelmChartTableView::iconFor(const QString &address)
{
    const QImage held = m_icons.cachedImage(address);
    if (!held.isNull() || address.isEmpty() || m_asked.contains(address))
        return held;
    // Marked before the request goes out, so that an answer arriving within the call itself still
    // finds the address to remove. After a null answer the mark stays, which keeps repaints from
    // asking again.
    m_asked.insert(address);
    m_icons.request(address, this, [this, address](const QImage &image) {
        if (image.isNull())
            return;
        // Held now: should the memory cache drop it later, the next row drawn asks again and
        // is answered from its file.
        m_asked.remove(address);
        viewport()->update();
    });
    return {};
}

void HelmChartTableView::showEvent(QShowEvent *event)
{
    // Shown again: icons that could not be had are asked for once more.
    m_asked.clear();
    QTableView::showEvent(event);
}

void HelmChartTableView::paintEvent(QPaintEvent *event)
{
    // The stripes run on below the last row, down to the bottom of the view; the selected and
    // hovered rows keep their fill across the whole width, past the last column.
    {
        // The inner block ends this painter before the base class paints: two painters must not be
        // active on the viewport at once.
        QPainter painter(viewport());
        K8sResourceTableView::drawRowStripes(painter, event->rect(), verticalOffset(), [this](int row) {
            // Stripes continue past the last chart, so the row is checked against rowCount()
            // before charts().at(row) is read. An empty selectedId() means no selection.
            const bool selected = row < m_model->rowCount() && !m_model->selectedId().isEmpty()
                && m_model->charts().at(row).id() == m_model->selectedId();
            return K8sRowStyle::background(row, row == m_hoveredRow ? 1.0 : 0.0, selected ? selectionStrength() : 0.0);
        });
    }
    QTableView::paintEvent(event);
}

void HelmChartTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The flexible width follows the viewport, not the widget, so it is computed after the base
    // class has handled the resize.
    m_layout.updateFlex(viewport()->width());
    emit flexPassed();
}

void HelmChartTableView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        emit chartClicked(index.data(HelmChartTableModel::chartIdRole).toString());
    QTableView::mousePressEvent(event);
}

void HelmChartTableView::mouseMoveEvent(QMouseEvent *event)
{
    // Over the empty area below the last row the index is invalid and its row() is -1, which
    // clears the hover.
    setHoveredRow(indexAt(event->position().toPoint()).row());
    QTableView::mouseMoveEvent(event);
}

void HelmChartTableView::leaveEvent(QEvent *event)
{
    setHoveredRow(-1);
    QTableView::leaveEvent(event);
}

void HelmChartTableView::setHoveredRow(int row)
{
    // Moves within one row end here, so the viewport is repainted only when the pointer crosses
    // into another row.
    if (row == m_hoveredRow)
        return;
    m_hoveredRow = row;
    if (row >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    viewport()->update();
}

void HelmChartTableView::contextMenuEvent(QContextMenuEvent *event)
{
    // indexAt() expects viewport coordinates; mapping from the global position gives them
    // whichever widget the event's local position refers to.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!index.isValid())
        return;
    // A copy, captured by value below: exec() runs its own event loop, and the model may change
    // its charts while the menu is open.
    const HelmChartEntry chart = m_model->charts().at(index.row());
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy helm install"), this, [chart] {
        QApplication::clipboard()->setText(HelmChartTableModel::installCommand(chart));
    });
    menu.addAction(QStringLiteral("Copy helm search"), this, [chart] {
        QApplication::clipboard()->setText(HelmChartTableModel::searchCommand(chart));
    });
    menu.exec(event->globalPos());
}

HelmChartRowDelegate::HelmChartRowDelegate(HelmChartTableView &view) : QStyledItemDelegate(&view), m_view(view) {}

QSize HelmChartRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {60, K8sRowStyle::rowHeight};
}

void HelmChartRowDelegate::drawFallback(QPainter &painter, const QRectF &square, const QString &repoId)
{
    const HelmIconFallback fallback = HelmIconFallback::of(repoId);
    QColor fill = QColor::fromRgba(fallback.color);
    const qreal side = square.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    fill.setAlphaF(0.18f);
    painter.setBrush(fill);
    painter.drawRoundedRect(square, side * 0.22, side * 0.22);
    const qreal symbol = side * 0.46;
    const QRectF symbolRect(square.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol));
    // The size is rounded up, 9.2 to 10, so the pixmap is not asked for smaller than its place;
    // drawPixmap then fits it into the exact rectangle.
    const QPixmap pixmap = Symbols::icon(QLatin1StringView(fallback.symbol), QColor::fromRgba(fallback.color))
                               .pixmap(QSize(qCeil(symbol), qCeil(symbol)), painter.device()->devicePixelRatioF());
    painter.drawPixmap(symbolRect, pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

// Replaces the default painting altogether, without calling the base class, so fill, icon and text
// of a cell all come from here.
void HelmChartRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const HelmChartTableModel &model = *m_view.charts();
    const bool selected = index.data(HelmChartTableModel::chartIdRole).toString() == model.selectedId()
        && !model.selectedId().isEmpty();
    if (selected) {
        // The fade starts from what the row shows without selection: the hover fill under the
        // pointer, otherwise transparent, which lets the stripe through.
        QColor fill = index.row() == m_view.hoveredRow() ? hoveredColor : QColor(Qt::transparent);
        painter->fillRect(option.rect, mixColors(fill, selectedColor, m_view.selectionStrength()));
    } else if (index.row() == m_view.hoveredRow())
        painter->fillRect(option.rect, hoveredColor);

    // Cells stand where the header puts their column: a column the user drags elsewhere takes
    // its cells along, so every value stays under its own title.
    const QString id = m_view.header()->columnAt(index.column()).id;
    if (id == u"icon") {
        const QRectF square(option.rect.left() + (iconCell - iconSide) / 2.0,
                            option.rect.top() + (option.rect.height() - iconSide) / 2.0, iconSide, iconSide);
        const QImage image = m_view.iconFor(index.data(HelmChartTableModel::iconRole).toString());
        if (image.isNull()) {
            drawFallback(*painter, square, index.data(HelmChartTableModel::repoIdRole).toString());
            return;
        }
        // The clip and the render hints would carry over to the cells painted next with the same
        // painter, hence the save and restore around them.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(square, iconSide * 0.22, iconSide * 0.22);
        painter->setClipPath(clip);
        painter->drawImage(square, image);
        painter->restore();
        return;
    }
    // Built once, when the first text cell is painted, with the font the view has at that moment.
    static const K8sCellPainter cells(m_view.font());
    if (id == u"repository") {
        // The repository's icon, then its name in the brand's colour.
        const QString repoId = index.data(HelmChartTableModel::repoIdRole).toString();
        const QRect cell = option.rect.adjusted(K8sRowStyle::cellInset, 0, -K8sRowStyle::cellInset, 0);
        constexpr int brandIcon = 14;
        // QRect::center() rounds down for even heights, and the 1 makes up for it: in a cell 30
        // high starting at 0 the centre is 14, so the icon spans 8 to 22 with 8 left on either
        // side.
        const QRect square(cell.left(), cell.center().y() - brandIcon / 2 + 1, brandIcon, brandIcon);
        const qreal ratio = painter->device()->devicePixelRatioF();
        // The pixel ratio is part of the key, so a window moved to a screen of another density
        // gets its own pixmap: one repository can have entries ending in "/1" and "/2".
        const QString key = repoId + u'/' + QString::number(ratio);
        auto icon = m_brandIcons.constFind(key);
        if (icon == m_brandIcons.cend())
            icon = m_brandIcons.insert(key, helmRepoBrandIcon(repoId, brandIcon, ratio));
        painter->drawPixmap(square, *icon);
        const QColor accent(HelmRepositoryBrand::brand(repoId).accentColor);
        const K8sCellStyle brandStyle{accent.rgba(), 100, 95, K8sCellStyle::medium, false};
        // The name starts 18 to the right of the cell's inset edge: 14 for the icon and a gap of
        // 4.
        cells.drawText(*painter, cell.adjusted(brandIcon + 4, 0, 0, 0), index.data().toString(), brandStyle,
                       Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    // The plain grey style serves each text column not singled out below, so a newly added column
    // needs no branch here.
    K8sCellStyle style{0xFFA0A0A0, 100, 100, K8sCellStyle::regular, false};
    if (id == u"name")
        style = {0xFFE8E8E8, 100, 110, K8sCellStyle::medium, false};
    else if (id == u"description")
        style.color = 0xFF6E6E6E;
    const QRect text = option.rect.adjusted(K8sRowStyle::cellInset, 0, -K8sRowStyle::cellInset, 0);
    cells.drawText(*painter, text, index.data().toString(), style, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace obre
