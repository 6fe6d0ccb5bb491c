#include "files/ui/SFTPTransferConfirmationSheet.h"

#include "files/local/LocalFileItem.h"
#include "files/transfer/SFTPTransferCoordinator.h"
#include "files/ui/StyledBox.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

QLabel *label(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(style + u" background: transparent;"_s);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel *prodPill(QWidget *parent)
{
    QLabel *pill = label(u"PROD"_s, {}, parent);
    pill->setObjectName(u"prodPill"_s);
    // Set whole: the transparent background every other label takes would hide the red.
    pill->setStyleSheet(u"color: white; font-size: 8px; font-weight: 700; letter-spacing: 0.6px; padding: 1px 5px;"
                        " border-radius: 6px; background: #F87171;"_s);
    return pill;
}

QWidget *endpointBox(const QString &caption, bool production, const QString &host, const QString &lines,
                     bool middleElide, QWidget *parent)
{
    auto *box = styledBox(u"transferBox"_s, u"#transferBox { background: rgba(25, 26, 27, 0.5); border-radius: 6px; }"_s, parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 9, 12, 9);
    column->setSpacing(4);
    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(6);
    captionRow->addWidget(label(caption, u"color: #6E6E6E; font-size: 10px; font-weight: 600; letter-spacing: 0.6px;"_s, box));
    if (production)
        captionRow->addWidget(prodPill(box));
    captionRow->addStretch();
    column->addLayout(captionRow);
    column->addWidget(label(host, u"color: #E8E8E8; font-size: 12px; font-weight: 500;"_s, box));
    const QString detailStyle = u"color: #A0A0A0; font-size: 11px; background: transparent;"_s;
    if (middleElide) {
        // One line that shortens in the middle to the room the box leaves it.
        auto *path = new ElidedLabel(box);
        path->setObjectName(u"transferPath"_s);
        path->setStyleSheet(detailStyle);
        path->setTextFormat(Qt::PlainText);
        path->setElideMode(Qt::ElideMiddle);
        path->setFullText(lines);
        column->addWidget(path);
    } else {
        // Each line of the summary keeps to the box: a path too long for it is cut at its end,
        // so the line counting the other sources stays in view under it.
        auto *summary = new QVBoxLayout;
        summary->setSpacing(0);
        for (const QString &text : lines.split(u'\n')) {
            auto *line = new ElidedLabel(box);
            line->setObjectName(u"transferSourceLine"_s);
            line->setStyleSheet(detailStyle);
            line->setTextFormat(Qt::PlainText);
            line->setFullText(text);
            summary->addWidget(line);
        }
        column->addLayout(summary);
    }
    return box;
}

QWidget *figure(const QString &caption, const QString &value, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(label(caption, u"color: #6E6E6E; font-size: 9px; font-weight: 600; letter-spacing: 0.5px;"_s, cell));
    column->addWidget(label(value, u"color: #E8E8E8; font-size: 11px;"_s, cell));
    return cell;
}

} // namespace

SFTPTransferConfirmationSheet::SFTPTransferConfirmationSheet(SFTPTransferCoordinator &coordinator, QWidget *parent)
    : QDialog(parent)
    , m_coordinator(coordinator)
{
    setObjectName(u"SFTPTransferConfirmationSheet"_s);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    setStyleSheet(u"#SFTPTransferConfirmationSheet { background: #191A1B; }"_s);
    const SFTPTransferRequest request = coordinator.pendingRequest().value_or(SFTPTransferRequest{});
    const TransferSheetText text = transferSheetText(request);
    setWindowTitle(text.title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(Symbols::icon(text.symbol, QColor(0xE8, 0xE8, 0xE8)).pixmap(20, 20));
    symbol->setFixedSize(22, 22);
    header->addWidget(symbol);
    header->addWidget(label(text.title, u"color: #E8E8E8; font-size: 14px; font-weight: 600;"_s, this));
    header->addStretch();
    column->addLayout(header);

    auto *route = new QVBoxLayout;
    route->setSpacing(8);
    route->addWidget(endpointBox(u"Source"_s, false, text.sourceHost, text.sourceSummary, false, this));
    auto *arrow = new QLabel(this);
    arrow->setPixmap(Symbols::icon(u"arrow.down"_s, QColor(0x6E, 0x6E, 0x6E)).pixmap(10, 10));
    route->addWidget(arrow, 0, Qt::AlignHCenter);
    route->addWidget(endpointBox(u"Destination"_s, text.destinationIsProduction, text.destinationHost,
                                 text.destinationPath, true, this));
    column->addLayout(route);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(14);
    figures->addWidget(figure(u"Items"_s, QString::number(request.sources.size()), this));
    if (request.estimatedBytes)
        figures->addWidget(figure(u"Estimated size"_s, localfiles::formatByteCount(*request.estimatedBytes), this));
    figures->addStretch();
    column->addLayout(figures);

    if (text.productionWarning) {
        auto *warning = styledBox(u"transferWarning"_s, u"#transferWarning { background: rgba(248, 113, 113, 0.08); border-radius: 5px; }"_s, this);
        auto *row = new QHBoxLayout(warning);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        auto *icon = new QLabel(warning);
        icon->setPixmap(Symbols::icon(u"exclamationmark.triangle.fill"_s, QColor(0xF8, 0x71, 0x71)).pixmap(10, 10));
        row->addWidget(icon);
        row->addWidget(label(*text.productionWarning, u"color: #F87171; font-size: 11px;"_s, warning), 1);
        column->addWidget(warning);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setAutoDefault(false);
    cancel->setStyleSheet(u"QPushButton { color: #E8E8E8; background: #26282B; border: 1px solid #34373F; border-radius: 5px;"
                          " padding: 4px 14px; } QPushButton:focus { border-color: #64B5F6; }"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    const bool production = text.destinationIsProduction;
    auto *confirm = new QPushButton(text.confirmTitle, this);
    confirm->setObjectName(u"transferConfirm"_s);
    confirm->setDefault(true);
    confirm->setStyleSheet(u"QPushButton { color: white; background: %1; border: none; border-radius: 5px; padding: 5px 14px;"
                           " font-weight: 600; } QPushButton:focus { border: 1px solid white; }"_s
                               .arg(production ? u"#F87171"_s : u"#F59E0B"_s));
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    confirm->setFocus();
}

void SFTPTransferConfirmationSheet::done(int result)
{
    QDialog::done(result);
    if (result == QDialog::Accepted)
        m_coordinator.confirm();
    else
        m_coordinator.cancel();
}

} // namespace obre

#include "moc_SFTPTransferConfirmationSheet.cpp"
