#include "sessionimport/ui/ImageReviewStepView.h"

#include "platform/ui/Motion.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace obre {

using namespace importParts;
using sheetParts::alpha;

namespace {

// The columns of the heading and of every row.
namespace col {
constexpr int status = 24, name = 130, host = 130, user = 90, port = 50, environment = 65, edit = 60;
}


// Symbol, its colour and the line's fill of a row's state: errors, then duplicate, then warnings.
struct RowLook {
    QString symbol;
    const char *colour;
    QString fill;
};

RowLook lookOf(const ImportPreviewRow &row)
{
    if (!row.status.errors.isEmpty())
        return {QStringLiteral("xmark.circle.fill"), failure, alpha(hex(failure), 0.06)};
    if (row.status.isDuplicate)
        return {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), duplicate, alpha(hex(duplicate), 0.05)};
    if (!row.status.warnings.isEmpty())
        return {QStringLiteral("exclamationmark.triangle.fill"), warning, QStringLiteral("transparent")};
    return {QStringLiteral("checkmark.circle.fill"), success, QStringLiteral("transparent")};
}

QLabel *cell(const QString &text, int width, const QString &colour, bool oneLine = true)
{
    QLabel *label = sheetParts::text(text, 11, colour);
    label->setFixedWidth(width);
    label->setWordWrap(!oneLine);
    if (oneLine)
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
    return label;
}


} // namespace

ImageReviewStepView::ImageReviewStepView(SSHImageImportState &state, std::function<QList<Session>()> sessions,
                                         QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_sessions(std::move(sessions))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *summary = new QHBoxLayout;
    summary->setContentsMargins(20, 10, 20, 10);
    summary->setSpacing(12);
    for (const auto &[label, colour] : {std::pair{"Total", secondaryText}, std::pair{"Valid", success},
                                        std::pair{"Errors", failure}, std::pair{"Dupl.", duplicate}}) {
        auto *tile = new QHBoxLayout;
        tile->setSpacing(4);
        QLabel *count = sheetParts::text({}, 12, hex(colour), QFont::Bold);
        m_counts << count;
        tile->addWidget(count);
        tile->addWidget(sheetParts::text(QLatin1StringView(label), 10, hex(mutedText)));
        QFrame *frame = box(tile, hex(colour), 0.08, 5, 0);
        frame->layout()->setContentsMargins(8, 4, 8, 4);
        summary->addWidget(frame);
    }
    summary->addStretch();
    summary->addWidget(sheetParts::text(QStringLiteral("Review each row. Edit before confirming."), 10, hex(mutedText)));
    column->addLayout(summary);
    column->addWidget(separator(0.3));

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(14, 6, 14, 6);
    const auto head = [&](const QString &text, int width) {
        QLabel *label = sheetParts::text(text, 9, hex(mutedText), QFont::Bold);
        label->setFixedWidth(width);
        heading->addWidget(label);
    };
    head({}, col::status);
    head(QStringLiteral("DISPLAY NAME"), col::name);
    head(QStringLiteral("HOST"), col::host);
    head(QStringLiteral("USER"), col::user);
    head(QStringLiteral("PORT"), col::port);
    head(QStringLiteral("ENV"), col::environment);
    heading->addStretch();
    head({}, col::edit);
    QFrame *headingBand = box(heading, hex(background), 0.8, 0, 0);
    headingBand->layout()->setContentsMargins(14, 6, 14, 6);
    column->addWidget(headingBand);
    column->addWidget(separator(0.3));

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    contentColumn->addLayout(m_rows);
    m_unbuiltRows = new QWidget;
    m_unbuiltRows->hide();
    contentColumn->addWidget(m_unbuiltRows);
    contentColumn->addStretch();
    m_scroll = scrollingColumn(content);
    // No bar: the wheel scrolls the table, and Tab brings the next field into sight.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ImageReviewStepView::growRows,
            Qt::QueuedConnection);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ImageReviewStepView::growRows,
            Qt::QueuedConnection);
    column->addWidget(m_scroll, 1);

    connect(&m_state, &SSHImageImportState::changed, this, &ImageReviewStepView::refresh);
    refresh();
}

QList<qsizetype> ImageReviewStepView::counts() const
{
    QList<qsizetype> shown;
    for (QLabel *count : m_counts)
        shown << count->text().toLongLong();
    return shown;
}

QWidget *ImageReviewStepView::rowOf(const QUuid &id) const
{
    for (QWidget *row : m_rowWidgets)
        if (row->property("rowId").toUuid() == id)
            return row;
    return nullptr;
}

void ImageReviewStepView::toggleEditing(const QUuid &id)
{
    const QUuid was = std::exchange(m_editingId, m_editingId == id ? QUuid() : id);
    for (const QUuid &changed : {was, m_editingId})
        if (!changed.isNull())
            setRowEditing(changed, changed == m_editingId);
}

// An opened row's panel comes down under its line, a closed one folds away, the other rows
// staying as they are.
void ImageReviewStepView::setRowEditing(const QUuid &id, bool open)
{
    const qsizetype index = m_rowWidgets.indexOf(rowOf(id));
    const auto &rows = m_state.previewRows();
    const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const ImportPreviewRow &r) { return r.id == id; });
    if (index < 0 || row == rows.cend()) {
        rebuildRows();
        return;
    }
    QWidget *holder = m_rowWidgets[index];
    auto *layout = static_cast<QVBoxLayout *>(holder->layout());
    replaceLine(index, *row, open);
    holder->setProperty("editing", open);
    if (open) {
        auto *area = editorArea(*row, false);
        layout->insertWidget(1, area);
        area->reveal();
        return;
    }
    for (RevealArea *area : holder->findChildren<RevealArea *>(Qt::FindDirectChildrenOnly))
        if (area->isOpen()) {
            connect(area, &RevealArea::folded, area, &QObject::deleteLater);
            area->setOpen(false);
        }
}

// The row's line and messages made again; its editor, when open, stays as it is.
void ImageReviewStepView::replaceLine(qsizetype index, const ImportPreviewRow &row, bool editing)
{
    auto *layout = static_cast<QVBoxLayout *>(m_rowWidgets[index]->layout());
    QLayoutItem *first = layout->takeAt(0);
    // Later: the line may hold the button whose click brought us here.
    first->widget()->hide();
    first->widget()->deleteLater();
    delete first;
    layout->insertWidget(0, makeRow(row, editing));
    m_drawnRows[index] = row;
}

RevealArea *ImageReviewStepView::editorArea(const ImportPreviewRow &row, bool open)
{
    auto *area = new RevealArea(makeEditor(row), Motion::easeInOut(0.15), open);
    area->setObjectName(QStringLiteral("rowEditorArea"));
    return area;
}

void ImageReviewStepView::refresh()
{
    const qsizetype values[] = {m_state.previewRows().size(), m_state.validRows().size(), m_state.errorRows().size(),
                                m_state.duplicateRows().size()};
    for (int i = 0; i < m_counts.size(); ++i)
        m_counts[i]->setText(QString::number(values[i]));
    rebuildRows();
}

void ImageReviewStepView::rebuildRows()
{
    // The rows made so far stay while the list keeps its rows; of those, only a row whose
    // values changed gets a new line, and the row being edited keeps its editor (and the
    // focus) while its values change.
    const QList<ImportPreviewRow> &rows = m_state.previewRows();
    bool sameRows = m_rowWidgets.size() <= rows.size();
    for (qsizetype i = 0; sameRows && i < m_rowWidgets.size(); ++i)
        sameRows = m_drawnRows[i].id == rows[i].id
            && m_rowWidgets[i]->property("editing").toBool() == (rows[i].id == m_editingId);
    if (sameRows) {
        for (qsizetype i = 0; i < m_rowWidgets.size(); ++i)
            if (m_drawnRows[i] != rows[i])
                replaceLine(i, rows[i], rows[i].id == m_editingId);
    } else {
        // Later: the row may hold the button or field whose signal brought us here.
        for (QWidget *row : std::as_const(m_rowWidgets)) {
            row->hide();
            row->deleteLater();
        }
        m_rowWidgets.clear();
        m_drawnRows.clear();
    }
    const qsizetype wanted = std::min(rows.size(), m_wantedRows);
    for (qsizetype i = m_rowWidgets.size(); i < wanted; ++i) {
        const bool editing = rows[i].id == m_editingId;
        auto *holder = new QWidget;
        holder->setProperty("rowId", rows[i].id);
        holder->setProperty("editing", editing);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(makeRow(rows[i], editing));
        if (editing)
            layout->addWidget(editorArea(rows[i], true));
        // Under the whole row, its edit panel included.
        QFrame *divider = separator(0.12);
        divider->setObjectName(QStringLiteral("rowDivider"));
        layout->addWidget(divider);
        m_rows->addWidget(holder);
        m_rowWidgets << holder;
        m_drawnRows << rows[i];
    }
    const qsizetype unbuilt = rows.size() - m_rowWidgets.size();
    const int rowHeight = m_rowWidgets.isEmpty() ? 30 : m_rowWidgets.first()->sizeHint().height();
    importParts::holdPlaceOfUnmadeRows(m_unbuiltRows, unbuilt, rowHeight);
    // Made rows take the place they held: look again once they are laid out.
    if (unbuilt > 0)
        QMetaObject::invokeMethod(this, &ImageReviewStepView::growRows, Qt::QueuedConnection);
}

void ImageReviewStepView::growRows()
{
    // The next rows are made once the place they hold comes within a screen of sight.
    if (!importParts::unmadeRowsNearSight(*this, *m_scroll, *m_unbuiltRows))
        return;
    m_wantedRows = m_rowWidgets.size() + importParts::rowBatch;
    rebuildRows();
}

QWidget *ImageReviewStepView::makeRow(const ImportPreviewRow &row, bool editing)
{
    const RowLook look = lookOf(row);
    auto *part = new QWidget;
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *lineWidget = new QWidget;
    lineWidget->setObjectName(QStringLiteral("reviewRow"));
    lineWidget->setAttribute(Qt::WA_StyledBackground);
    lineWidget->setStyleSheet(QStringLiteral("#reviewRow { background: %1; }").arg(look.fill));
    auto *line = new QHBoxLayout(lineWidget);
    line->setContentsMargins(14, 7, 14, 7);
    QLabel *status = sheetParts::symbol(look.symbol, hex(look.colour), 11);
    status->setFixedWidth(col::status);
    status->setAlignment(Qt::AlignCenter);
    line->addWidget(status);
    line->addWidget(cell(row.resolvedName(), col::name, hex(secondaryText)));
    line->addWidget(row.host.isEmpty() ? cell(QStringLiteral("\u2014"), col::host, hex(failure))
                                       : cell(row.host, col::host, hex(secondaryText)));
    line->addWidget(row.username.isEmpty() ? cell(QStringLiteral("\u2014"), col::user, alpha(hex(warning), 0.8))
                                           : cell(row.username, col::user, hex(secondaryText)));
    line->addWidget(cell(row.portStr, col::port, hex(secondaryText), false));
    const EnvironmentID environment = normalizeImportEnvironment(row.rawEnvironment).value_or(EnvironmentID::dev);
    const QString colour = QString::fromLatin1(environmentColour(environment));
    QLabel *badge = sheetParts::text(displayName(environment), 9, colour, QFont::Bold);
    badge->setStyleSheet(badge->styleSheet()
                         + QStringLiteral("QLabel { background: %1; border-radius: 3px; padding: 2px 5px; }").arg(alpha(colour, 0.12)));
    auto *badgeHolder = new QHBoxLayout;
    badgeHolder->addWidget(badge);
    badgeHolder->addStretch();
    auto *badgeBox = new QWidget;
    badgeBox->setFixedWidth(col::environment);
    badgeBox->setLayout(badgeHolder);
    badgeHolder->setContentsMargins(0, 0, 0, 0);
    line->addWidget(badgeBox);
    line->addStretch();
    auto *edit = new QPushButton(editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("editRow"));
    edit->setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a click takes no focus, which the clicked button, going with its line,
    // would pass on to the next row's button and leave that edged in the accent.
    edit->setFocusPolicy(Qt::TabFocus);
    edit->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 4px; padding: 3px 7px;"
                                       " font-size: 10px; } QPushButton:focus { border: 1px solid %3; }")
                            .arg(hex(editing ? accent : mutedText), alpha(hex(importParts::line), 0.5), hex(accent)));
    const QUuid id = row.id;
    connect(edit, &QPushButton::clicked, this, [this, id] { toggleEditing(id); });
    auto *editBox = new QHBoxLayout;
    editBox->setContentsMargins(0, 0, 0, 0);
    editBox->addWidget(edit, 0, Qt::AlignCenter);
    auto *editHolder = new QWidget;
    editHolder->setFixedWidth(col::edit);
    editHolder->setLayout(editBox);
    line->addWidget(editHolder);
    column->addWidget(lineWidget);

    if (!editing && (!row.status.errors.isEmpty() || !row.status.warnings.isEmpty())) {
        // As wide as its longest line, under the middle of the row line.
        auto *block = new QWidget;
        block->setObjectName(QStringLiteral("rowMessages"));
        auto *messages = new QVBoxLayout(block);
        messages->setContentsMargins(40, 0, 14, 5);
        messages->setSpacing(2);
        const auto message = [&](const QString &symbol, const char *colour, const QString &text) {
            auto *rowLayout = new QHBoxLayout;
            rowLayout->setSpacing(4);
            rowLayout->addWidget(sheetParts::symbol(symbol, hex(colour), 10));
            rowLayout->addWidget(sheetParts::text(text, 10, hex(colour)));
            rowLayout->addStretch(1);
            messages->addLayout(rowLayout);
        };
        for (const QString &error : row.status.errors)
            message(QStringLiteral("xmark.circle.fill"), failure, error);
        for (const QString &warningText : row.status.warnings)
            message(QStringLiteral("exclamationmark.triangle.fill"), warning, warningText);
        column->addWidget(block, 0, Qt::AlignHCenter);
    }
    return part;
}

QWidget *ImageReviewStepView::makeEditor(const ImportPreviewRow &row)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("rowEditor"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#rowEditor { background: %1; border-top: 1px solid %2; border-bottom: 1px solid %2; }")
                             .arg(alpha(hex(background), 0.7), alpha(hex(line), 0.3)));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    const QUuid id = row.id;
    const auto field = [&](const QString &name, const QString &value, bool recheck,
                           std::function<void(ImportPreviewRow &, const QString &)> store) {
        QLineEdit *edit = editorField(name, value);
        edit->setObjectName(name);
        connect(edit, &QLineEdit::textEdited, this, [this, id, recheck, store](const QString &text) {
            this->edit(id, [&](ImportPreviewRow &r) { store(r, text); }, recheck);
        });
        return edit;
    };
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    first->addLayout(labelled(QStringLiteral("Display Name"),
                              field(QStringLiteral("Display Name"), row.displayName, false,
                                    [](ImportPreviewRow &r, const QString &t) { r.displayName = t; })), 1);
    first->addLayout(labelled(QStringLiteral("Host"), field(QStringLiteral("Host"), row.host, true,
                                                            [](ImportPreviewRow &r, const QString &t) { r.host = t; })), 1);
    QLineEdit *port = field(QStringLiteral("Port"), row.portStr, true, [](ImportPreviewRow &r, const QString &t) { r.portStr = t; });
    port->setFixedWidth(70);
    first->addLayout(labelled(QStringLiteral("Port"), port));
    first->addLayout(labelled(QStringLiteral("Username"),
                              field(QStringLiteral("Username"), row.username, true,
                                    [](ImportPreviewRow &r, const QString &t) { r.username = t; })), 1);
    column->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(10);
    auto *environment = new QComboBox;
    environment->setFixedWidth(120);
    for (EnvironmentID value : allEnvironments)
        environment->addItem(displayName(value), environments.toRaw(value));
    environment->setCurrentIndex(environment->findData(row.rawEnvironment));
    connect(environment, &QComboBox::activated, this, [this, id, environment](int index) {
        const QString value = environment->itemData(index).toString();
        edit(id, [&](ImportPreviewRow &r) { r.rawEnvironment = value; }, false);
    });
    second->addLayout(labelled(QStringLiteral("Environment"), environment));
    second->addLayout(labelled(QStringLiteral("Subgroup"),
                               field(QStringLiteral("Subgroup"), row.subgroup, false,
                                     [](ImportPreviewRow &r, const QString &t) { r.subgroup = t; })), 1);
    column->addLayout(second);
    return panel;
}

void ImageReviewStepView::edit(const QUuid &id, const std::function<void(ImportPreviewRow &)> &change, bool recheck)
{
    for (const ImportPreviewRow &current : m_state.previewRows())
        if (current.id == id) {
            ImportPreviewRow row = current;
            change(row);
            if (recheck)
                m_state.editRow(row, m_sessions());
            else
                m_state.setRow(row);
            return;
        }
}

} // namespace obre

#include "moc_ImageReviewStepView.cpp"
