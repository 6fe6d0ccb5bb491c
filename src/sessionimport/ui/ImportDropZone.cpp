#include "sessionimport/ui/ImportDropZone.h"

#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

ImportDropZone::ImportDropZone(SSHImportState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setAcceptDrops(true);
    setFixedHeight(190);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch();
    m_symbol = new QLabel;
    m_symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_symbol);
    m_title = sheetParts::text({}, 14, hex(primaryText), QFont::Medium);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_detail = sheetParts::text({}, 12, hex(mutedText));
    m_detail->setAlignment(Qt::AlignCenter);
    column->addWidget(m_detail);
    m_browse = plainButton(QStringLiteral("Browse for CSV\u2026"), 12, accent, QFont::Medium);
    column->addSpacing(2);
    column->addWidget(m_browse, 0, Qt::AlignHCenter);
    column->addStretch();
    refresh();
}

void ImportDropZone::refresh()
{
    const auto &result = m_state.parseResult();
    m_symbol->setPixmap(Symbols::icon(result ? QStringLiteral("doc.badge.checkmark") : QStringLiteral("doc.badge.plus"),
                                      QColor(hex(result ? success : mutedText)))
                            .pixmap(36, 36));
    if (result) {
        m_title->setText(QStringLiteral("Loaded: ") + m_state.fileName());
        QFont font = m_title->font();
        font.setPixelSize(13);
        m_title->setFont(font);
        m_detail->setText(counted(result->rowCount, QStringLiteral("row")) + QStringLiteral(" \u00B7 ")
                          + QString::number(result->headers.size())
                          + QStringLiteral(" columns \u2014 drag a different file to replace"));
        m_detail->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(hex(secondaryText)));
        QFont detail = m_detail->font();
        detail.setPixelSize(11);
        m_detail->setFont(detail);
    } else {
        m_title->setText(QStringLiteral("Drop a CSV file here"));
        QFont font = m_title->font();
        font.setPixelSize(14);
        m_title->setFont(font);
        m_detail->setText(QStringLiteral("or click Browse to choose a file"));
        m_detail->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(hex(mutedText)));
        QFont detail = m_detail->font();
        detail.setPixelSize(12);
        m_detail->setFont(detail);
    }
    update();
}

void ImportDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hovering = m_state.isDragging();
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(area, 10, 10);
    QColor fill(hex(hovering ? accent : background));
    fill.setAlphaF(hovering ? 0.05 : 0.5);
    painter.fillPath(path, fill);
    QPen pen(QColor(hex(hovering ? accent : line)), 2);
    pen.setDashPattern({4, 2}); // 8 long, 4 apart at a width of 2
    painter.setPen(pen);
    painter.drawPath(path);
}

namespace {

bool carriesImport(const QMimeData *mime)
{
    return mime->hasUrls() || mime->hasText() || mime->hasFormat(QStringLiteral("text/csv"));
}

} // namespace

void ImportDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesImport(event->mimeData()))
        return;
    event->acceptProposedAction();
    m_state.setDragging(true);
}

void ImportDropZone::dragLeaveEvent(QDragLeaveEvent *)
{
    m_state.setDragging(false);
}

void ImportDropZone::dropEvent(QDropEvent *event)
{
    m_state.setDragging(false);
    event->acceptProposedAction();
    const QMimeData *mime = event->mimeData();
    // Only the first address counts, and only a local file can be read; text is taken only
    // from a drop without addresses. CSV data alone is accepted for the drag but loads nothing.
    if (const QList<QUrl> urls = mime->urls(); !urls.isEmpty()) {
        if (urls.constFirst().isLocalFile())
            m_state.loadFile(urls.constFirst().toLocalFile());
        return;
    }
    const QString plainText = QStringLiteral("text/plain");
    if (!mime->hasFormat(plainText))
        return;
    // Text that is not UTF-8 is left alone rather than loaded with replacement characters.
    const QByteArray bytes = mime->data(plainText);
    if (!bytes.isValidUtf8())
        return;
    m_state.loadText(QString::fromUtf8(bytes), QStringLiteral("dropped.csv"));
}

} // namespace obre

#include "moc_ImportDropZone.cpp"
