#include "runbooks/ui/RunbookLanguageQuickPick.h"

#include "core/BlankText.h"
#include "runbooks/model/RunbookRuntimeTraits.h"
#include "runbooks/ui/OverlayParts.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

const QList<RunbookRuntime> RunbookLanguageQuickPick::allRuntimes{
    RunbookRuntime::bash,    RunbookRuntime::python,  RunbookRuntime::powershell,
    RunbookRuntime::terraform, RunbookRuntime::ansible, RunbookRuntime::go,
    RunbookRuntime::kubectl, RunbookRuntime::helm,    RunbookRuntime::local};

QList<RunbookRuntime> RunbookLanguageQuickPick::filtered(const QString &query)
{
    const QString needle = trimSpacesAndTabs(query).toLower();
    if (needle.isEmpty())
        return allRuntimes;
    QList<RunbookRuntime> out;
    for (RunbookRuntime runtime : allRuntimes)
        if (displayName(runtime).toLower().contains(needle) || runbookRuntimes.toRaw(runtime).contains(needle) ||
            fileExtension(runtime).contains(needle))
            out << runtime;
    return out;
}

RunbookLanguageQuickPick::RunbookLanguageQuickPick(std::optional<RunbookRuntime> current,
                                                   std::function<void(RunbookRuntime)> onPick,
                                                   std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_onPick(std::move(onPick)), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("RunbookLanguageQuickPick"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 120, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("languagePanel"));
    m_panel->setFixedWidth(720);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("QWidget#languagePanel { background: #191A1B; border: 1px solid #34373F; border-radius: 8px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setColor(QColor(0, 0, 0, 115));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 12);
    m_panel->setGraphicsEffect(shadow);
    outer->addWidget(m_panel, 0, Qt::AlignHCenter | Qt::AlignTop);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    QLabel *title = P::label(QStringLiteral("Select Language Mode"), 14, QFont::DemiBold, P::primary, m_panel);
    title->setContentsMargins(16, 12, 16, 12);
    column->addWidget(title);
    column->addWidget(overlayDivider(m_panel));
    auto *filter = new QHBoxLayout;
    filter->setContentsMargins(16, 10, 16, 10);
    filter->setSpacing(8);
    filter->addWidget(P::symbol(QStringLiteral("magnifyingglass"), P::muted, 13, m_panel));
    m_field = new QLineEdit(m_panel);
    m_field->setObjectName(QStringLiteral("languageFilter"));
    m_field->setPlaceholderText(QStringLiteral("Type to filter…"));
    m_field->setFrame(false);
    m_field->setFont(P::font(14));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; border: none; }"));
    m_field->installEventFilter(this);
    filter->addWidget(m_field, 1);
    column->addLayout(filter);
    column->addWidget(overlayDivider(m_panel));
    m_scroll = new QScrollArea(m_panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    P::paintBackground(list, P::background);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(list);
    column->addWidget(m_scroll);
    column->addWidget(overlayDivider(m_panel));
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(10, 5, 10, 5);
    footer->setSpacing(12);
    footer->addWidget(keyHint(QStringLiteral("↑↓"), QStringLiteral("Navigate"), m_panel));
    footer->addWidget(keyHint(QStringLiteral("↵"), QStringLiteral("Select"), m_panel));
    footer->addWidget(keyHint(QStringLiteral("Esc"), QStringLiteral("Cancel"), m_panel));
    footer->addStretch(1);
    column->addLayout(footer);

    const qsizetype at = current ? allRuntimes.indexOf(*current) : -1;
    m_selected = at < 0 ? 0 : int(at);
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_selected = 0;
        rebuild();
    });
    rebuild();
    m_field->setFocus();
}

void RunbookLanguageQuickPick::rebuild()
{
    m_rows.clear();
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<RunbookRuntime> runtimes = filtered(m_field->text());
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
        row->setFixedHeight(40);
        row->setAttribute(Qt::WA_Hover);
        if (selected)
            P::paintBackground(row, P::withOpacity(P::hex(QStringLiteral("#3B82F6")), 0.18));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        line->setSpacing(12);
        auto *marker = selected ? P::symbol(QStringLiteral("arrow.down"), P::primary, 11, row) : new QLabel(row);
        marker->setFixedWidth(14);
        line->addWidget(marker);
        line->addWidget(P::symbol(symbolName(runtime), P::hex(colorHex(runtime)), 15, row));
        QLabel *name = P::label(displayName(runtime), 13, selected ? QFont::DemiBold : QFont::Medium,
                                selected ? P::primary : P::secondary, row);
        name->setObjectName(QStringLiteral("languageName"));
        line->addWidget(name, 1);
        line->addWidget(P::label(runbookRuntimes.toRaw(runtime), 11, QFont::Medium, P::muted, row));
        line->addWidget(P::label(u'.' + fileExtension(runtime), 11, QFont::Medium, P::withOpacity(P::muted, 0.7), row));
        row->installEventFilter(this);
        m_list->addWidget(row);
        row->show();
        m_rows << row;
    }
    m_list->addStretch(1);
    m_list->activate();
    m_scroll->setFixedHeight(std::min(360, stackedHeight(*m_list)));
    if (m_selected < m_rows.size())
        m_scroll->ensureWidgetVisible(m_rows[m_selected], 0, m_scroll->height() / 2);
}

void RunbookLanguageQuickPick::moveSelection(int delta)
{
    const qsizetype n = filtered(m_field->text()).size();
    if (n == 0)
        return;
    m_selected = int((m_selected + delta + n) % n);
    rebuild();
}

void RunbookLanguageQuickPick::commitSelection()
{
    const QList<RunbookRuntime> runtimes = filtered(m_field->text());
    if (m_selected >= runtimes.size())
        return;
    m_onPick(runtimes[m_selected]);
    m_onClose();
}

void RunbookLanguageQuickPick::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 82));
}

void RunbookLanguageQuickPick::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        m_onClose();
}

bool RunbookLanguageQuickPick::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_Down:
            moveSelection(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            commitSelection();
            return true;
        case Qt::Key_Escape:
            m_onClose();
            return true;
        default:
            break;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (const int position = int(m_rows.indexOf(static_cast<QWidget *>(watched))); position >= 0) {
            m_selected = position;
            // The pick may close this picker: not from inside the row's own event.
            QMetaObject::invokeMethod(this, &RunbookLanguageQuickPick::commitSelection, Qt::QueuedConnection);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace obre

#include "moc_RunbookLanguageQuickPick.cpp"
