#include "sessionimport/ui/ResultStepView.h"

#include "platform/ui/SheetParts.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

ResultStepView::ResultStepView(const SSHImportState &state, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    const std::optional<SSHImportState::ImportSummary> &summary = state.importSummary();
    const bool hadIssues = summary && summary->failed > 0;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addStretch();
    column->addWidget(sheetParts::symbol(hadIssues ? QStringLiteral("exclamationmark.circle")
                                                   : QStringLiteral("checkmark.circle.fill"),
                                         hex(hadIssues ? warning : success), 50),
                      0, Qt::AlignHCenter);
    column->addWidget(sheetParts::text(hadIssues ? QStringLiteral("Import Completed with Issues")
                                                 : QStringLiteral("Import Complete"),
                                       18, hex(primaryText), QFont::DemiBold),
                      0, Qt::AlignHCenter);
    if (summary) {
        auto *tiles = new QHBoxLayout;
        tiles->setSpacing(16);
        tiles->addStretch();
        const std::array<std::tuple<const char *, qint64, const char *>, 4> entries{{
            {"Created", summary->created, success},
            {"Updated", summary->updated, notice},
            {"Skipped", summary->skipped, mutedText},
            {"Failed", summary->failed, failure},
        }};
        for (const auto &[label, count, colour] : entries) {
            auto *tile = new QVBoxLayout;
            tile->setSpacing(4);
            QLabel *number = sheetParts::text(QString::number(count), 28, countColour(count, colour), QFont::Bold);
            number->setAlignment(Qt::AlignCenter);
            tile->addWidget(number);
            QLabel *name = sheetParts::text(QLatin1StringView(label), 11, hex(mutedText));
            name->setAlignment(Qt::AlignCenter);
            tile->addWidget(name);
            QFrame *frame = box(tile, hex(background), 1, 10, 6);
            frame->setFixedSize(90, 70);
            tiles->addWidget(frame);
        }
        tiles->addStretch();
        column->addLayout(tiles);
        if (hadIssues)
            column->addWidget(sheetParts::text(QStringLiteral("Failed rows had validation errors and were not imported."),
                                               11, hex(mutedText)),
                              0, Qt::AlignHCenter);
    }
    auto *close = new QPushButton(QStringLiteral("Close"));
    stylePrimary(close);
    connect(close, &QPushButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
    column->addSpacing(8);
    column->addWidget(close, 0, Qt::AlignHCenter);
    column->addStretch();
    setFocusProxy(close);
}

} // namespace obre

#include "moc_ResultStepView.cpp"
