#include "sessionimport/ui/ImageConfirmStepView.h"

#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

namespace {

struct ConfirmLine {
    const char *label;
    const char *colour;
};

const ConfirmLine confirmLines[] = {
    {"Total hosts reviewed", secondaryText}, {"Valid hosts", success},  {"Invalid (will skip)", failure},
    {"Duplicates detected", duplicate},      {"Will create", success},  {"Will update", notice},
    {"Will skip", mutedText},
};

} // namespace

ImageConfirmStepView::ImageConfirmStepView(SSHImageImportState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    QVBoxLayout *column = scrollingStack(this, 24, 24);
    column->addStretch();
    QLabel *symbol = new QLabel;
    symbol->setPixmap(Symbols::icon(QStringLiteral("checkmark.shield"), tint(accent)).pixmap(44, 44));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(sheetParts::text(QStringLiteral("Ready to Import"), 18, hex(primaryText), QFont::DemiBold), 0,
                      Qt::AlignHCenter);
    auto *card = new QVBoxLayout;
    card->setSpacing(12);
    for (int i = 0; i < int(std::size(confirmLines)); ++i) {
        if (i == 4)
            card->addWidget(separator(0.3));
        auto *row = new QHBoxLayout;
        row->addWidget(sheetParts::text(QLatin1StringView(confirmLines[i].label), 12, hex(secondaryText)));
        row->addStretch();
        QLabel *number = sheetParts::text({}, 13, hex(confirmLines[i].colour), QFont::DemiBold);
        m_numbers << number;
        row->addWidget(number);
        card->addLayout(row);
    }
    QFrame *summary = box(card, hex(background), 1, 10, 20);
    summary->setMaximumWidth(420);
    summary->setMinimumWidth(320);
    column->addWidget(summary, 0, Qt::AlignHCenter);
    auto *note = new QHBoxLayout;
    note->setSpacing(6);
    note->addStretch();
    note->addWidget(sheetParts::symbol(QStringLiteral("terminal.fill"), hex(accent), 11));
    m_note = sheetParts::text({}, 11, hex(mutedText));
    note->addWidget(m_note);
    note->addStretch();
    column->addLayout(note);
    column->addStretch();
    connect(&m_state, &SSHImageImportState::changed, this, &ImageConfirmStepView::refresh);
    refresh();
}

QList<qsizetype> ImageConfirmStepView::numbers() const
{
    QList<qsizetype> shown;
    for (QLabel *number : m_numbers)
        shown << number->text().toLongLong();
    return shown;
}

void ImageConfirmStepView::refresh()
{
    const qsizetype valid = m_state.validRows().size();
    const qsizetype duplicates = m_state.duplicateRows().size();
    const qsizetype fresh = valid - duplicates;
    const DuplicateHandling mode = m_state.duplicateMode();
    const qsizetype values[] = {m_state.previewRows().size(),
                                valid,
                                m_state.errorRows().size(),
                                duplicates,
                                fresh + (mode == DuplicateHandling::createNew ? duplicates : 0),
                                mode == DuplicateHandling::update ? duplicates : 0,
                                m_state.willSkipCount()};
    for (int i = 0; i < m_numbers.size(); ++i) {
        m_numbers[i]->setText(QString::number(values[i]));
        m_numbers[i]->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                        .arg(countColour(values[i], confirmLines[i].colour)));
    }
    m_note->setText(m_state.sessionType() == SessionType::rdp ? QStringLiteral("All sessions will be created as RDP sessions.")
                                                              : QStringLiteral("All sessions will be created as SSH sessions."));
}

} // namespace obre

#include "moc_ImageConfirmStepView.cpp"
