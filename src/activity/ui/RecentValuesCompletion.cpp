#include "activity/ui/RecentValuesCompletion.h"

#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace obre {

namespace {

struct ColumnSpot {
    QBoxLayout *column = nullptr;
    int index = -1;
};

// Where `target` (a widget or a layout) sits directly in the layout tree under `root`.
std::pair<QLayout *, int> layoutHolding(QLayout *root, const QObject *target)
{
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem *item = root->itemAt(i);
        if (item->widget() == target || item->layout() == target)
            return {root, i};
        if (QLayout *inner = item->layout())
            if (const auto found = layoutHolding(inner, target); found.first)
                return found;
    }
    return {nullptr, -1};
}

// The nearest column that holds the field, or the row it stands in: a list placed just after
// it there pushes what follows down.
ColumnSpot columnAround(QWidget *field)
{
    const QObject *target = field;
    QWidget *owner = field->parentWidget();
    while (owner) {
        const auto [layout, index] = owner->layout() ? layoutHolding(owner->layout(), target)
                                                     : std::pair<QLayout *, int>{nullptr, -1};
        auto *box = qobject_cast<QBoxLayout *>(layout);
        if (box && (box->direction() == QBoxLayout::TopToBottom))
            return {box, index};
        if (layout && layout != owner->layout()) {
            target = layout;
            continue;
        }
        target = owner;
        owner = owner->parentWidget();
    }
    return {};
}

} // namespace

RecentValuesCompletion *RecentValuesCompletion::attach(QLineEdit *field, HistoryStore::Category category,
                                                       HistoryStore &store)
{
    return new RecentValuesCompletion(field, category, store);
}

RecentValuesCompletion::RecentValuesCompletion(QLineEdit *field, HistoryStore::Category category,
                                               HistoryStore &store)
    : QObject(field)
    , m_field(field)
    , m_category(category)
    , m_store(store)
{
    field->installEventFilter(this);
    // The field's edge turns amber while it has the focus, over whatever box the form gave it.
    field->setStyleSheet(field->styleSheet()
                         + QStringLiteral(" QLineEdit:focus { border: 1.5px solid rgba(245, 158, 11, 0.7); }"));
    connect(field, &QLineEdit::textChanged, this,
            [this] { setListShown(m_focused && !suggestions().isEmpty()); });
    m_focused = field->hasFocus();
}

QStringList RecentValuesCompletion::suggestions() const
{
    return m_field ? m_store.suggestions(m_field->text(), m_category) : QStringList();
}

bool RecentValuesCompletion::isListShown() const
{
    return m_list && m_list->isVisible();
}

QStringList RecentValuesCompletion::shownValues() const
{
    return isListShown() ? m_shown : QStringList();
}

void RecentValuesCompletion::setText(const QString &value)
{
    m_field->setText(value);
    // The form listens to edits, as it does to typing.
    emit m_field->textEdited(value);
}

void RecentValuesCompletion::choose(const QString &value)
{
    if (!m_field)
        return;
    setListShown(false);
    setText(value);
}

bool RecentValuesCompletion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        m_focused = true;
        QPointer<RecentValuesCompletion> self(this);
        QTimer::singleShot(50, this, [self] {
            if (self)
                self->setListShown(!self->suggestions().isEmpty());
        });
        break;
    }
    case QEvent::FocusOut: {
        m_focused = false;
        QPointer<RecentValuesCompletion> self(this);
        // Late enough for a click on a row to land first. A field that has the focus again by
        // then keeps its list: a late close would leave it without one until the next keystroke.
        QTimer::singleShot(150, this, [self] {
            if (self && !self->m_focused)
                self->setListShown(false);
        });
        break;
    }
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Tab || key->modifiers() & ~Qt::KeypadModifier)
            break;
        const QStringList found = suggestions();
        if (found.isEmpty())
            break;
        setListShown(false);
        setText(found.first());
        return true;
    }
    case QEvent::ShortcutOverride:
        break;
    case QEvent::Hide:
        setListShown(false);
        break;
    default:
        break;
    }
    return false;
}

void RecentValuesCompletion::setListShown(bool shown)
{
    if (!m_field)
        return;
    delete m_list.data();
    m_shown.clear();
    if (!shown)
        return;
    m_shown = suggestions().mid(0, maxShown);
    if (m_shown.isEmpty())
        return;
    const ColumnSpot spot = columnAround(m_field);
    QWidget *host = spot.column ? spot.column->parentWidget() : m_field->window();
    auto *list = new QFrame(host);
    list->setObjectName(QStringLiteral("recentValuesList"));
    list->setStyleSheet(QStringLiteral("#recentValuesList { background: rgb(41, 46, 56); border: 1px solid "
                                       "rgba(142, 142, 147, 64); border-radius: 6px; }"
                                       "QPushButton { background: rgba(255, 255, 255, 8); border: none; padding: 0; }"
                                       "QLabel#suggestionValue { color: white; background: transparent; }"
                                       "QFrame#divider { background: rgba(142, 142, 147, 51); }"));
    auto *shadow = new QGraphicsDropShadowEffect(list);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 128));
    list->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        const QString value = m_shown[i];
        // The symbol and the value stand 8 apart; the labels let every click through to the row.
        auto *row = new QPushButton(list);
        row->setObjectName(QStringLiteral("suggestion"));
        row->setAccessibleName(value);
        auto *content = new QHBoxLayout(row);
        content->setContentsMargins(10, 7, 10, 7);
        content->setSpacing(8);
        auto *symbol = new QLabel(row);
        symbol->setPixmap(Symbols::icon(QStringLiteral("clock.arrow.circlepath"), QColor(142, 142, 147))
                              .pixmap(QSize(10, 10), row->devicePixelRatioF()));
        auto *text = new QLabel(value, row);
        text->setObjectName(QStringLiteral("suggestionValue"));
        for (QLabel *label : {symbol, text}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            content->addWidget(label);
        }
        content->addStretch(1);
        QFont valueFont = text->font();
        valueFont.setPixelSize(12);
        text->setFont(valueFont);
        // A button's own size knows nothing of its layout.
        row->setMinimumHeight(content->sizeHint().height());
        row->setFocusPolicy(Qt::NoFocus);
        row->setCursor(Qt::PointingHandCursor);
        connect(row, &QPushButton::clicked, this, [this, value] { choose(value); });
        column->addWidget(row);
        if (i + 1 < m_shown.size()) {
            auto *divider = new QFrame(list);
            divider->setObjectName(QStringLiteral("divider"));
            divider->setFixedHeight(1);
            column->addWidget(divider);
        }
    }
    list->setFixedWidth(m_field->width());
    if (spot.column) {
        // In the column under the field: what lies below moves down while it shows.
        spot.column->insertWidget(spot.index + 1, list, 0, Qt::AlignLeft);
    } else {
        list->adjustSize();
        list->move(m_field->mapTo(host, QPoint(0, m_field->height() + 2)));
        list->raise();
    }
    list->show();
    m_list = list;
}

} // namespace obre

#include "moc_RecentValuesCompletion.cpp"
