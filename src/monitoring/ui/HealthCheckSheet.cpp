#include "monitoring/ui/HealthCheckSheet.h"

#include <QPointer>
#include <QScreen>

#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

QString healthStatusColour(HealthStatus status)
{
    switch (status) {
    case HealthStatus::healthy:
        return u"#34C759"_s;
    case HealthStatus::warning:
        return mc::amber;
    case HealthStatus::critical:
        return mc::red;
    case HealthStatus::unknown:
        break;
    }
    return mc::mutedText;
}

QString healthStatusSymbol(HealthStatus status)
{
    switch (status) {
    case HealthStatus::healthy:
        return u"checkmark.circle.fill"_s;
    case HealthStatus::warning:
        return u"exclamationmark.triangle.fill"_s;
    case HealthStatus::critical:
        return u"xmark.circle.fill"_s;
    case HealthStatus::unknown:
        break;
    }
    return u"questionmark.circle.fill"_s;
}

namespace health_sheet {

QLabel *icon(const QString &symbol, int points, const QString &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(symbol, QColor(colour)).pixmap(points + 2, points + 2));
    label->setStyleSheet(u"background: transparent;"_s);
    return label;
}

QLabel *text(const QString &value, double points, QFont::Weight weight, const QString &colour, QWidget *parent)
{
    QLabel *label = monitoringLabel(value, points, weight, colour, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A small capsule of the status: its icon and label in its colour.
QWidget *statusBadge(HealthStatus status, QWidget *parent)
{
    const QString colour = healthStatusColour(status);
    auto *badge = new QFrame(parent);
    badge->setObjectName(u"healthStatusBadge"_s);
    badge->setStyleSheet(
        u"QFrame#healthStatusBadge { background: %1; border: none; border-radius: 4px; }"_s.arg(
            withOpacity(colour, 0.12).name(QColor::HexArgb)));
    HairlineOutline::apply(badge, withOpacity(colour, 0.3), 4);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);
    row->addWidget(icon(healthStatusSymbol(status), 9, colour, badge));
    row->addWidget(text(healthStatuses.displayName(status), 9, QFont::Medium, colour, badge));
    return badge;
}

} // namespace health_sheet

using namespace health_sheet;

QString healthFixTitle(HealthSuggestedFix fix)
{
    return healthSuggestedFixes.displayName(fix);
}

HealthCheckSheet::HealthCheckSheet(std::function<void()> onDismiss, QWidget *parent)
    : QDialog(parent)
    , m_onDismiss(std::move(onDismiss))
{
    setWindowTitle(u"Health Check"_s);
    setWindowModality(Qt::WindowModal);
    setObjectName(u"HealthCheckSheet"_s);
    setStyleSheet(u"#HealthCheckSheet { background: %1; }"_s.arg(mc::panel));
    setMinimumSize(380, 300);
    setMaximumWidth(520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    row->addWidget(icon(u"stethoscope"_s, 12, mc::mutedText, header));
    m_title = text(u"Health Check"_s, 12, QFont::DemiBold, mc::primaryText, header);
    m_title->setObjectName(u"healthCheckTitle"_s);
    row->addWidget(m_title);
    row->addStretch(1);
    auto *close = new QToolButton(header);
    close->setIcon(Symbols::icon(u"xmark"_s, QColor(mc::mutedText)));
    close->setIconSize(QSize(12, 12)); // a 10-point symbol, as icon() draws them
    close->setAutoRaise(true);
    close->setToolTip(u"Close"_s);
    close->setAccessibleName(u"Close"_s);
    close->setStyleSheet(u"QToolButton { border: none; padding: 4px; }"_s);
    connect(close, &QToolButton::clicked, this, &HealthCheckSheet::reject);
    row->addWidget(close);
    column->addWidget(header);
    auto *line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: %1;"_s.arg(mc::hairline));
    column->addWidget(line);
    m_column = column;
}

void HealthCheckSheet::setFixes(HealthCheckFixes fixes)
{
    m_fixes = std::move(fixes);
    redraw();
}

void HealthCheckSheet::present(const std::optional<HealthCheckReport> &report, bool isRunning)
{
    // A new report (or a new check) starts with every row collapsed.
    if (isRunning || !report || !m_report || m_report->id != report->id)
        m_expanded.clear();
    m_report = report;
    m_isRunning = isRunning;
    redraw();
}

void HealthCheckSheet::setExpanded(const QUuid &itemId, bool expanded)
{
    if (expanded == m_expanded.contains(itemId))
        return;
    if (expanded)
        m_expanded.insert(itemId);
    else
        m_expanded.remove(itemId);
    redraw();
}

QString HealthCheckSheet::titleText() const
{
    return m_title->text();
}

bool HealthCheckSheet::showsBadge() const
{
    return m_badge != nullptr;
}

void HealthCheckSheet::redraw()
{
    m_title->setText(m_report ? u"Health Check: "_s + m_report->targetName : u"Health Check"_s);
    delete m_badge;
    m_badge = nullptr;
    if (m_report && !m_isRunning) {
        m_badge = statusBadge(m_report->overallStatus, m_title->parentWidget());
        static_cast<QHBoxLayout *>(m_title->parentWidget()->layout())->insertWidget(2, m_badge);
    }
    delete m_bodyHost;
    m_bodyHost = new QWidget(this);
    m_column->addWidget(m_bodyHost, 1);
    auto *body = new QVBoxLayout(m_bodyHost);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    QWidget *host = m_bodyHost;
    if (m_isRunning || !m_report) {
        auto *centre = new QVBoxLayout;
        centre->setContentsMargins(24, 24, 24, 24);
        centre->setSpacing(10);
        centre->addStretch();
        if (m_isRunning) {
            // The usual 32-point spinner at seven tenths of its size.
            auto *spinner = new ProgressArc(22, 17, QColor(mc::secondaryText), 80, host);
            spinner->setObjectName(u"healthCheckSpinner"_s);
            centre->addWidget(spinner, 0, Qt::AlignHCenter);
            centre->addWidget(text(u"Checking\u2026"_s, 11, QFont::Normal, mc::secondaryText, host), 0,
                              Qt::AlignHCenter);
        } else {
            centre->addWidget(text(u"No report available."_s, 11, QFont::Normal, mc::secondaryText, host), 0,
                              Qt::AlignHCenter);
        }
        centre->addStretch();
        body->addLayout(centre);
        m_bodyHost->show();
        return;
    }
    const HealthCheckReport &report = *m_report;
    auto *scroll = new QScrollArea(host);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(u"healthReport"_s);
    content->setStyleSheet(u"QWidget#healthReport { background: %1; }"_s.arg(mc::panel));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    const QString overall = healthStatusColour(report.overallStatus);
    auto *card = new QFrame(content);
    card->setObjectName(u"healthSummary"_s);
    card->setStyleSheet(u"QFrame#healthSummary { background: %1; border: 1px solid %2; border-radius: 6px; }"_s.arg(
        mc::panel, withOpacity(overall, 0.4).name(QColor::HexArgb)));
    auto *summary = new QHBoxLayout(card);
    summary->setContentsMargins(12, 8, 12, 8);
    summary->setSpacing(10);
    summary->addWidget(icon(healthStatusSymbol(report.overallStatus), 16, overall, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        text(healthStatuses.displayName(report.overallStatus), 12, QFont::DemiBold, mc::primaryText, card));
    QLabel *summaryText = text(report.summary, 10, QFont::Normal, mc::secondaryText, card);
    summaryText->setWordWrap(true);
    texts->addWidget(summaryText);
    summary->addLayout(texts, 1);
    summary->addWidget(text(QLocale().toString(report.createdAt.toLocalTime().time(), QLocale::ShortFormat), 9,
                            QFont::Normal, mc::mutedText, card));
    column->addWidget(card);

    for (const HealthCheckItem &item : report.checks) {
        const QString colour = healthStatusColour(item.status);
        const bool expanded = m_expanded.contains(item.id);
        auto *rowFrame = new QFrame(content);
        rowFrame->setObjectName(u"healthItem"_s);
        rowFrame->setStyleSheet(
            u"QFrame#healthItem { background: %1; border: none; border-radius: 5px; }"_s.arg(
                withOpacity(mc::panel, 0.5).name(QColor::HexArgb)));
        HairlineOutline::apply(rowFrame, withOpacity(mc::hairline, 0.4), 5);
        auto *rowColumn = new QVBoxLayout(rowFrame);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(0);
        auto *head = new QPushButton(rowFrame);
        head->setObjectName(u"healthItemHeader"_s);
        head->setFlat(true);
        head->setFixedHeight(28);
        head->setCursor(Qt::PointingHandCursor);
        head->setAccessibleName(item.title);
        head->setStyleSheet(u"QPushButton { border: none; background: transparent; text-align: left; }"_s);
        auto *headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(8, 0, 8, 0);
        headRow->setSpacing(8);
        QLabel *mark = icon(healthStatusSymbol(item.status), 10, colour, head);
        mark->setFixedWidth(14);
        headRow->addWidget(mark);
        headRow->addWidget(text(item.title, 11, QFont::Medium, mc::primaryText, head));
        headRow->addSpacing(4);
        // A message longer than the row's room ends in "…" (its start stays readable; the whole
        // text is in the tooltip and in the expanded row), never cut off on its left.
        auto *brief = new ElidedLabel(head);
        styleMonitoringLabel(brief, 10, QFont::Normal, mc::secondaryText);
        brief->setTextFormat(Qt::PlainText);
        brief->setFullText(item.message);
        brief->setObjectName(u"healthItemBrief"_s);
        brief->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        brief->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        headRow->addWidget(brief, 1);
        headRow->addWidget(icon(expanded ? u"chevron.up"_s : u"chevron.down"_s, 8, mc::mutedText, head));
        for (QLabel *label : head->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(head, &QPushButton::clicked, this, [this, id = item.id] { setExpanded(id, !m_expanded.contains(id)); });
        rowColumn->addWidget(head);
        if (expanded) {
            auto *more = new QVBoxLayout;
            more->setContentsMargins(30, 0, 30, 8);
            more->setSpacing(4);
            QLabel *message = text(item.message, 10, QFont::Normal, mc::secondaryText, rowFrame);
            message->setWordWrap(true);
            message->setTextInteractionFlags(Qt::TextSelectableByMouse);
            more->addWidget(message);
            auto *source = new QHBoxLayout;
            source->setSpacing(4);
            source->addWidget(text(u"Source:"_s, 9, QFont::Normal, mc::mutedText, rowFrame));
            source->addWidget(text(item.source, 9, QFont::Normal, mc::secondaryText, rowFrame));
            source->addStretch();
            more->addLayout(source);
            // The details stand 2 apart, in a column of their own 4 below the source.
            auto *details = new QVBoxLayout;
            details->setSpacing(2);
            // QMap orders keys by code point, so "Alpha" comes before "alpha".
            for (auto it = item.details.constBegin(); it != item.details.constEnd(); ++it) {
                auto *detail = new QHBoxLayout;
                detail->setSpacing(4);
                detail->addWidget(text(it.key() + u":"_s, 9, QFont::Normal, mc::mutedText, rowFrame));
                // One line, shortened in its middle to the room the row leaves.
                auto *value = new ElidedLabel(rowFrame);
                styleMonitoringLabel(value, 9, QFont::Normal, mc::secondaryText);
                value->setTextFormat(Qt::PlainText);
                value->setElideMode(Qt::ElideMiddle);
                value->setFullText(it.value());
                value->setToolTip(it.value());
                value->setObjectName(u"healthItemDetail"_s);
                value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                detail->addWidget(value, 1);
                details->addLayout(detail);
            }
            if (details->isEmpty())
                delete details;
            else
                more->addLayout(details);
            if (item.suggestedFix && m_fixes.apply && m_fixes.offers && m_fixes.offers(*item.suggestedFix)) {
                auto *fix = new QPushButton(healthFixTitle(*item.suggestedFix), rowFrame);
                fix->setObjectName(u"healthFix-"_s + healthSuggestedFixes.toRaw(*item.suggestedFix));
                fix->setCursor(Qt::PointingHandCursor);
                fix->setFont(monitoringFont(9, QFont::Medium));
                fix->setStyleSheet(
                    u"QPushButton { color: %1; background: %2; border: none; border-radius: 4px; padding: 3px 8px; }"_s
                        .arg(mc::primaryText, mc::panel));
                HairlineOutline::apply(fix, QColor(mc::hairline), 4);
                connect(fix, &QPushButton::clicked, this, [this, which = *item.suggestedFix] {
                    if (m_fixes.apply)
                        m_fixes.apply(which);
                });
                more->addWidget(fix, 0, Qt::AlignLeft);
            }
            rowColumn->addLayout(more);
        }
        column->addWidget(rowFrame);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    // The report is at most 350 wide, centred in a wider sheet.
    scroll->setMaximumWidth(reportMaximumWidth);
    auto *centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setSpacing(0);
    centred->addStretch(1);
    centred->addWidget(scroll, 100);
    centred->addStretch(1);
    body->addLayout(centred);
    m_bodyHost->show();
    fitToContent(scroll);
}

void HealthCheckSheet::fitToContent(QScrollArea *scroll)
{
    if (!isWindow())
        return;
    // Once the new rows are polished and laid out: their style sheets change their heights.
    QMetaObject::invokeMethod(
        this,
        [this, scroll = QPointer<QScrollArea>(scroll)] {
            if (!scroll || !scroll->widget())
                return;
            const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
            const QRect area = owner ? QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size())
                                     : screen()->availableGeometry();
            constexpr int margin = 24;
            QWidget *content = scroll->widget();
            content->layout()->activate();
            const int viewport = scroll->viewport()->width();
            const int need = content->hasHeightForWidth() ? content->heightForWidth(viewport) : content->sizeHint().height();
            const int wanted = std::clamp(height() + need - scroll->viewport()->height(), minimumHeight(),
                                          std::max(minimumHeight(), area.height() - 2 * margin));
            if (wanted == height())
                return;
            resize(width(), wanted);
            // Keep the grown sheet inside its window.
            if (isVisible())
                move(x(), std::clamp(y(), area.top() + margin,
                                     std::max(area.top() + margin, area.bottom() - margin - wanted)));
        },
        Qt::QueuedConnection);
}

QStringList HealthCheckSheet::bodyLines() const
{
    QStringList lines;
    if (!m_bodyHost)
        return lines;
    for (const QLabel *label : m_bodyHost->findChildren<QLabel *>()) {
        const auto *elided = dynamic_cast<const ElidedLabel *>(label);
        const QString shown = elided ? elided->fullText() : label->text();
        if (!shown.isEmpty())
            lines << shown;
    }
    return lines;
}

void HealthCheckSheet::reject()
{
    QDialog::reject();
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace obre

#include "moc_HealthCheckSheet.cpp"
