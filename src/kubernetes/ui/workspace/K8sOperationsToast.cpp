#include "kubernetes/ui/workspace/K8sOperationsToast.h"

#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

struct StatusLook {
    QString symbol;
    QColor color;
    QString word;
};

StatusLook look(K8sOperation::Status status)
{
    switch (status) {
    case K8sOperation::Status::running:
        return {{}, k8sstyle::secondary, QStringLiteral("Running")};
    case K8sOperation::Status::succeeded:
        return {QStringLiteral("checkmark.circle.fill"), QColor(0x34, 0xC7, 0x59), QStringLiteral("Done")};
    case K8sOperation::Status::failed:
        return {QStringLiteral("xmark.circle.fill"), QColor(0xF8, 0x71, 0x71), QStringLiteral("Failed")};
    }
    return {};
}

// One line of text, cut with "…" to the card's width.
QLabel *oneLine(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(style);
    // Measured in the type the style gives it, not the window's larger default.
    label->ensurePolished();
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 250));
    return label;
}

// Cards come, go and close up with this spring.
const Motion cardMotion = Motion::spring(0.3, 0.8);

// The card's shadow, drawn with the card at the opacity it has come in to: one effect, since
// effects inside effects do not paint.
class FadingShadow : public QGraphicsDropShadowEffect {
public:
    using QGraphicsDropShadowEffect::QGraphicsDropShadowEffect;
    void setOpacity(double opacity)
    {
        if (opacity == m_opacity)
            return;
        m_opacity = opacity;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        if (m_opacity <= 0.0)
            return;
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        QGraphicsDropShadowEffect::draw(painter);
        painter->restore();
    }

private:
    double m_opacity = 1.0;
};

// The card's face: its ground, rounded, outlined half a point inside its edge.
class CardFace : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF edge = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        painter.setPen(QPen(QColor(0x34, 0x37, 0x3F), 0.5));
        painter.setBrush(QColor(0x19, 0x1A, 0x1B, 242));
        painter.drawRoundedRect(edge, 7.75, 7.75);
    }
};

QString keyOf(const K8sOperation &operation)
{
    return QString::number(int(operation.status)) + QLatin1Char('\n') + operation.title + QLatin1Char('\n')
         + operation.target + QLatin1Char('\n') + operation.error;
}

} // namespace

K8sOperationCard::K8sOperationCard(QWidget *parent)
    : QWidget(parent)
    , m_card(new CardFace(this))
    , m_shown(cardMotion, this)
{
    m_card->setObjectName(QStringLiteral("K8sOperationCard"));
    auto *fade = new FadingShadow(m_card);
    fade->setBlurRadius(8);
    fade->setOffset(0, 2);
    fade->setColor(QColor(0, 0, 0, 51));
    fade->setOpacity(0.0);
    m_card->setGraphicsEffect(fade);
    m_shown.jumpTo(0.0);
    connect(&m_shown, &MotionValue::changed, this, [this, fade] {
        fade->setOpacity(std::clamp(m_shown.number(), 0.0, 1.0));
        place();
        updateGeometry();
        // Out of sight once it reaches nothing (a spring may swing past it on the way).
        if (m_leaving && !m_gone && m_shown.number() <= 0.0) {
            m_gone = true;
            emit gone();
            deleteLater();
        }
    });
}

void K8sOperationCard::show(const K8sOperation &operation)
{
    const QString key = keyOf(operation);
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    m_line = look(operation.status).word + QLatin1Char(' ') + operation.title + QStringLiteral(" — ") + operation.target;
    delete m_card->layout();
    for (QWidget *child : m_card->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    const StatusLook status = look(operation.status);
    auto *line = new QHBoxLayout(m_card);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(6);
    if (operation.status == K8sOperation::Status::running) {
        // A small turning arc, as the platform's busy indicator at half size.
        auto *spinner = new ProgressArc(14, 8, k8sstyle::secondary, 80, m_card);
        spinner->setObjectName(QStringLiteral("K8sOperationSpinner"));
        line->addWidget(spinner, 0, Qt::AlignVCenter);
    } else {
        auto *icon = new QLabel(m_card);
        icon->setPixmap(Symbols::icon(status.symbol, status.color).pixmap(12, 12));
        line->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        oneLine(operation.title, QStringLiteral("color: #E8E8E8; font-size: 10px; font-weight: 500;"), m_card));
    texts->addWidget(oneLine(operation.target, QStringLiteral("color: #A0A0A0; font-size: 9px;"), m_card));
    line->addLayout(texts, 1);
    m_card->adjustSize();
    place();
    updateGeometry();
}

void K8sOperationCard::enter(bool animate)
{
    m_leaving = false;
    if (animate)
        m_shown.setTarget(1.0);
    else
        m_shown.jumpTo(1.0);
}

void K8sOperationCard::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    if (m_shown.number() <= 0.0) {
        // Never came in: nothing to see leave.
        m_gone = true;
        emit gone();
        deleteLater();
        return;
    }
    m_shown.setTarget(0.0);
}

QSize K8sOperationCard::sizeHint() const
{
    // Coming and going, the card takes its share of the stack's height with it.
    const QSize card = m_card->sizeHint();
    return {card.width(), int(std::lround(card.height() * std::clamp(m_shown.number(), 0.0, 1.0)))};
}

void K8sOperationCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void K8sOperationCard::place()
{
    // Right-aligned, slid out towards the trailing edge by what is still to come in.
    const QSize card = m_card->sizeHint();
    const int across = width() - card.width();
    const int out = int(std::lround((1.0 - m_shown.number()) * card.width()));
    m_card->setGeometry(across + out, 0, card.width(), card.height());
}

K8sOperationsToast::K8sOperationsToast(K8sOperations &operations, QWidget *parent)
    : QWidget(parent)
    , m_operations(operations)
    , m_rows(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("K8sOperationsToast"));
    // Nothing on it takes input: a click on it or beside its cards reaches what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(320);
    m_rows->setContentsMargins(12, 12, 12, 12);
    m_rows->setSpacing(4);
    connect(&m_operations, &K8sOperations::changed, this, &K8sOperationsToast::rebuild);
    rebuild();
}

QStringList K8sOperationsToast::shownLines() const
{
    QStringList lines;
    for (int i = 0; i < m_rows->count(); ++i)
        if (const auto *card = qobject_cast<const K8sOperationCard *>(m_rows->itemAt(i)->widget());
            card && !card->isLeaving())
            lines.append(card->line());
    return lines;
}

void K8sOperationsToast::rebuild()
{
    const QList<K8sOperation> shown = m_operations.operations().mid(0, maxShown);
    // Shown already, a card comes in; in a toast just appearing it is simply there.
    const bool animate = isVisible();
    QSet<QUuid> kept;
    for (const K8sOperation &operation : shown)
        kept.insert(operation.id);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        K8sOperationCard *card = it.value();
        it = m_cards.erase(it);
        if (animate) {
            card->leave();
        } else {
            m_rows->removeWidget(card);
            delete card;
        }
    }
    // The layout in list order, the cards on their way out below the rest.
    QList<QWidget *> order;
    for (const K8sOperation &operation : shown) {
        K8sOperationCard *&card = m_cards[operation.id];
        if (!card) {
            card = new K8sOperationCard(this);
            connect(card, &K8sOperationCard::gone, this, &K8sOperationsToast::settle, Qt::QueuedConnection);
            card->show(operation);
            card->enter(animate);
        } else {
            card->show(operation);
        }
        order.append(card);
    }
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget *widget = m_rows->itemAt(i)->widget(); widget && !order.contains(widget))
            order.append(widget);
    while (QLayoutItem *item = m_rows->takeAt(0))
        delete item;
    for (QWidget *widget : order) {
        m_rows->addWidget(widget);
        widget->setVisible(true);
    }
    settle();
}

void K8sOperationsToast::settle()
{
    // Hidden with nothing left to show or to see leave.
    bool any = false;
    for (int i = 0; i < m_rows->count() && !any; ++i)
        any = m_rows->itemAt(i)->widget() != nullptr;
    // Once placed, the stack grows and shrinks upwards from its bottom-right corner.
    const bool placed = isVisible();
    const QPoint corner = geometry().bottomRight();
    setVisible(any);
    adjustSize();
    if (placed && any)
        move(corner - QPoint(width() - 1, height() - 1));
}

bool K8sOperationsToast::event(QEvent *event)
{
    // A card's height follows its motion: the stack keeps to its corner as it changes.
    if (event->type() == QEvent::LayoutRequest) {
        const bool handled = QWidget::event(event);
        settle();
        return handled;
    }
    return QWidget::event(event);
}

} // namespace obre

#include "moc_K8sOperationsToast.cpp"
