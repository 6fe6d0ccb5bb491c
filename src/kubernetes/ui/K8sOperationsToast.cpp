/*
 * Shows the first few cluster operations as rows with an icon, a title, a detail line and a
 * dismiss button. The operations object owns the data, and each of its change signals makes
 * rebuild() replace all rows. Dismissing a row or the expiry of a success timer removes the
 * operation from that object, and the rows follow by way of its signal.
 */
#include "kubernetes/ui/K8sOperationsToast.h"

#include "kubernetes/ui/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace obre {

namespace {

struct StatusLook {
    QString symbol;
    QColor color;
    QString word;
};

// Keeps symbol, colour and word of a status together, so that the rows and shownLines() use the
// same word. The empty result after the switch serves values outside the enumeration.
StatusLook look(K8sOperation::Status status)
{
    switch (status) {
    case K8sOperation::Status::running:
        return {QStringLiteral("arrow.triangle.2.circlepath"), k8sstyle::accent, QStringLiteral("Running")};
    case K8sOperation::Status::succeeded:
        return {QStringLiteral("checkmark.circle.fill"), k8sstyle::healthy, QStringLiteral("Done")};
    case K8sOperation::Status::failed:
        return {QStringLiteral("xmark.octagon.fill"), k8sstyle::error, QStringLiteral("Failed")};
    }
    return {};
}

} // namespace

K8sOperationsToast::K8sOperationsToast(K8sOperations &operations, QWidget *parent)
    : QWidget(parent)
    , m_operations(operations)
    , m_rows(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("K8sOperationsToast"));
    // A QWidget subclass needs this attribute for Qt to paint the background and border from the
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#K8sOperationsToast { background: #202124; border: 1px solid %1;"
                                 " border-radius: 10px; }")
                      .arg(k8sstyle::css(k8sstyle::border, 0.8)));
    setFixedWidth(320);
    m_rows->setContentsMargins(12, 8, 8, 8);
    m_rows->setSpacing(6);
    connect(&m_operations, &K8sOperations::changed, this, &K8sOperationsToast::rebuild);
    rebuild();
}

QStringList K8sOperationsToast::shownLines() const
{
    QStringList lines;
    // Takes the same leading entries as rebuild(), so both agree on what is visible. A failed
    // operation titled "Restart web" reads "Failed Restart web".
    for (const K8sOperation &operation : m_operations.operations().mid(0, maxShown))
        lines.append(look(operation.status).word + QLatin1Char(' ') + operation.title);
    return lines;
}

void K8sOperationsToast::rebuild()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // With six operations the first four get rows, and the others move up as earlier ones are
    // removed. mid() copes with a list shorter than the limit.
    const QList<K8sOperation> shown = m_operations.operations().mid(0, maxShown);
    for (const K8sOperation &operation : shown) {
        const StatusLook status = look(operation.status);
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *icon = new QLabel(row);
        icon->setPixmap(Symbols::icon(status.symbol, status.color).pixmap(12, 12));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(operation.title, row);
        title->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 11px; font-weight: 500;"));
        texts->addWidget(title);
        // A failed operation shows its error text here, the others repeat the status word.
        auto *detail =
            new QLabel(operation.status == K8sOperation::Status::failed ? operation.error : status.word, row);
        detail->setWordWrap(true);
        detail->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;")
                                  .arg(operation.status == K8sOperation::Status::failed ? u"#F87171" : u"#A0A0A0"));
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        auto *close = new QToolButton(row);
        close->setIcon(Symbols::icon(QStringLiteral("xmark"), k8sstyle::tertiary));
        close->setIconSize({8, 8});
        close->setAutoRaise(true);
        close->setToolTip(QStringLiteral("Dismiss"));
        // The handlers run long after this loop, so they keep the id by value and not a reference
        // to the operation.
        const QUuid id = operation.id;
        connect(close, &QToolButton::clicked, this, [this, id] { m_operations.remove(id); });
        line->addWidget(close, 0, Qt::AlignTop);
        m_rows->addWidget(row);
        row->show(); // now, so the toast's size counts it
        // The timer starts when a succeeded operation is shown, so one beyond the limit starts its
        // wait after moving up. Each rebuild starts another timer for the same id, and the
        // earliest one ends the row's stay.
        if (operation.status == K8sOperation::Status::succeeded) {
            // The timer is dropped with the toast because the toast is its context object. The
            // operations object has its own lifetime, which the QPointer watches.
            QPointer<K8sOperations> operations = &m_operations;
            QTimer::singleShot(succeededLingerMs, this, [operations, id] {
                if (operations)
                    operations->remove(id);
            });
        }
    }
    // An empty list hides the toast. The width is fixed, so adjustSize() fits the height to the
    // current rows.
    setVisible(!shown.isEmpty());
    adjustSize();
}

} // namespace obre

#include "moc_K8sOperationsToast.cpp"
