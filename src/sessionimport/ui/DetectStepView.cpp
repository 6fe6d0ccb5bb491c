/*
 * Builds a three-page view over the shared import state and redraws it whenever that state reports
 * a change. The constructor makes the pages once, for recognition under way, failure and the host
 * list; refresh() picks the one to show and fills in the texts. Adding, removing or retyping a
 * host goes to the state and comes back through its changed signal, while the choice of the row
 * being edited is kept here. Host rows are widgets made in batches: rebuildRows() brings them in
 * line with the entries, and growRows() asks for more as the unmade ones near the visible part.
 */
#include "sessionimport/ui/DetectStepView.h"

#include "core/BlankText.h"
#include "platform/ui/Motion.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QSet>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;
using sheetParts::alpha;

namespace {

// The word brings its own leading space: plural(1, " duplicate") gives "1 duplicate", while 0 and
// 2 take the s, as in "0 duplicates".
QString plural(qsizetype count, const QString &word)
{
    return QString::number(count) + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QPushButton *rowButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QString rowButtonStyle(const char *colour, double opacity = 1)
{
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 4px; padding: 3px 7px;"
                          " font-size: 10px; } QPushButton:focus { border: 1px solid %3; }")
        .arg(alpha(hex(colour), opacity), alpha(hex(line), 0.4), hex(accent));
}

QString fieldStyle(double opacity, int vertical, int size)
{
    // The first arg() call fills %1 and %2 together; each later one fills the lowest number still
    // open, so the calls must stay in this order. fieldStyle(0.25, 5, 12) gives a padding of 5px
    // 8px and a 12px font.
    return QStringLiteral("QLineEdit { color: %1; background: %2; border: none; border-radius: 5px; padding: %3px 8px;"
                          " font-size: %4px; } QLineEdit:focus { border: 1px solid %5; }")
        .arg(hex(primaryText), alpha(hex(line), opacity))
        .arg(vertical)
        .arg(size)
        .arg(hex(accent));
}

} // namespace

// The order matters at the end: refresh() writes to widgets in the header and on the pages and
// makes rows, so it runs only after all of them exist. The view is not shown yet at that point, so
// the first rows appear without fading in.
DetectStepView::DetectStepView(SSHImageImportState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 10, 20, 10);
    header->setSpacing(12);
    header->addWidget(sheetParts::symbol(QStringLiteral("text.viewfinder"), hex(accent), 16));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = sheetParts::text({}, 12, hex(primaryText), QFont::DemiBold);
    m_title->setObjectName(QStringLiteral("detectTitle"));
    titles->addWidget(m_title);
    auto *counters = new QHBoxLayout;
    counters->setSpacing(10);
    // A counter: its symbol beside its text, both in its colour.
    const auto counter = [counters](const QString &symbolName, const char *colour, QLabel *&label) {
        // The text label goes out through the reference and the holder as the result: refresh()
        // sets the one and hides the other, which takes symbol and text away together.
        auto *holder = new QWidget;
        auto *pair = new QHBoxLayout(holder);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(4);
        pair->addWidget(sheetParts::symbol(symbolName, hex(colour), 10));
        label = sheetParts::text({}, 10, hex(colour));
        pair->addWidget(label);
        counters->addWidget(holder);
        return holder;
    };
    m_duplicatesCounter = counter(QStringLiteral("doc.on.doc"), duplicate, m_duplicates);
    m_noiseCounter = counter(QStringLiteral("xmark.circle"), mutedText, m_noise);
    m_hint = sheetParts::text(QStringLiteral("Review the list below. Edit or remove any incorrect entries."), 10, hex(mutedText));
    counters->addWidget(m_hint);
    counters->addStretch();
    titles->addLayout(counters);
    header->addLayout(titles, 1);
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(6);
    chipRow->addWidget(sheetParts::symbol(QStringLiteral("lightbulb.fill"), hex(accent), 10));
    m_chipText = sheetParts::text({}, 10, hex(secondaryText));
    m_chipText->setTextFormat(Qt::PlainText);
    chipRow->addWidget(m_chipText);
    m_chip = box(chipRow, hex(accent), 0.08, 6, 0, hex(accent), 0.3);
    m_chip->layout()->setContentsMargins(10, 5, 10, 5);
    header->addWidget(m_chip);
    column->addLayout(header);
    column->addWidget(separator(0.3));

    // Pages are kept alive and only switched, so refresh() can write to the progress bar or the
    // failure text whether or not their page is showing.
    m_content = new QStackedLayout;
    m_processing = new QWidget;
    auto *processing = new QVBoxLayout(m_processing);
    processing->setSpacing(16);
    processing->addStretch();
    processing->addWidget(new ProgressArc(32, 28, tint(secondaryText), 16), 0, Qt::AlignHCenter);
    QLabel *analysing = sheetParts::text(QStringLiteral("Analysing image\u2026"), 13, hex(secondaryText));
    processing->addWidget(analysing, 0, Qt::AlignHCenter);
    processing->addWidget(sheetParts::text(QStringLiteral("Detecting likely hostnames with OCR"), 11, hex(mutedText)), 0,
                          Qt::AlignHCenter);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("recognitionProgress"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(280, 6);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                             "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                  .arg(alpha(hex(line), 0.6), hex(accent)));
    processing->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_phase = sheetParts::text({}, 11, hex(secondaryText));
    m_phase->setObjectName(QStringLiteral("recognitionPhase"));
    processing->addWidget(m_phase, 0, Qt::AlignHCenter);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelRecognition"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                           " border-radius: 6px; padding: 4px 14px; font-size: 12px; }"
                                           " QPushButton:focus { border-color: %3; }")
                                .arg(hex(primaryText), hex(line), hex(accent)));
    // Queued: the click has returned before this step is taken down for the upload step.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_state.cancelRecognition(); }, Qt::QueuedConnection);
    processing->addWidget(m_cancel, 0, Qt::AlignHCenter);
    processing->addStretch();
    m_content->addWidget(m_processing);

    m_failure = new QWidget;
    auto *failure = new QVBoxLayout(m_failure);
    failure->setSpacing(14);
    failure->addStretch();
    QLabel *warningSymbol = new QLabel;
    warningSymbol->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), tint(warning)).pixmap(36, 36));
    failure->addWidget(warningSymbol, 0, Qt::AlignHCenter);
    failure->addWidget(sheetParts::text(QStringLiteral("OCR Failed"), 15, hex(primaryText), QFont::DemiBold), 0, Qt::AlignHCenter);
    m_failureText = wrapped({}, 12, secondaryText);
    m_failureText->setTextFormat(Qt::PlainText); // the platform's message, as it came
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setContentsMargins(40, 0, 40, 0);
    failure->addWidget(m_failureText);
    auto *retry = new QPushButton(QStringLiteral("Retry with new image"));
    retry->setObjectName(QStringLiteral("retryWithNewImage"));
    styleScreenshotPrimary(retry);
    connect(retry, &QPushButton::clicked, this, [this] { m_state.retryWithNewImage(); });
    failure->addWidget(retry, 0, Qt::AlignHCenter);
    failure->addStretch();
    m_content->addWidget(m_failure);

    m_list = new QWidget;
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(20, 5, 20, 5);
    heading->addWidget(sheetParts::text(QStringLiteral("HOSTNAME"), 9, hex(mutedText), QFont::Bold), 1);
    heading->addSpacing(120);
    QFrame *headingBand = box(heading, hex(background), 0.6, 0, 0);
    headingBand->layout()->setContentsMargins(20, 5, 20, 5);
    list->addWidget(headingBand);
    list->addWidget(separator(0.3));
    auto *rowsHolder = new QWidget;
    m_rows = new QVBoxLayout(rowsHolder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(20, 8, 20, 8);
    addRow->setSpacing(8);
    m_newHost = new QLineEdit;
    m_newHost->setPlaceholderText(QStringLiteral("Add hostname\u2026"));
    m_newHost->setStyleSheet(fieldStyle(0.25, 5, 12));
    // Return and the Add button share submitNewHost(), which does its own check for blank text:
    // Return still gets there while the button is disabled.
    connect(m_newHost, &QLineEdit::returnPressed, this, &DetectStepView::submitNewHost);
    addRow->addWidget(m_newHost, 1);
    m_add = plainButton(QStringLiteral("Add"), 11, accent);
    m_add->setObjectName(QStringLiteral("addHost"));
    connect(m_add, &QPushButton::clicked, this, &DetectStepView::submitNewHost);
    connect(m_newHost, &QLineEdit::textChanged, this, [this](const QString &text) {
        const bool usable = !trimmedBlanks(text).isEmpty();
        m_add->setEnabled(usable);
        m_add->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-size: 11px; }")
                                 .arg(hex(usable ? accent : mutedText)));
    });
    // The field starts empty and so has sent no change of its own. Sending one by hand puts the
    // button in its disabled look, which needs m_add and the connection above to exist first.
    emit m_newHost->textChanged({});
    addRow->addWidget(m_add);
    QFrame *addBox = box(addRow, hex(background), 0.3, 0, 0);
    addBox->layout()->setContentsMargins(20, 8, 20, 8);
    auto *scrolled = new QWidget;
    auto *scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(0, 0, 0, 0);
    scrolledColumn->setSpacing(0);
    scrolledColumn->addWidget(rowsHolder);
    // Holds the place of the rows not made yet.
    m_unbuiltRows = new QWidget;
    m_unbuiltRows->hide();
    scrolledColumn->addWidget(m_unbuiltRows);
    scrolledColumn->addWidget(addBox);
    scrolledColumn->addStretch();
    QScrollArea *scroll = m_scroll = scrollingColumn(scrolled);
    // Scrolling moves the value, while a resize or a new layout moves the range; either can bring
    // unmade rows into reach. Queued, growRows() runs from the event loop after the scroll bar has
    // finished its change, instead of altering the list from inside it.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &DetectStepView::growRows,
            Qt::QueuedConnection);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &DetectStepView::growRows,
            Qt::QueuedConnection);
    // No bar: the wheel scrolls it, and Tab brings the next row into sight.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->addWidget(scroll, 1);
    m_content->addWidget(m_list);
    column->addLayout(m_content, 1);

    connect(&m_state, &SSHImageImportState::changed, this, &DetectStepView::refresh);
    refresh();
}

QString DetectStepView::titleText() const
{
    return m_title->text();
}

QString DetectStepView::progressText() const
{
    return m_phase->text();
}

// Searches the rows made so far, so the result is null for an entry whose row is not made yet as
// well as for an unknown id. The pointer lasts only until a rebuild replaces the row.
QWidget *DetectStepView::rowOf(const QUuid &id) const
{
    for (QWidget *row : m_rowWidgets)
        if (row->property("entryId").toUuid() == id)
            return row;
    return nullptr;
}

// Choosing the edited row again ends editing, with a null id standing for no row; choosing another
// moves the field there, so at most one row is edited. Nothing is saved here: each keystroke has
// already gone to the state through setHost().
void DetectStepView::toggleEditing(const QUuid &id)
{
    // The field waits for a click: the keyboard stays where the user left it.
    m_editingId = m_editingId == id ? QUuid() : id;
    rebuildRows();
}

// Ignores a blank field and adds the trimmed text otherwise. When the list is made in full, the
// limit is raised before addHost(), because the change that follows rebuilds the rows: with 60
// entries made and 60 wanted, 61 lets the new one in, where otherwise it would at first get only a
// placeholder.
void DetectStepView::submitNewHost()
{
    const QString host = trimBlanks(m_newHost->text());
    if (host.isEmpty())
        return;
    // Typed at the end of a list made in full, the new row is made at once.
    if (m_rowWidgets.size() >= m_state.detectedEntries().size())
        m_wantedRows = std::max(m_wantedRows, m_state.detectedEntries().size() + 1);
    m_state.addHost(host);
    m_newHost->clear();
}

// Rewrites the whole view from the state, so it needs no record of what changed. Processing comes
// before failure: an error left in the state is not shown while recognition runs.
void DetectStepView::refresh()
{
    const bool processing = m_state.isProcessing();
    const bool failed = !processing && m_state.ocrError().has_value();
    qsizetype likely = 0;
    // Blank entries stay in the list but are not counted: "web1", "" and "db1" are titled
    // "Detected 2 likely hosts".
    for (const EditableHostEntry &entry : m_state.detectedEntries())
        likely += trimmedBlanks(entry.host).isEmpty() ? 0 : 1;
    if (processing) {
        m_title->setText(QStringLiteral("Detecting hostnames\u2026"));
        m_title->setStyleSheet(QStringLiteral("color: %1; font-weight: 500; background: transparent;").arg(hex(primaryText)));
    } else if (failed) {
        m_title->setText(QStringLiteral("Detection failed"));
        m_title->setStyleSheet(QStringLiteral("color: %1; font-weight: 500; background: transparent;").arg(hex(failure)));
    } else {
        m_title->setText(QStringLiteral("Detected ") + plural(likely, QStringLiteral(" likely host")));
        m_title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(hex(primaryText)));
    }
    const qsizetype repeats = m_state.duplicatesRemovedCount();
    const qsizetype noise = m_state.noiseRemovedCount();
    m_duplicatesCounter->setVisible(repeats > 0);
    m_duplicates->setText(plural(repeats, QStringLiteral(" duplicate")) + QStringLiteral(" removed"));
    m_noiseCounter->setVisible(noise > 0);
    m_noise->setText(plural(noise, QStringLiteral(" noise item")) + QStringLiteral(" filtered"));
    m_hint->setVisible(!processing && !failed && repeats == 0 && noise == 0);
    m_chip->setVisible(m_state.suggestedSubgroup().has_value());
    m_chipText->setText(QStringLiteral("Suggested subgroup: \"") + m_state.suggestedSubgroup().value_or(QString())
                        + QLatin1Char('"'));
    m_failureText->setText(m_state.ocrError().value_or(QString()));
    m_progress->setValue(m_state.recognitionPercent());
    m_phase->setText(recognitionPhaseText(m_state.recognitionPhase()) + QLatin1Char(' ')
                     + QString::number(m_state.recognitionPercent()) + QStringLiteral("\u00A0%"));
    m_content->setCurrentWidget(processing ? m_processing : failed ? m_failure : m_list);
    rebuildRows();
}

// Keeps the made rows when they still match the start of the list and only appends to them; on a
// mismatch it drops them all and makes them again. Either way it then updates the set of listed
// ids and the placeholder for the rows not made.
void DetectStepView::rebuildRows()
{
    const QList<EditableHostEntry> &entries = m_state.detectedEntries();
    const qsizetype built = std::min(entries.size(), m_wantedRows);
    // A change typed into the edited row lands here too: keep that row (and its focus). Rows
    // that still match stay; when only rows after them are wanted, those are added below.
    const auto matches = [&](qsizetype i) {
        // The host property keeps the text the row was made with, so the edited row is exempt from
        // that comparison: its entry changes with each keystroke. Once editing ends, the editing
        // property no longer agrees, and the row is made again with the new text.
        return m_rowWidgets[i]->property("entryId").toUuid() == entries[i].id
            && m_rowWidgets[i]->property("editing").toBool() == (entries[i].id == m_editingId)
            && (entries[i].id == m_editingId || m_rowWidgets[i]->property("host").toString() == entries[i].host);
    };
    // More rows than wanted cannot be a prefix: with 5 made and an entry removed to leave 4, the
    // rows are made anew even if the first 4 match.
    bool prefixSame = m_rowWidgets.size() <= built;
    for (qsizetype i = 0; prefixSame && i < m_rowWidgets.size(); ++i)
        prefixSame = matches(i);
    // Taken from all entries, not just those with rows, so an entry past the built part does not
    // pass for removed or, next time, for new.
    QSet<QUuid> listed;
    for (const EditableHostEntry &entry : entries)
        listed.insert(entry.id);
    QList<std::pair<qsizetype, QPixmap>> removed;
    if (!prefixSame) {
        // Later: the row may hold the button or field whose signal brought us here.
        // A removed row folds away where it stood (a picture of it), the rows below moving up.
        for (qsizetype i = 0; i < m_rowWidgets.size(); ++i) {
            // The picture must be taken before hide(), which would make isVisible() false. On a
            // hidden page no picture is taken and the row just goes.
            QWidget *row = m_rowWidgets[i];
            const QUuid id = row->property("entryId").toUuid();
            if (!listed.contains(id) && row->isVisible())
                removed.append({i, row->grab()});
            row->hide();
            row->deleteLater();
        }
        m_rowWidgets.clear();
    }
    for (qsizetype i = m_rowWidgets.size(); i < built; ++i) {
        const EditableHostEntry entry = entries[i];
        const bool editing = entry.id == m_editingId;
        auto *row = new QWidget;
        row->setProperty("entryId", entry.id);
        row->setProperty("editing", editing);
        row->setProperty("host", entry.host);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setObjectName(QStringLiteral("hostRow"));
        // Stripes follow the position, so a removal moves them.
        row->setStyleSheet(QStringLiteral("#hostRow { background: %1; border-bottom: 1px solid %2; }")
                               .arg(i % 2 ? alpha(hex(background), 0.3) : QStringLiteral("transparent"),
                                    alpha(QStringLiteral("#8A8A8A"), 0.15))); // the list's divider, fainter
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(20, 8, 20, 8);
        // Gaps set one by one: 8 before the buttons, 6 between them.
        layout->setSpacing(0);
        if (editing) {
            auto *field = new QLineEdit(entry.host);
            field->setPlaceholderText(QStringLiteral("hostname"));
            field->setStyleSheet(fieldStyle(0.3, 4, 13));
            const QUuid id = entry.id;
            // textEdited reports only what the user types. The state's change comes back through
            // refresh() to rebuildRows(), where matches() accepts this row as it stands.
            connect(field, &QLineEdit::textEdited, this, [this, id](const QString &text) { m_state.setHost(id, text); });
            connect(field, &QLineEdit::returnPressed, this, [this] {
                m_editingId = {};
                rebuildRows();
            });
            layout->addWidget(field, 1);
        } else {
            QLabel *host = entry.host.isEmpty() ? sheetParts::text(QStringLiteral("\u2014 (empty)"), 13, hex(mutedText))
                                                : sheetParts::text(entry.host, 13, hex(primaryText));
            // What recognition read or the user typed, never markup.
            host->setTextFormat(Qt::PlainText);
            host->setTextInteractionFlags(Qt::TextSelectableByMouse);
            layout->addWidget(host, entry.name.isEmpty() ? 1 : 0);
            if (!entry.name.isEmpty()) {
                // The name read beside the address, which the session is named after.
                QLabel *name = sheetParts::text(entry.name, 12, hex(mutedText));
                name->setTextFormat(Qt::PlainText);
                name->setTextInteractionFlags(Qt::TextSelectableByMouse);
                layout->addSpacing(8);
                layout->addWidget(name, 1);
            }
        }
        layout->addSpacing(8);
        QPushButton *edit = rowButton(editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
        edit->setStyleSheet(rowButtonStyle(editing ? accent : mutedText));
        const QUuid id = entry.id;
        connect(edit, &QPushButton::clicked, this, [this, id] { toggleEditing(id); });
        layout->addWidget(edit);
        layout->addSpacing(6);
        QPushButton *remove = rowButton({});
        remove->setAccessibleName(QStringLiteral("Remove"));
        remove->setIcon(Symbols::icon(QStringLiteral("trash"), tint(failure, 0.8)));
        remove->setIconSize(QSize(10, 10));
        remove->setStyleSheet(rowButtonStyle(failure, 0.8));
        connect(remove, &QPushButton::clicked, this, [this, id] { m_state.removeHost(id); });
        layout->addWidget(remove);
        m_rows->addWidget(row);
        m_rowWidgets << row;
        // A row made by scrolling belongs to an entry already listed at the last rebuild, so it
        // appears at once, without the fade.
        if (isVisible() && !m_listedIds.contains(entry.id)) // a host just added fades in
            fadeIn(row, Motion::easeInOut(0.12));
    }
    m_listedIds = listed;
    // With 100 entries and 60 rows made, the placeholder stands for 40 rows, each taken to be as
    // high as the first one; 34 serves when there is no row to measure.
    const qsizetype unbuilt = entries.size() - built;
    const int rowHeight = m_rowWidgets.isEmpty() ? 34 : m_rowWidgets.first()->sizeHint().height();
    importParts::holdPlaceOfUnmadeRows(m_unbuiltRows, unbuilt, rowHeight);
    // Made rows take the place they held, so the scroll range need not change: look again
    // once they are laid out.
    if (unbuilt > 0)
        QMetaObject::invokeMethod(this, &DetectStepView::growRows, Qt::QueuedConnection);
    for (const auto &[position, look] : std::as_const(removed)) {
        auto *picture = new QLabel;
        picture->setPixmap(look);
        auto *folding = new RevealArea(picture, Motion::easeInOut(0.12), true);
        folding->setObjectName(QStringLiteral("removedHostRow"));
        // The position counts rows, not layout items: the dropped rows stay in the layout until
        // they are deleted. Removing B from A, B, C leaves position 1, which is now C's row, so
        // the picture goes just before C, where B stood. A removed last row has no successor, and
        // its picture goes to the end.
        const int at = position < m_rowWidgets.size() ? m_rows->indexOf(m_rowWidgets[position]) : m_rows->count();
        m_rows->insertWidget(at, folding);
        // Connected before the folding starts, so the signal cannot come too early to be heard.
        connect(folding, &RevealArea::folded, folding, &QObject::deleteLater);
        folding->setOpen(false);
    }
}

// Makes one batch per call. rebuildRows() queues another call while rows remain unmade, so batches
// follow each other until the placeholder is out of reach or nothing is left to make. Several
// calls may be waiting at once, as each looks at the list anew.
void DetectStepView::growRows()
{
    // The next rows are made once the place they hold comes within a screen of sight.
    if (!importParts::unmadeRowsNearSight(*this, *m_scroll, *m_unbuiltRows))
        return;
    // Counted from the rows that exist, so the limit is one batch ahead of them; those already
    // made are kept if they still match.
    m_wantedRows = m_rowWidgets.size() + importParts::rowBatch;
    rebuildRows();
}

} // namespace obre

#include "moc_DetectStepView.cpp"
