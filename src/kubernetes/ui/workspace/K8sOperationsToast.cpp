#include "kubernetes/ui/workspace/K8sOperationsToast.h"

#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "platform/ui/Symbols.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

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
        return {QStringLiteral("arrow.triangle.2.circlepath"), k8sstyle::accent, QStringLiteral("Running")};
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
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 250));
    if (label->text() != text)
        label->setToolTip(text);
    return label;
}

} // namespace

K8sOperationsToast::K8sOperationsToast(K8sOperations &operations, QWidget *parent)
    : QWidget(parent)
    , m_operations(operations)
    , m_rows(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("K8sOperationsToast"));
    setFixedWidth(320);
    m_rows->setContentsMargins(12, 12, 12, 12);
    m_rows->setSpacing(4);
    connect(&m_operations, &K8sOperations::changed, this, &K8sOperationsToast::rebuild);
    rebuild();
}

QStringList K8sOperationsToast::shownLines() const
{
    QStringList lines;
    for (const K8sOperation &operation : m_operations.operations().mid(0, maxShown))
        lines.append(look(operation.status).word + QLatin1Char(' ') + operation.title + QStringLiteral(" — ")
                     + operation.target);
    return lines;
}

void K8sOperationsToast::rebuild()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<K8sOperation> shown = m_operations.operations().mid(0, maxShown);
    for (const K8sOperation &operation : shown) {
        const StatusLook status = look(operation.status);
        auto *card = new QWidget(this);
        card->setObjectName(QStringLiteral("K8sOperationCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#K8sOperationCard { background: rgba(25,26,27,0.95);"
                                           " border: 1px solid #34373F; border-radius: 8px; }"));
        auto *shadow = new QGraphicsDropShadowEffect(card);
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 51));
        card->setGraphicsEffect(shadow);
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(6);
        auto *icon = new QLabel(card);
        icon->setPixmap(Symbols::icon(status.symbol, status.color).pixmap(12, 12));
        line->addWidget(icon, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(
            oneLine(operation.title, QStringLiteral("color: #E8E8E8; font-size: 10px; font-weight: 500;"), card));
        texts->addWidget(oneLine(operation.target, QStringLiteral("color: #A0A0A0; font-size: 9px;"), card));
        line->addLayout(texts, 1);
        if (operation.status == K8sOperation::Status::failed) {
            // The reason is in the console log and here, on demand.
            card->setToolTip(operation.error);
            auto *close = new QToolButton(card);
            close->setIcon(Symbols::icon(QStringLiteral("xmark"), k8sstyle::tertiary));
            close->setIconSize({8, 8});
            close->setAutoRaise(true);
            close->setToolTip(QStringLiteral("Dismiss"));
            const QUuid id = operation.id;
            connect(close, &QToolButton::clicked, this, [this, id] { m_operations.remove(id); });
            line->addWidget(close, 0, Qt::AlignVCenter);
        }
        m_rows->addWidget(card);
        card->show(); // now, so the toast's size counts it
    }
    setVisible(!shown.isEmpty());
    adjustSize();
}

} // namespace obre

#include "moc_K8sOperationsToast.cpp"
