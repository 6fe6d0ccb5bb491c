/*
 * Shows the rows before they are imported, with counts, a choice for duplicates and an editor that
 * unfolds under a row. The list model holds no rows of its own: they live in the import state, the
 * delegate paints them, and an editor is a real widget set on its item. A change signal from the
 * state leads to refresh(), which repaints the list while the row ids stay the same and resets it
 * when they differ. An editor passes through toggleEditor(), then followEditorAreas() as it moves,
 * and removeEditor() once folded.
 */
#include "sessionimport/ui/PreviewStepView.h"

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Motion.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportRowDelegate.h"
#include "sessionimport/ui/ImportRowEditor.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

// One item per preview row; the delegate reads the rows from the state.
class ImportRowsModel : public QAbstractListModel {
public:
    explicit ImportRowsModel(const SSHImportState &state, QObject *parent)
        : QAbstractListModel(parent)
        , m_state(state)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list has no children, so a valid parent, which stands for one of the rows, gets
        // 0.
        return parent.isValid() ? 0 : int(m_state.previewRows().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The accessible name is the one role answered here. The bound check covers an index the
        // view still holds after the state has dropped rows.
        if (role == Qt::AccessibleTextRole && index.row() < m_state.previewRows().size())
            return m_state.previewRows().at(index.row()).resolvedName();
        return {};
    }
    void reset()
    {
        // Nothing stands between the two calls because the state has already changed its rows; the
        // pair makes the view drop its selection and index widgets and count the rows again.
        beginResetModel();
        endResetModel();
    }
    void touchAll()
    {
        // With no rows the last index would be row -1, which is invalid, so the signal is left
        // out. Unlike a reset, this keeps the selection and the open editors.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    }

private:
    const SSHImportState &m_state;
};

namespace {

const char *duplicateSymbol(DuplicateHandling mode)
{
    switch (mode) {
    case DuplicateHandling::skip:
        return "forward.fill";
    case DuplicateHandling::createNew:
        return "plus.circle";
    case DuplicateHandling::update:
        return "arrow.triangle.2.circlepath";
    }
    return "forward.fill";
}

QString duplicateDescription(DuplicateHandling mode)
{
    switch (mode) {
    case DuplicateHandling::skip:
        return QStringLiteral("Skip rows where host + port + username already exist.");
    case DuplicateHandling::createNew:
        return QStringLiteral("Always create a new session, even if a match exists.");
    case DuplicateHandling::update:
        return QStringLiteral("Update the matching session if it already exists.");
    }
    return {};
}

QLabel *countItem(QHBoxLayout *bar, const QString &label)
{
    auto *item = new QHBoxLayout;
    item->setSpacing(4);
    item->addWidget(sheetParts::text(label, 10, hex(mutedText)));
    QLabel *count = sheetParts::text(QStringLiteral("0"), 11, hex(mutedText), QFont::DemiBold);
    count->setObjectName(label);
    count->setAccessibleName(label);
    item->addWidget(count);
    bar->addLayout(item);
    return count;
}

void setCount(QLabel *label, qint64 count, const char *colour)
{
    label->setText(QString::number(count));
    // The style is set along with the number because the colour depends on it: 3 errors show in
    // the failure colour, 0 in the muted one.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(countColour(count, colour)));
}

QWidget *bar(QHBoxLayout *content, int vertical, double opacity = 1)
{
    QFrame *frame = box(content, hex(background), opacity, 0, 0);
    content->setContentsMargins(16, vertical, 16, vertical);
    return frame;
}

} // namespace

PreviewStepView::PreviewStepView(SSHImportState &state, Sessions sessions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_sessions(std::move(sessions))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *counts = new QHBoxLayout;
    counts->setSpacing(16);
    m_total = countItem(counts, QStringLiteral("Total"));
    m_valid = countItem(counts, QStringLiteral("Valid"));
    m_errors = countItem(counts, QStringLiteral("Errors"));
    m_duplicates = countItem(counts, QStringLiteral("Duplicates"));
    counts->addStretch();
    m_willImport = sheetParts::text({}, 11, hex(mutedText), QFont::DemiBold);
    counts->addWidget(m_willImport);
    column->addWidget(bar(counts, 8));
    column->addWidget(separator(0.2));

    auto *duplicates = new QHBoxLayout;
    duplicates->setSpacing(8);
    QLabel *title = sheetParts::text(QStringLiteral("DUPLICATES"), 9, hex(mutedText), QFont::Bold);
    QFont spaced = title->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(spaced);
    duplicates->addWidget(title);
    m_duplicateMode = new QComboBox;
    m_duplicateMode->setFixedWidth(200);
    m_duplicateMode->setAccessibleName(QStringLiteral("Duplicates"));
    // Each entry carries its enum value as an int, which the handler below casts back and
    // refresh() looks up to select the current mode.
    for (const auto &entry : duplicateHandlings.entries())
        m_duplicateMode->addItem(Symbols::icon(QLatin1StringView(duplicateSymbol(entry.value)), QColor(hex(secondaryText))),
                                 QLatin1StringView(entry.raw), int(entry.value));
    // Emitted for a user's choice and not by setCurrentIndex(), so refresh() does not write the
    // mode back into the state.
    connect(m_duplicateMode, &QComboBox::activated, this, [this](int index) {
        m_state.setDuplicateMode(DuplicateHandling(m_duplicateMode->itemData(index).toInt()));
    });
    duplicates->addWidget(m_duplicateMode);
    // Cut with "…" where the sheet is too narrow for the whole description.
    m_duplicateText = new ElidedLabel;
    QFont descriptionFont = m_duplicateText->font();
    descriptionFont.setPixelSize(10);
    m_duplicateText->setFont(descriptionFont);
    m_duplicateText->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(hex(mutedText)));
    duplicates->addWidget(m_duplicateText);
    duplicates->addStretch();
    column->addWidget(bar(duplicates, 7));
    column->addWidget(separator(0.2));

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    // A width of 0 marks the column that takes the remaining space. The fixed cells add up to 452
    // and the side margins to 24, so a bar 700 wide leaves 224 for Name.
    const auto headerCell = [&](const QString &text, int width) {
        QLabel *cell = sheetParts::text(text, 9, hex(mutedText), QFont::Bold);
        QFont f = cell->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        cell->setFont(f);
        if (width > 0)
            cell->setFixedWidth(width);
        header->addWidget(cell, width > 0 ? 0 : 1);
    };
    headerCell({}, 28);
    headerCell(QStringLiteral("Name"), 0);
    headerCell(QStringLiteral("Host : Port"), 155);
    headerCell(QStringLiteral("Username"), 110);
    headerCell(QStringLiteral("Env"), 75);
    headerCell({}, 24);
    headerCell({}, 60);
    QWidget *headerBar = bar(header, 6, 0.7);
    // Replaces the side margins of 16 that bar() has just set, so it has to follow that call.
    header->setContentsMargins(12, 6, 12, 6);
    column->addWidget(headerBar);
    column->addWidget(separator(0.2));

    m_model = new ImportRowsModel(state, this);
    m_delegate = new ImportRowDelegate(state, this);
    m_list = new QListView;
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // An open editor makes its item much taller than a plain row, and scrolling by whole items
    // would jump over it.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(QStringLiteral("Rows"));
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"
                                         "QListView::item:selected { background: %1; }")
                              .arg(sheetParts::alpha(hex(accent), 0.06)));
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);
    connect(m_delegate, &ImportRowDelegate::editClicked, this, &PreviewStepView::toggleEditor);
    // Return on the current row opens or closes its editor, as its button does: the button is
    // painted and takes no focus. Only the key: a double click on a row is no "Edit".
    m_list->installEventFilter(this);

    connect(&m_state, &SSHImportState::changed, this, &PreviewStepView::refresh);
    refresh();
}

bool PreviewStepView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Without a current item the row is -1, and the key goes on to the list. A handled key
        // stops here, as the list would otherwise also treat it as activating the row.
        const int row = m_list->currentIndex().row();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0 && row < m_state.previewRows().size()) {
            toggleEditor(m_state.previewRows().at(row).id);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int PreviewStepView::rowIndex(const QUuid &id) const
{
    const QList<ImportPreviewRow> &rows = m_state.previewRows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return int(i);
    return -1;
}

// "Edit" opens a row's editor under its line, coming down over 0.15 s, and folds away the one
// open before; "Done" folds it away the same way. Pressed again while it folds, it turns back.
void PreviewStepView::toggleEditor(const QUuid &id)
{
    // With row A open, pressing B folds A and opens B; pressing B again folds it and leaves
    // m_editing null. For a null id the lookup below finds no area, so nothing is folded.
    const bool closing = id == m_editing;
    if (RevealArea *open = m_editorAreas.value(m_editing))
        open->setOpen(false);
    m_editing = closing ? QUuid() : id;
    m_delegate->setEditing(m_editing);
    if (const int row = closing ? -1 : rowIndex(m_editing); row >= 0) {
        const QModelIndex index = m_model->index(row, 0);
        // An area stays in the map until its folding has ended, so a row reopened in the meantime
        // gets the same editor back and not a second one.
        RevealArea *area = m_editorAreas.value(id);
        if (!area) {
            area = new RevealArea(new ImportRowEditor(m_state, id, m_sessions), Motion::easeInOut(0.15), false);
            m_editorAreas.insert(id, area);
            // The motion changes the area's height step by step, and the list has to lay its items
            // out again to follow.
            connect(&area->shown(), &MotionValue::changed, this, &PreviewStepView::followEditorAreas);
            connect(area, &RevealArea::folded, this, [this, id] { removeEditor(id); });
            // The list owns the area from here on and deletes it when the widget is replaced or
            // the model resets.
            m_list->setIndexWidget(index, area);
        }
        area->setOpen(true);
        m_list->scrollTo(index);
        static_cast<ImportRowEditor *>(area->content())->hostField()->setFocus();
    }
    followEditorAreas();
}

void PreviewStepView::followEditorAreas()
{
    // Folding areas are measured beside the open one, since two rows can change height at the same
    // time when the editor moves from one to the other.
    for (auto area = m_editorAreas.cbegin(); area != m_editorAreas.cend(); ++area)
        m_delegate->setEditorHeight(area.key(), (*area)->heightForWidth(m_list->viewport()->width()));
    // The list keeps item positions from its last layout, so new heights take effect once it is
    // laid out again.
    m_list->doItemsLayout();
}

void PreviewStepView::removeEditor(const QUuid &id)
{
    // The row may have left the state by now. Then there is no item to release, but the map entry
    // and the delegate's height are still cleared.
    if (const int row = rowIndex(id); row >= 0 && m_editorAreas.contains(id))
        m_list->setIndexWidget(m_model->index(row, 0), nullptr);
    m_editorAreas.remove(id);
    m_delegate->setEditorHeight(id, std::nullopt);
    m_list->doItemsLayout();
}

void PreviewStepView::refresh()
{
    const qsizetype total = m_state.previewRows().size();
    const qsizetype valid = m_state.validRows().size();
    // A row that is not valid counts as an error: 10 rows with 8 valid give 2.
    const qsizetype errors = total - valid;
    const qsizetype duplicates = m_state.duplicateRows().size();
    const qsizetype willImport = m_state.rowsToImport().size();
    setCount(m_total, total, secondaryText);
    setCount(m_valid, valid, success);
    setCount(m_errors, errors, failure);
    setCount(m_duplicates, duplicates, duplicate);
    m_willImport->setText(QStringLiteral("Will import: ") + QString::number(willImport));
    m_willImport->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(countColour(willImport, success)));
    m_duplicateMode->setCurrentIndex(m_duplicateMode->findData(int(m_state.duplicateMode())));
    m_duplicateText->setFullText(duplicateDescription(m_state.duplicateMode()));

    QList<QUuid> ids;
    ids.reserve(total);
    for (const ImportPreviewRow &row : m_state.previewRows())
        ids << row.id;
    // Both the ids and their order count. A row whose fields change under the same id is just
    // repainted and its editor stays open, while added, removed or reordered rows lead to a reset.
    if (ids != m_shownIds) {
        m_shownIds = ids;
        m_editorAreas.clear(); // the reset takes the editors
        m_editing = QUuid();
        m_delegate->setEditing({});
        m_delegate->clearEditorHeights();
        m_model->reset();
    } else {
        m_model->touchAll();
    }
}

} // namespace obre

#include "moc_PreviewStepView.cpp"
