/*
 * Shows the debug log as an HTML table in a text browser, under a toolbar with a search field,
 * level chips and Clear. The log stays the single source: reload() filters its entries into
 * m_shown and writes the whole table anew, so no line is ever patched in place. Search and chips
 * call reload() at once, while changes of the log are gathered for 100 ms first. The chips are
 * built from levelOptions, and later code finds a chip's level by its index there.
 */
#include "kubernetes/ui/drawer/K8sDebugTab.h"

#include "core/OBRETime.h"
#include "kubernetes/ui/drawer/K8sDrawerPanels.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// One level chip: its title, the level it lets through (none means every level) and the tint it
// wears while selected.
struct LevelOption {
    const char *title;
    std::optional<K8sDebugLog::Level> level;
    const char *color;
};

// The chips' order from left to right. The constructor adds one chip per entry, so index i means
// the same option here and in m_chips; levelChip() and restyleChips() rely on that.
const LevelOption levelOptions[] = {
    {"All", std::nullopt, "#A0A0A0"},
    {"Info", K8sDebugLog::Level::info, "#A0A0A0"},
    {"Warn", K8sDebugLog::Level::warn, "#F59E0B"},
    {"Err", K8sDebugLog::Level::error, "#F87171"},
};

// Info leaves the switch for the last return, so a value outside the enum is drawn grey too.
QLatin1StringView levelColor(K8sDebugLog::Level level)
{
    switch (level) {
    case K8sDebugLog::Level::info:
        break;
    case K8sDebugLog::Level::warn:
        return QLatin1StringView("#F59E0B");
    case K8sDebugLog::Level::error:
        return QLatin1StringView("#F87171");
    }
    return QLatin1StringView("#A0A0A0");
}

QToolButton *plainButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Both tests must pass. With level error and search "time", an error "Timeout" is kept, a warning
// "timeout" falls at the first test and an error "refused" at the second. Without a level and a
// search the whole list comes back.
QList<K8sDebugLog::Entry> k8sDebugFilter(const QList<K8sDebugLog::Entry> &entries,
                                         std::optional<K8sDebugLog::Level> level, const QString &search)
{
    QList<K8sDebugLog::Entry> kept;
    for (const K8sDebugLog::Entry &entry : entries) {
        if (level && entry.level != *level)
            continue;
        if (!search.isEmpty() && !entry.message.contains(search, Qt::CaseInsensitive))
            continue;
        kept.append(entry);
    }
    return kept;
}

K8sDebugTab::K8sDebugTab(K8sDebugLog &log, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
    , m_search(new QLineEdit(this))
    , m_clearSearch(plainButton(this))
    , m_clear(plainButton(this))
    , m_lines(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("K8sDebugTab"));
    // A QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#K8sDebugTab { background: #0A0E14; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("K8sDebugToolbar"));
    toolbar->setAttribute(Qt::WA_StyledBackground);
    toolbar->setStyleSheet(QStringLiteral("#K8sDebugToolbar { background: #191A1B;"
                                          " border-bottom: 1px solid rgba(52, 55, 63, 102); }"));
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(10, 5, 10, 5);
    bar->setSpacing(6);
    auto *glass = new QLabel(toolbar);
    glass->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), QColor(0x6E, 0x6E, 0x6E)).pixmap(9, 9));
    bar->addWidget(glass);
    m_search->setPlaceholderText(QStringLiteral("Filter…"));
    m_search->setMaximumWidth(160);
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; font-size: 10px;"
                                           " border: none; }"));
    bar->addWidget(m_search);
    m_clearSearch->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), QColor(0x6E, 0x6E, 0x6E)));
    m_clearSearch->setIconSize({10, 10});
    m_clearSearch->setToolTip(QStringLiteral("Clear filter"));
    m_clearSearch->setVisible(false);
    bar->addWidget(m_clearSearch);
    bar->addStretch(1);
    for (const LevelOption &option : levelOptions) {
        auto *chip = plainButton(toolbar);
        chip->setText(QLatin1StringView(option.title));
        // The level is copied into the handler, which for the "All" chip hands on an empty
        // optional.
        connect(chip, &QToolButton::clicked, this, [this, level = option.level] { setFilterLevel(level); });
        m_chips.append(chip);
        bar->addWidget(chip);
    }
    m_clear->setText(QStringLiteral("Clear"));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { color: #6E6E6E; font-size: 10px; border: none;"
                                          " background: transparent; }"));
    bar->addWidget(m_clear);
    column->addWidget(toolbar);

    m_lines->setFrameShape(QFrame::NoFrame);
    m_lines->setOpenLinks(false);
    m_lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_lines->setStyleSheet(QStringLiteral("QTextBrowser { background: #0A0E14; border: none; }")
                           + k8sDrawerScrollBarStyle());
    m_lines->setTextInteractionFlags(Qt::NoTextInteraction);
    // The cells carry all the padding themselves, so the document's own margin would shift the
    // columns.
    m_lines->document()->setDocumentMargin(0);
    // The level dots, drawn at twice their size for sharp edges on any screen.
    for (const char *color : {"#A0A0A0", "#F59E0B", "#F87171"}) {
        // Ten pixels at a ratio of 2 make an image of 5 points. The ratio is set after painting,
        // as the painter would otherwise take the 10 by 10 ellipse in points and draw it past the
        // edge. The names registered below, "dot:" and the colour, are those reload() writes into
        // its img tags, so a colour new to levelColor() needs a dot here as well.
        QImage dot(10, 10, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(QLatin1StringView(color)));
        painter.drawEllipse(QRectF(0, 0, 10, 10));
        painter.end();
        dot.setDevicePixelRatio(2);
        m_lines->document()->addResource(QTextDocument::ImageResource, QUrl(u"dot:"_s + QLatin1StringView(color)), dot);
    }
    column->addWidget(m_lines, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearSearch->setVisible(!text.isEmpty());
        reload();
    });
    // Clearing the field emits textChanged, which hides this button and reloads the list.
    connect(m_clearSearch, &QToolButton::clicked, m_search, &QLineEdit::clear);
    // This empties the log itself and not just the view; the lines shown are rebuilt when
    // entriesChanged arrives.
    connect(m_clear, &QToolButton::clicked, &m_log, &K8sDebugLog::clear);
    connect(&m_log, &K8sDebugLog::entriesChanged, this, [this] {
        // Lines come in bursts during a refresh; the list is rebuilt at most ten times a second.
        if (m_reloadPending)
            return;
        // The first change of a burst starts the wait and later ones are dropped. None is lost, as
        // reload() reads the log only when the timer fires.
        m_reloadPending = true;
        QTimer::singleShot(100, this, [this] {
            m_reloadPending = false;
            reload();
        });
    });
    restyleChips();
    reload();
    // It opens at the top; only a change of the count follows the newest line.
    m_lines->verticalScrollBar()->setValue(0);
}

// The optionals are compared as they are, so an empty one finds the "All" chip. A level without an
// option gives null.
QToolButton *K8sDebugTab::levelChip(std::optional<K8sDebugLog::Level> level) const
{
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        if (levelOptions[i].level == level)
            return m_chips.at(i);
    return nullptr;
}

void K8sDebugTab::setFilterLevel(std::optional<K8sDebugLog::Level> level)
{
    // Clicking the selected chip again changes nothing, so the table is not rebuilt.
    if (m_level == level)
        return;
    m_level = level;
    restyleChips();
    reload();
}

void K8sDebugTab::startOver()
{
    // Either of these two calls may reload and thereby scroll to the end, so the scroll to the top
    // has to come after both.
    m_search->clear();
    setFilterLevel(std::nullopt);
    // A tab shown anew opens at the top, as it did the first time.
    m_lines->verticalScrollBar()->setValue(0);
}

// Exactly the chip whose option equals m_level gets its tint, as text and as a fill of alpha 31
// out of 255 (about 12 %).
void K8sDebugTab::restyleChips()
{
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        const LevelOption &option = levelOptions[i];
        const bool selected = option.level == m_level;
        const QColor tint(QLatin1StringView(option.color));
        m_chips.at(i)->setStyleSheet(
            selected ? QStringLiteral("QToolButton { color: %1; background: rgba(%2, %3, %4, 31); font-size: 10px;"
                                      " font-weight: bold; border: none; border-radius: 4px; padding: 2px 5px; }")
                           .arg(QLatin1StringView(option.color))
                           .arg(tint.red())
                           .arg(tint.green())
                           .arg(tint.blue())
                     : QStringLiteral("QToolButton { color: #6E6E6E; background: transparent; font-size: 10px;"
                                      " border: none; border-radius: 4px; padding: 2px 5px; }"));
    }
}

void K8sDebugTab::reload()
{
    // The count is taken before m_shown is replaced, because its change decides below whether the
    // view jumps to the end.
    const qsizetype before = m_shown.size();
    m_shown = k8sDebugFilter(m_log.entries(), m_level, m_search->text());
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">");
    const QLocale locale;
    const QString timeFormat = OBRETime::timeOfDayFormat();
    // Read before setHtml(), which replaces the document and with it the scroll position.
    const int scrolled = m_lines->verticalScrollBar()->value();
    for (const K8sDebugLog::Entry &entry : std::as_const(m_shown)) {
        // The three values go into one arg() call, which fills the places in a single pass: a
        // message that holds "%2" itself stays as written. Messages are escaped before their line
        // breaks become tags, or the tags would be escaped as well.
        const QLatin1StringView color = levelColor(entry.level);
        // A cell's width holds its padding: the row's 10 points in, the time's column of 60,
        // 6 points, the dot of 5 (3 points down), 6 points, the message.
        html += QStringLiteral("<tr><td width=\"70\" align=\"center\" valign=\"top\" style=\"color:#6E6E6E;"
                               " font-size:9px; padding:2px 0 2px 10px;\">%1</td>"
                               "<td width=\"11\" valign=\"top\" style=\"padding:5px 0 0 6px;\">"
                               "<img src=\"dot:%2\" width=\"5\" height=\"5\"></td>"
                               "<td valign=\"top\" style=\"color:%2; font-size:10px; padding:2px 10px 2px 6px;\">%3</td>"
                               "</tr>")
                    .arg(locale.toString(entry.timestamp.toLocalTime().time(), timeFormat).toHtmlEscaped(),
                         color, entry.message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    }
    html += QStringLiteral("</table>");
    m_lines->setHtml(html);
    QScrollBar *scroll = m_lines->verticalScrollBar();
    // Going from 12 lines to 13, or to 7 by a filter, shows the end of the list; a rebuild with
    // the same count stays where the user had scrolled.
    if (m_shown.size() != before && !m_shown.isEmpty())
        scroll->setValue(scroll->maximum());
    else
        scroll->setValue(scrolled);
}

} // namespace obre

#include "moc_K8sDebugTab.cpp"
