/*
 * Pairs CSV columns with session fields and keeps the display in line with the import state. The
 * constructor makes the widgets once: a top bar, a strip of column chips and a row with a picker
 * for each field. After that refresh() rereads the parsed headers and the mapping, at the end of
 * construction and again when the state signals a change. Picking a column or pressing Re-detect
 * writes to the state and leaves the drawing to that signal.
 */
#include "sessionimport/ui/MappingStepView.h"

#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

namespace {

// Returns string literals, so the pointer stays valid for the whole run. With no default in the
// switch, a compiler that checks enum switches can point out a field without a text; a value
// outside the cases gets an empty one.
const char *description(ImportTargetField field)
{
    switch (field) {
    case ImportTargetField::displayName:
        return "Session label. Derived from host if blank.";
    case ImportTargetField::host:
        return "Required. IP address or hostname.";
    case ImportTargetField::port:
        return "Defaults to 22 if blank.";
    case ImportTargetField::username:
        return "SSH login user. Set globally in Bulk Defaults.";
    case ImportTargetField::environment:
        return "DEV, STAGING, or PROD.";
    case ImportTargetField::subgroup:
        return "Sub-category within the environment group.";
    }
    return "";
}

QPixmap dot(const char *colour)
{
    QPixmap pixmap(7, 7);
    // A new pixmap holds undefined pixels, which would show in the corners around the circle if it
    // were not cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(hex(colour)));
    painter.drawEllipse(0, 0, 7, 7);
    return pixmap;
}

} // namespace

MappingStepView::MappingStepView(SSHImportState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(sheetParts::symbol(QStringLiteral("wand.and.stars"), hex(accent), 11));
    m_count = sheetParts::text({}, 11, hex(secondaryText));
    header->addWidget(m_count);
    header->addStretch();
    QPushButton *redetect = plainButton(QStringLiteral("Re-detect"), 11, mutedText);
    // Before a file has been parsed there are no headers, and the detection then runs on an empty
    // list.
    connect(redetect, &QPushButton::clicked, this, [this] {
        m_state.autoDetectMapping(m_state.parseResult() ? m_state.parseResult()->headers : QStringList());
    });
    header->addWidget(redetect);
    QFrame *bar = box(header, hex(accent), 0.05, 0, 0);
    // Set after box(), which lays the content out with its own padding; set earlier, these margins
    // would be replaced.
    header->setContentsMargins(20, 10, 20, 10);
    outer->addWidget(bar);
    outer->addWidget(separator(0.2));

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(10);
    outer->addWidget(scrollingColumn(content), 1);

    auto *detected = new QVBoxLayout;
    detected->setSpacing(6);
    QLabel *detectedTitle = sheetParts::text(QStringLiteral("DETECTED CSV COLUMNS"), 9, hex(mutedText), QFont::Bold);
    QFont spaced = detectedTitle->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    detectedTitle->setFont(spaced);
    detected->addWidget(detectedTitle);
    auto *chips = new QWidget;
    m_chips = new QHBoxLayout(chips);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(6);
    // With both bars hidden and the height fixed, a CSV with many columns scrolls sideways here
    // instead of widening the sheet. The resizable setting lets the strip grow as refresh() adds
    // chips.
    auto *chipScroll = new QScrollArea;
    chipScroll->setWidget(chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(24);
    fillWithBackground(chips);
    detected->addWidget(chipScroll);
    stack->addWidget(box(detected, hex(background), 1, 8, 12));

    for (ImportTargetField field : allImportTargetFields) {
        // The field's enum value is the index into m_rows, here and in refresh(), so the values
        // have to run from 0 to one below the number of fields.
        FieldRow &row = m_rows[std::size_t(field)];
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        auto *labelGroup = new QWidget;
        // The same width in each row keeps arrows and pickers in line, though only the host row
        // carries the extra badge.
        labelGroup->setFixedWidth(200);
        labelGroup->setAttribute(Qt::WA_TranslucentBackground);
        auto *labels = new QHBoxLayout(labelGroup);
        labels->setContentsMargins(0, 0, 0, 0);
        labels->setSpacing(6);
        row.dot = new QLabel;
        row.dot->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        labels->addWidget(row.dot);
        QLabel *title = sheetParts::text(importTargetFields.toRaw(field), 13, hex(primaryText), QFont::Medium);
        title->setFixedWidth(100);
        labels->addWidget(title);
        if (field == ImportTargetField::host) {
            QLabel *required = sheetParts::text(QStringLiteral("REQUIRED"), 8, hex(failure), QFont::Bold);
            required->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 3px; padding: 2px 4px;")
                                        .arg(hex(failure), sheetParts::alpha(hex(failure), 0.12)));
            labels->addWidget(required, 0, Qt::AlignVCenter);
        }
        labels->addStretch();
        line->addWidget(labelGroup);
        row.arrow = new QLabel;
        row.arrow->setFixedWidth(24);
        row.arrow->setAlignment(Qt::AlignCenter);
        row.arrow->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        line->addWidget(row.arrow);
        row.picker = new QComboBox;
        row.picker->setFixedWidth(200);
        row.picker->setAccessibleName(importTargetFields.toRaw(field));
        // The signal comes from a user's choice and not from setCurrentIndex(), so refresh() can
        // move the selection without writing the mapping back. Choosing the first entry passes an
        // empty column name to the state.
        connect(row.picker, &QComboBox::activated, this, [this, field](int index) {
            m_state.setMapping(field, m_rows[std::size_t(field)].picker->itemData(index).toString());
        });
        line->addWidget(row.picker);
        line->addStretch();
        QLabel *text = sheetParts::text(QString::fromUtf8(description(field)), 10, hex(mutedText));
        // A description 150 wide gets 152 and stays on one line; one 260 wide is held to 200 and
        // wraps.
        text->setWordWrap(true);
        // A wrapping label would take the narrowest width that its height allows; the text
        // wraps only past 200.
        text->setFixedWidth(std::min(200, text->fontMetrics().horizontalAdvance(text->text()) + 2));
        line->addWidget(text);
        row.frame = box(line, hex(background), 0.4, 8, 0);
        line->setContentsMargins(14, 9, 14, 9);
        stack->addWidget(row.frame);
    }

    stack->addWidget(noticeBox(
        QStringLiteral("info.circle"),
        QStringLiteral("In OBRE, sessions are grouped by environment (DEV / STAGING / PROD). The CSV 'subgroup' column "
                       "maps to the sub-category within that environment. If your CSV uses 'group' for team/service "
                       "names, map it to Subgroup here."),
        10, 0.06, 10, mutedText));
    stack->addStretch();

    // The signal reports later changes, while the direct call shows what the state already holds.
    // That call comes last because refresh() uses the labels, chips and rows made above.
    connect(&m_state, &SSHImportState::changed, this, &MappingStepView::refresh);
    refresh();
}

void MappingStepView::refresh()
{
    const QStringList headers = m_state.parseResult() ? m_state.parseResult()->headers : QStringList();
    const qsizetype count = m_state.fieldMapping().size();
    m_count->setText(count > 0 ? QStringLiteral("Auto-detected ") + counted(count, QStringLiteral("column mapping"))
                                     + QStringLiteral(". Adjust below if needed.")
                               : QStringLiteral("No columns were auto-detected. Map columns manually below."));

    const QList<QString> mapped = m_state.fieldMapping().values();
    // Empties the strip, including the stretch at its end. A stretch has no widget, and deleting a
    // null pointer does nothing, so one loop serves both kinds of item.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &header : headers) {
        QLabel *chip = sheetParts::text(header, 10, hex(mapped.contains(header) ? accent : secondaryText));
        chip->setStyleSheet(chip->styleSheet()
                            + QStringLiteral("background: %1; border-radius: 4px; padding: 3px 7px;")
                                  .arg(sheetParts::alpha(hex(line), 0.5)));
        m_chips->addWidget(chip);
    }
    // The loop above took the stretch away too; without a new one the chips would spread over the
    // whole width.
    m_chips->addStretch();

    for (ImportTargetField field : allImportTargetFields) {
        FieldRow &row = m_rows[std::size_t(field)];
        const bool isMapped = m_state.isMapped(field);
        const bool missingHost = field == ImportTargetField::host && !isMapped;
        row.dot->setPixmap(dot(isMapped ? success : field == ImportTargetField::host ? failure : line));
        QColor arrowColour(hex(isMapped ? accent : line));
        if (isMapped)
            arrowColour.setAlphaF(0.8f);
        row.arrow->setPixmap(Symbols::icon(QStringLiteral("arrow.right"), arrowColour).pixmap(11, 11));
        // Selecting by object name keeps the fill and border off the labels and picker inside. The
        // border is there in both states, transparent unless the host is missing, so the row does
        // not shift when its host gets mapped.
        row.frame->setStyleSheet(
            QStringLiteral("QFrame#importBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(missingHost ? sheetParts::alpha(hex(failure), 0.05) : sheetParts::alpha(hex(background), 0.4),
                     missingHost ? sheetParts::alpha(hex(failure), 0.3) : QStringLiteral("transparent")));
        // The lists are refilled for new headers, or on the first pass when a picker is still
        // empty; a mere change of mapping leaves them alone.
        if (m_shownHeaders != headers || row.picker->count() == 0) {
            row.picker->clear();
            row.picker->addItem(QStringLiteral("\u2014 Not mapped \u2014"), QString());
            row.picker->setItemData(0, QColor(hex(mutedText)), Qt::ForegroundRole);
            // The separator takes position 1, so columns start at 2: with the headers name and ip,
            // a field mapped to ip selects entry 3.
            row.picker->insertSeparator(1);
            for (const QString &header : headers)
                row.picker->addItem(header, header);
        }
        const int index = row.picker->findData(m_state.fieldMapping().value(field));
        // A lookup that finds nothing gives -1, for instance when the mapping names a column that
        // these headers lack, and the picker then falls back to the unmapped entry.
        row.picker->setCurrentIndex(std::max(index, 0));
        // "— Not mapped —" keeps its grey once chosen; a column's name reads as the picker's own
        // text, and so do the names in the list below.
        row.picker->setStyleSheet(index <= 0 ? QStringLiteral("QComboBox { color: %1; } QComboBox QAbstractItemView { color: palette(text); }")
                                                   .arg(QLatin1String(mutedText))
                                             : QString());
    }
    // Stored after the loop, since each picker in it compares against the previous headers; stored
    // earlier, filled pickers would keep the old columns.
    m_shownHeaders = headers;
}

} // namespace obre

#include "moc_MappingStepView.cpp"
