#include "sessionimport/ui/ConfirmStepView.h"

#include "platform/ui/SheetParts.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

namespace {

struct Line {
    const char *label;
    const char *colour;
};
constexpr std::array<Line, 7> lines{{
    {"Total rows in CSV", secondaryText},
    {"Valid rows", success},
    {"Rows with errors (will skip)", failure},
    {"Duplicates detected", duplicate},
    {"Will create", success},
    {"Will update", notice},
    {"Will skip", mutedText},
}};

} // namespace

ConfirmStepView::ConfirmStepView(SSHImportState &state, std::function<QList<Session>()> sessions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_sessions(std::move(sessions))
{
    QVBoxLayout *column = scrollingStack(this, 24, 24);
    column->addStretch();
    QLabel *symbol = sheetParts::symbol(QStringLiteral("checkmark.shield"), hex(accent), 44);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(sheetParts::text(QStringLiteral("Ready to Import"), 18, hex(primaryText), QFont::DemiBold), 0,
                      Qt::AlignHCenter);

    auto *card = new QVBoxLayout;
    card->setSpacing(12);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 4)
            card->addWidget(separator(0.3));
        auto *row = new QHBoxLayout;
        row->addWidget(sheetParts::text(QLatin1StringView(lines[i].label), 12, hex(secondaryText)));
        row->addStretch();
        m_numbers[i] = sheetParts::text(QStringLiteral("0"), 13, hex(mutedText), QFont::DemiBold);
        m_numbers[i]->setObjectName(QLatin1StringView(lines[i].label));
        row->addWidget(m_numbers[i]);
        card->addLayout(row);
    }
    QFrame *summary = box(card, hex(background), 1, 10, 20);
    summary->setMaximumWidth(400);
    summary->setMinimumWidth(360);
    column->addWidget(summary, 0, Qt::AlignHCenter);

    // Saved sessions this import moves into or out of STAGING or PROD.
    m_changes = sheetParts::text({}, 11, hex(warning));
    m_changes->setAlignment(Qt::AlignCenter);
    column->addWidget(m_changes, 0, Qt::AlignHCenter);
    m_error = wrapped({}, 12, failure, QFont::DemiBold);
    m_error->setMaximumWidth(480);
    column->addWidget(m_error, 0, Qt::AlignHCenter);

    auto *note = new QHBoxLayout;
    note->setSpacing(8);
    note->addStretch();
    note->addWidget(sheetParts::symbol(QStringLiteral("terminal.fill"), hex(accent), 11));
    m_note = sheetParts::text({}, 11, hex(mutedText));
    note->addWidget(m_note);
    note->addStretch();
    column->addLayout(note);
    column->addStretch();

    connect(&m_state, &SSHImportState::changed, this, &ConfirmStepView::refresh);
    refresh();
}

void ConfirmStepView::refresh()
{
    const qint64 total = m_state.previewRows().size();
    const qint64 valid = m_state.validRows().size();
    const qint64 duplicates = m_state.duplicateRows().size();
    const qint64 fresh = valid - duplicates;
    const DuplicateHandling mode = m_state.duplicateMode();
    const std::array<qint64, 7> numbers{
        total,
        valid,
        total - valid,
        duplicates,
        fresh + (mode == DuplicateHandling::createNew ? duplicates : 0),
        mode == DuplicateHandling::update ? duplicates : 0,
        m_state.skippedDuplicateCount(),
    };
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        m_numbers[i]->setText(QString::number(numbers[i]));
        m_numbers[i]->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(countColour(numbers[i], lines[i].colour)));
    }
    m_note->setText(m_state.sessionType() == SessionType::rdp
                        ? QStringLiteral("All sessions will be created as RDP sessions.")
                        : QStringLiteral("All sessions will be created as SSH sessions."));
    const QList<ImportEnvironmentChange> changes = m_state.protectedEnvironmentChanges(m_sessions());
    QStringList moved;
    for (const ImportEnvironmentChange &change : changes)
        moved << environmentChangeLine(change);
    m_changes->setVisible(!changes.isEmpty());
    m_changes->setText(QStringLiteral("Environment changes to confirm:\n") + moved.join(u'\n'));
    m_error->setVisible(m_state.importError().has_value());
    m_error->setText(m_state.importError().value_or(QString()));
}

} // namespace obre

#include "moc_ConfirmStepView.cpp"
