#include "sessionimport/ui/ImageResultStepView.h"

#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

ImageResultStepView::ImageResultStepView(SSHImageImportState &state, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = scrollingStack(this, 24, 24);
    const std::optional<ImportCounts> &summary = state.importSummary();
    const bool issues = summary && summary->failed > 0;
    column->addStretch();
    QLabel *symbol = new QLabel;
    symbol->setPixmap(Symbols::icon(issues ? QStringLiteral("exclamationmark.circle") : QStringLiteral("checkmark.circle.fill"),
                                    tint(issues ? warning : success))
                          .pixmap(50, 50));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel *title = sheetParts::text(issues ? QStringLiteral("Import Completed with Issues") : QStringLiteral("Import Complete"), 18,
                                     hex(primaryText), QFont::DemiBold);
    title->setObjectName(QStringLiteral("resultTitle"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    if (summary) {
        auto *tiles = new QHBoxLayout;
        tiles->setSpacing(16);
        tiles->addStretch();
        const std::pair<const char *, std::pair<qint64, const char *>> values[] = {
            {"Created", {summary->created, success}},
            {"Updated", {summary->updated, notice}},
            {"Skipped", {summary->skipped, mutedText}},
            {"Failed", {summary->failed, failure}},
        };
        for (const auto &[label, value] : values) {
            auto *tile = new QVBoxLayout;
            tile->setSpacing(4);
            tile->setAlignment(Qt::AlignCenter);
            tile->addWidget(sheetParts::text(QString::number(value.first), 28, countColour(value.first, value.second), QFont::Bold), 0,
                            Qt::AlignHCenter);
            tile->addWidget(sheetParts::text(QLatin1StringView(label), 11, hex(mutedText)), 0, Qt::AlignHCenter);
            QFrame *frame = box(tile, hex(background), 1, 10, 0);
            frame->setFixedSize(90, 70);
            tiles->addWidget(frame);
        }
        tiles->addStretch();
        column->addLayout(tiles);
        if (issues)
            column->addWidget(sheetParts::text(QStringLiteral("Failed rows had validation errors and were not imported."), 11,
                                               hex(mutedText)),
                              0, Qt::AlignHCenter);
    }
    column->addSpacing(8);
    m_close = new QPushButton(QStringLiteral("Close"));
    styleScreenshotPrimary(m_close);
    connect(m_close, &QPushButton::clicked, this, [onClose] { onClose(); });
    column->addWidget(m_close, 0, Qt::AlignHCenter);
    column->addStretch();
}

} // namespace obre

#include "moc_ImageResultStepView.cpp"
