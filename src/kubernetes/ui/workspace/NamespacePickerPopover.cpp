/*
 * Lets the user filter a list of namespaces by typing and emits chosen() with the raw name of the
 * one picked. Every change of the search text or of the entries goes through refill(), which
 * rebuilds the list from m_choices and then sizes the popup to it. Each item carries its name, pod
 * count and selected flag in custom roles: the row delegate paints from them, and the click
 * handlers read the name back. A choice only emits the signal; m_selected stays as constructed.
 */
#include "kubernetes/ui/workspace/NamespacePickerPopover.h"
#include "platform/ui/DesignFont.h"
#include "kubernetes/models/NamespaceChoice.h"
#include "core/LocalizedSearch.h"

#include "platform/ui/Hairline.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace obre {

namespace {

// The display role holds the label from displayed(), so code that needs the real name must read
// namespaceRole.
constexpr int namespaceRole = Qt::UserRole + 1;
constexpr int countRole = Qt::UserRole + 2;
constexpr int selectedRole = Qt::UserRole + 3;
constexpr int rowHeight = 30;

QString displayed(const QString &name)
{
    return kube::namespaceChoiceLabel(name);
}

QColor white(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

QFont sized(QFont font, double pixels, QFont::Weight weight)
{
    // Pixels to points at 96 dpi, 72 points to the inch: 12 pixels become 9 points.
    font.setPointSizeF(pixels * 0.75);
    font.setWeight(weight);
    return font;
}

// The search bar, with its hairline laid over the bottom edge rather than below it.
class SearchBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBottomHairline(painter, QRectF(rect()), white(0.14), devicePixelRatioF());
    }
};

// One entry: a check mark for the chosen one, the name shortened in the middle, the pod count
// on a capsule; the chosen row tinted with an accent bar, a hovered one lightened.
class NamespacePickerRow : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // refill() multiplies the same rowHeight by the row count to size the list, so a row of
        // any other height would leave a gap or force scrolling.
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view hands one painter to row after row; without the save and restore, pen, brush
        // and font would leak into the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool chosen = index.data(selectedRole).toBool();
        const QRect rect = option.rect;
        if (chosen) {
            QColor tint(0x3B, 0x82, 0xF6);
            tint.setAlphaF(0.18f);
            painter->fillRect(rect, tint);
            painter->fillRect(QRect(rect.left(), rect.top(), 2, rect.height()), QColor(0x3B, 0x82, 0xF6));
        } else if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(rect, white(0.06));
        }
        // The bitwise test binds tighter than &&, so this reads as focused and not chosen. It is
        // apart from the chain above, so a focused row under the mouse gets both tints.
        if (option.state & QStyle::State_HasFocus && !chosen)
            painter->fillRect(rect, white(0.04));
        // x and right close in on the space left for the name. With the check mark the name starts
        // 10 + 12 + 8 = 30 pixels in, otherwise 10.
        int x = rect.left() + 10;
        if (chosen) {
            Symbols::icon(QStringLiteral("checkmark"), QColor(0x60, 0xA5, 0xFA))
                .paint(painter, QRect(x, rect.center().y() - 5, 12, 10), Qt::AlignCenter);
            x += 12 + 8;
        }
        int right = rect.right() - 10;
        const qint64 count = index.data(countRole).toLongLong();
        // A namespace with no known count reads as 0 and gets no capsule, which leaves its name
        // the full width.
        if (count >= 1) {
            const QFont badgeFont = sized(option.font, 10, QFont::Medium);
            const QString text = QString::number(count);
            const QFontMetrics metrics(badgeFont);
            // 6 pixels of padding at each end; the corner radius of half the height below rounds
            // the ends fully.
            const int width = metrics.horizontalAdvance(text) + 12;
            const int height = metrics.height() + 3;
            const QRect badge(right - width, rect.center().y() - height / 2, width, height);
            painter->setPen(Qt::NoPen);
            painter->setBrush(white(chosen ? 0.16 : 0.10));
            painter->drawRoundedRect(badge, height / 2.0, height / 2.0);
            painter->setFont(badgeFont);
            painter->setPen(white(0.78));
            painter->drawText(badge, Qt::AlignCenter, text);
            right = badge.left() - 8;
        }
        const QFont label = sized(option.font, 12, chosen ? QFont::DemiBold : QFont::Normal);
        painter->setFont(label);
        painter->setPen(white(chosen ? 0.98 : 0.82));
        // The clamp keeps the width from going negative when the check mark and capsule use up a
        // narrow row.
        const QRect text(x, rect.top(), std::max(0, right - x), rect.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(label).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                         text.width()));
        painter->restore();
    }
};

} // namespace

// The child widgets belong to this popup through their parent. The signals are connected and the
// layout is built before the closing refill(), which needs the layout to work out the height.
// Focus ends on the search field, so typing filters at once.
NamespacePickerPopover::NamespacePickerPopover(const QStringList &choices, const QString &selected,
                                       QHash<QString, qint64> podCounts, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_choices(choices)
    , m_selected(selected)
    , m_podCounts(std::move(podCounts))
    , m_search(new QLineEdit(this))
    , m_clear(new QToolButton(this))
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("NamespacePickerPopover"));
    setFixedWidth(240);
    setStyleSheet(QStringLiteral(
        "#NamespacePickerPopover { background: #1A1F2A; border: 1px solid #34373F; border-radius: 6px; }"
        "QLineEdit { background: transparent; border: none; font-size: %1; }"
        "QToolButton { background: transparent; border: none; }"
        "QListWidget { background: transparent; border: none; outline: none; }").arg(designFontSizeValue(11.5)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new SearchBar(this);
    bar->setObjectName(QStringLiteral("K8sNamespaceSearch"));
    auto *searchRow = new QHBoxLayout(bar);
    searchRow->setContentsMargins(10, 8, 10, 8);
    searchRow->setSpacing(6);
    auto *glass = new QLabel(bar);
    glass->setObjectName(QStringLiteral("searchGlass"));
    glass->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), white(0.55)).pixmap(10, 10));
    searchRow->addWidget(glass);
    m_search->setPlaceholderText(QStringLiteral("Search namespaces…"));
    // By the palette: a style sheet's text colour would give the placeholder half its alpha.
    QPalette searchColours = m_search->palette();
    searchColours.setColor(QPalette::Text, white(0.92));
    searchColours.setColor(QPalette::PlaceholderText, white(0.40));
    m_search->setPalette(searchColours);
    searchRow->addWidget(m_search, 1);
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), white(0.55)));
    m_clear->setIconSize(QSize(10, 10));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->hide();
    searchRow->addWidget(m_clear);
    column->addWidget(bar);
    m_list->setMaximumHeight(280);
    m_list->setMouseTracking(true);
    m_list->setCursor(Qt::PointingHandCursor);
    // A view doesn't own its delegate, so the list is made its parent to delete it.
    m_list->setItemDelegate(new NamespacePickerRow(m_list));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_list);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        refill();
    });
    // Clearing the field emits textChanged, which hides this button and brings back the full list.
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    // Qt emits the click before the activation that the same click may cause, so the item is
    // remembered for the handler below. The zero timer forgets it once control is back in the
    // event loop; otherwise a later Enter on that item would be swallowed.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_justClicked = item;
        QTimer::singleShot(0, this, [this] { m_justClicked = nullptr; });
        emit chosen(item->data(namespaceRole).toString());
    });
    // Where the desktop activates items on a single click, that click has chosen already.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // The exchange resets the marker as it is compared, so it suppresses one activation at
        // most. An activation from the keyboard finds it null and emits.
        if (std::exchange(m_justClicked, nullptr) == item)
            return;
        emit chosen(item->data(namespaceRole).toString());
    });
    refill();
    m_search->setFocus();
}

void NamespacePickerPopover::setEntries(const QStringList &choices, QHash<QString, qint64> podCounts)
{
    // Unchanged data leaves the items, the current row and the scroll position alone.
    if (choices == m_choices && podCounts == m_podCounts)
        return;
    m_choices = choices;
    m_podCounts = std::move(podCounts);
    // Read before refill() empties the list; setValue() bounds the old offset to the bar's range.
    const int scrolled = m_list->verticalScrollBar()->value();
    refill();
    m_list->verticalScrollBar()->setValue(scrolled);
}

// Reads the names back from the items, so the result is in list order and holds raw names rather
// than labels.
QStringList NamespacePickerPopover::shown() const
{
    QStringList names;
    for (int row = 0; row < m_list->count(); ++row)
        names << m_list->item(row)->data(namespaceRole).toString();
    return names;
}

// Rebuilds from nothing and deletes the old items, so no item pointer may be dereferenced after
// it; m_justClicked is only compared. The search text is read from the field here, which is how
// setEntries() keeps the current filter.
void NamespacePickerPopover::refill()
{
    m_list->clear();
    const QString search = m_search->text();
    for (const QString &name : m_choices) {
        // The every-namespace entry is found by the word "all".
        const QString searched = kube::isEveryNamespace(name) ? QStringLiteral("all") : name;
        // An empty search keeps every choice. Otherwise "sys" keeps "kube-system" and drops
        // "default".
        if (!search.isEmpty() && !localizedCaseInsensitiveContains(searched, search))
            continue;
        // Passing the list as parent also appends the item, so rows follow the order of m_choices.
        auto *item = new QListWidgetItem(displayed(name), m_list);
        item->setData(namespaceRole, name);
        // value() gives 0 for a name missing from the hash.
        item->setData(countRole, m_podCounts.value(name));
        // When the search filters out the selected name, no row is marked and none is made current
        // here.
        item->setData(selectedRole, name == m_selected);
        if (name == m_selected)
            m_list->setCurrentItem(item);
    }
    // No match still leaves one blank row: 30 + 2 = 32 pixels. Five rows take 152; ten would take
    // 302 and are capped at 280, where the list scrolls.
    const int rows = std::max(1, int(m_list->count()));
    m_list->setFixedHeight(std::min(280, rows * rowHeight + 2));
    // Not adjustSize(): a window gets at least 100 high from it, and the search bar took the
    // rest whenever the search left one or two entries. The layout first lowers the window's
    // minimum height to the new list.
    layout()->activate();
    resize(width(), sizeHint().height());
}

// An open popup also receives presses outside its own area. The base handler closes it on such a
// press, and Qt may then replay the press to the widget underneath, so the attribute that stops
// this has to be set first. Presses elsewhere outside are still replayed. m_anchor is null when
// unset or once the button is destroyed.
void NamespacePickerPopover::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->globalPosition().toPoint();
    if (m_anchor && !rect().contains(event->position().toPoint())
        && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()).contains(at))
        setAttribute(Qt::WA_NoMouseReplay);
    QFrame::mousePressEvent(event);
}

} // namespace obre

#include "moc_NamespacePickerPopover.cpp"
