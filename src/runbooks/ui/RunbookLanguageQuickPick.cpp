/*
 * Shows the languages as a filterable list and reports the chosen one through a callback. The
 * filter text and m_selected are the whole state: filtered() turns the text into a list, and
 * m_selected is a position in it. rebuild() draws that list, while moveSelection() and commit()
 * compute it again from the same text, so all three agree on the order. Each edit or move rebuilds
 * the rows, and fitList() then sizes the list to the window and brings the selected row into view.
 */
#include "runbooks/ui/RunbookLanguageQuickPick.h"

#include "core/BlankText.h"
#include "platform/ui/FilledBackground.h"
#include "runbooks/model/RunbookRuntimeTraits.h"
#include "runbooks/ui/OverlayWidgets.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

constexpr int panelTop = 120;
constexpr int rowHeight = 40;

// The image of a language's row; `local` has none and shows its symbol.
std::optional<QString> rowImage(RunbookRuntime runtime)
{
    switch (runtime) {
    case RunbookRuntime::bash: return QStringLiteral("rbfile_bash");
    case RunbookRuntime::python: return QStringLiteral("rbfile_python");
    case RunbookRuntime::powershell: return QStringLiteral("rbfile_powershell");
    case RunbookRuntime::terraform: return QStringLiteral("rbfile_terraform");
    case RunbookRuntime::ansible: return QStringLiteral("rbfile_ansible");
    case RunbookRuntime::kubectl: return QStringLiteral("rbfile_kubernetes");
    case RunbookRuntime::helm: return QStringLiteral("rbfile_helm");
    case RunbookRuntime::go: return QStringLiteral("rbfile_go");
    case RunbookRuntime::local: break;
    }
    return std::nullopt;
}

// A row that is not the highlighted one lights up while the pointer is over it.
class HoverFill : public QObject {
public:
    using QObject::QObject;

protected:
    // Must be installed on widgets only, as the cast is unchecked. Returning false lets the row
    // handle its events as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *row = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::HoverEnter)
            fillBackground(row, P::hex(QStringLiteral("#33373E")));
        else if (event->type() == QEvent::HoverLeave)
            row->setAutoFillBackground(false);
        return false;
    }
};

} // namespace

// This order is the order on screen, and the constructor uses an index into it as the first
// selection.
const QList<RunbookRuntime> RunbookLanguageQuickPick::allRuntimes{
    RunbookRuntime::bash,    RunbookRuntime::python,  RunbookRuntime::powershell,
    RunbookRuntime::terraform, RunbookRuntime::ansible, RunbookRuntime::go,
    RunbookRuntime::kubectl, RunbookRuntime::helm,    RunbookRuntime::local};

// A blank query gives every language. Otherwise one match in the display name, the raw name or the
// extension is enough, and the order of allRuntimes is kept. The needle is lower-cased, so " PY "
// searches for "py".
QList<RunbookRuntime> RunbookLanguageQuickPick::filtered(const QString &query)
{
    const QString needle = trimSpacesAndTabs(query).toLower();
    if (needle.isEmpty())
        return allRuntimes;
    QList<RunbookRuntime> out;
    for (RunbookRuntime runtime : allRuntimes)
        if (displayName(runtime).toLower().contains(needle) || runbookRuntimes.toRaw(runtime).contains(needle) ||
            scriptExtension(runtime).contains(needle))
            out << runtime;
    return out;
}

RunbookLanguageQuickPick::RunbookLanguageQuickPick(std::optional<RunbookRuntime> current,
                                                   std::function<void(RunbookRuntime)> onPick,
                                                   std::function<void()> onClose, QWidget *parent)
    : RunbookOverlayPanel({panelTop, 720, 8, 115, 24, 12}, parent), m_onPick(std::move(onPick)),
      m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("RunbookLanguageQuickPick"));
    QWidget *box = panel();
    QVBoxLayout *column = panelColumn();
    QLabel *title = P::label(QStringLiteral("Select Language Mode"), 14, QFont::DemiBold, P::primary, box);
    title->setContentsMargins(16, 12, 16, 12);
    column->addWidget(title);
    column->addWidget(overlayDivider(box));
    auto *filter = new QHBoxLayout;
    filter->setContentsMargins(16, 10, 16, 10);
    filter->setSpacing(8);
    filter->addWidget(P::symbol(QStringLiteral("magnifyingglass"), P::muted, 13, box));
    auto *edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("languageFilter"));
    edit->setPlaceholderText(QStringLiteral("Type to filter…"));
    edit->setFrame(false);
    edit->setFont(P::font(14));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; border: none; }"));
    setField(edit);
    filter->addWidget(edit, 1);
    column->addLayout(filter);
    column->addWidget(overlayDivider(box));
    m_scroll = new QScrollArea(box);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The keys belong to the filter field: a click in the list must not take them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    fillBackground(list, P::background);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(list);
    column->addWidget(m_scroll);
    column->addWidget(overlayDivider(box));
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(10, 5, 10, 5);
    footer->setSpacing(12);
    footer->addWidget(keyHint(QStringLiteral("↑↓"), QStringLiteral("Navigate"), box));
    footer->addWidget(keyHint(QStringLiteral("↵"), QStringLiteral("Select"), box));
    footer->addWidget(keyHint(QStringLiteral("Esc"), QStringLiteral("Cancel"), box));
    footer->addStretch(1);
    column->addLayout(footer);

    // The filter is still empty here, so a position in allRuntimes is also a position in the first
    // list drawn: a current language of go starts at 5. Without a current language the first row
    // is selected. This has to be set before rebuild() below, which draws the highlight.
    const qsizetype at = current ? allRuntimes.indexOf(*current) : -1;
    m_selected = at < 0 ? 0 : int(at);
    // The old position means nothing in a newly filtered list, so each edit goes back to the first
    // row.
    connect(edit, &QLineEdit::textChanged, this, [this] {
        m_selected = 0;
        rebuild();
    });
    rebuild();
    edit->setFocus();
}

// Throws away all rows and builds them again, which stays cheap with at most nine languages. The
// row list is cleared first so that rows() never holds a deleted widget.
void RunbookLanguageQuickPick::rebuild()
{
    clearRows();
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<RunbookRuntime> runtimes = filtered(field()->text());
    if (runtimes.isEmpty()) {
        QLabel *none = P::label(QStringLiteral("No matching language"), 11, QFont::Normal, P::muted);
        none->setObjectName(QStringLiteral("noLanguage"));
        none->setContentsMargins(12, 18, 12, 18);
        m_list->addWidget(none);
        none->show();
    }
    for (int i = 0; i < runtimes.size(); ++i) {
        const RunbookRuntime runtime = runtimes[i];
        const bool selected = i == m_selected;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("languageRow"));
        row->setProperty("runtime", runbookRuntimes.toRaw(runtime));
        row->setFixedHeight(rowHeight);
        // Without this attribute the row gets no hover events and HoverFill would have nothing to
        // react to.
        row->setAttribute(Qt::WA_Hover);
        // The selected row gets no hover filter, because the pointer leaving it would switch off
        // its highlight. The filter is a child of its row and is deleted with it.
        if (selected)
            fillBackground(row, P::withOpacity(P::hex(QStringLiteral("#3B82F6")), 0.18));
        else
            row->installEventFilter(new HoverFill(row));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(12);
        // Rows without the arrow get an empty label of the same width, so icons and names line up.
        auto *marker = selected ? P::symbol(QStringLiteral("arrow.down"), P::primary, 11, row) : new QLabel(row);
        marker->setFixedWidth(14);
        line->addWidget(marker);
        const std::optional<QString> image = rowImage(runtime);
        QLabel *icon = image ? P::mark(*image, 22, row) : nullptr;
        // Taken for a language without an image and also when no mark came back; the fixed size
        // keeps the name at the same place either way.
        if (!icon) {
            icon = P::symbol(runtimeSymbolName(runtime), P::hex(colorHex(runtime)), 15, row);
            icon->setFixedSize(22, 22);
        }
        line->addWidget(icon);
        QLabel *name = P::label(displayName(runtime), 15, selected ? QFont::DemiBold : QFont::Medium,
                                selected ? P::primary : P::secondary, row);
        name->setObjectName(QStringLiteral("languageName"));
        line->addWidget(name, 1);
        line->addWidget(P::label(runbookRuntimes.toRaw(runtime), 12, QFont::Medium, P::muted, row));
        line->addWidget(P::label(u'.' + scriptExtension(runtime), 12, QFont::Medium, P::withOpacity(P::muted, 0.7), row));
        watchRow(row);
        m_list->addWidget(row);
        // Shown before the layout is activated and measured, since hidden widgets count for no
        // height.
        row->show();
    }
    m_list->addStretch(1);
    m_list->activate();
    fitList();
}

// The list is as tall as its rows, up to nine; in a window too short for that under the
// panel's 120 points it gives up rows and scrolls, instead of running under the footer.
void RunbookLanguageQuickPick::fitList()
{
    const int ideal = std::min(9 * rowHeight, stackedHeight(*m_list));
    int height = ideal;
    // Before the panel has a height there is nothing to fit into, and the ideal height stands.
    if (this->height() > 0) {
        constexpr int bottomMargin = 16;
        // The column's size hint includes the list's current height, so taking that off leaves the
        // title, filter, dividers and footer.
        const int chrome = panelColumn()->sizeHint().height() - m_scroll->height();
        // With 130 points of chrome and all nine rows, a window 400 high leaves 400 - 120 - 130 -
        // 16 = 134 for the list, and one 700 high gets the full 360. At least one row of 40
        // remains. The lower bound is capped by the ideal height because clamp() needs its bounds
        // in order.
        height = std::clamp(this->height() - panelTop - chrome - bottomMargin, std::min(ideal, rowHeight), ideal);
    }
    m_scroll->setFixedHeight(height);
    // The margin asks for equal space above and below the row, (360 - 40) / 2 = 160 in a full
    // list, so the selection sits in the middle where the scroll range allows it.
    if (m_selected < rows().size())
        m_scroll->ensureWidgetVisible(rows()[m_selected], 0, (m_scroll->height() - rowHeight) / 2);
}

void RunbookLanguageQuickPick::resizeEvent(QResizeEvent *event)
{
    RunbookOverlayPanel::resizeEvent(event);
    fitList();
}

void RunbookLanguageQuickPick::moveSelection(int delta)
{
    const qsizetype n = filtered(field()->text()).size();
    if (n == 0)
        return;
    // Wraps at both ends: with nine languages, one step up from 0 gives (0 - 1 + 9) % 9 = 8. The
    // check above keeps an empty list from dividing by zero.
    m_selected = int((m_selected + delta + n) % n);
    rebuild();
}

// With no match, Enter does nothing and the panel stays open. Otherwise the pick is reported
// before the close, and both callbacks must be set, as they are called unchecked.
void RunbookLanguageQuickPick::commit()
{
    const QList<RunbookRuntime> runtimes = filtered(field()->text());
    if (m_selected >= runtimes.size())
        return;
    m_onPick(runtimes[m_selected]);
    m_onClose();
}

// Closes without reporting a pick, so the caller's language stays as it was.
void RunbookLanguageQuickPick::cancel()
{
    m_onClose();
}

} // namespace obre

#include "moc_RunbookLanguageQuickPick.cpp"
