/*
 * Builds the row once, in the constructor, from an issue that it reads but does not keep. The
 * severity picks a symbol and a colour, which tint both the icon and the border. The texts take
 * the spare width, and a link button follows only when the issue's target is a host dashboard. A
 * click passes a copy of the issue to the caller's function, so the row itself knows nothing about
 * navigation.
 */
#include "monitoring/ui/dashboard/WorkspaceIssueRow.h"

#include "monitoring/dashboard/HostDashboardRules.h"
#include "monitoring/ui/HostDashboardStyle.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
namespace c = dashboardColors;

WorkspaceIssueRow::WorkspaceIssueRow(const AppIssue &issue, std::function<void(const AppIssue &)> openTarget,
                                     QWidget *parent)
    : QFrame(parent)
{
    // A severity other than critical or warning falls through to the info symbol, and to the
    // tertiary colour below. The two chains must test the same cases, or symbol and colour would
    // disagree.
    const QString symbol = issue.severity == IssueSeverity::critical  ? u"xmark.circle.fill"_s
                           : issue.severity == IssueSeverity::warning ? u"exclamationmark.triangle.fill"_s
                                                                      : u"info.circle.fill"_s;
    const QString color = issue.severity == IssueSeverity::critical  ? c::criticalRed
                          : issue.severity == IssueSeverity::warning ? c::amber
                                                                     : c::tertiary;
    setObjectName(u"workspaceIssueRow"_s);
    // The object name in the selector keeps the frame to this row. QLabel is a QFrame too, so a
    // bare QFrame rule would also draw a box round the icon and the texts.
    setStyleSheet(u"QFrame#workspaceIssueRow { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
        dashboardRgba(c::background, 0.5), dashboardRgba(color, 0.25)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setObjectName(u"issueSymbol-"_s + symbol);
    icon->setPixmap(Symbols::icon(symbol, QColor(color)).pixmap(12, 12));
    icon->setFixedWidth(16);
    icon->setStyleSheet(u"background: transparent; border: none;"_s);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(issue.title);
    // Titles and messages quote what a probe found on the host: plain text, never markup.
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(c::primary));
    auto *message = new QLabel(issue.message);
    message->setTextFormat(Qt::PlainText);
    QFont messageFont = message->font();
    messageFont.setPixelSize(10);
    message->setFont(messageFont);
    message->setWordWrap(true);
    // Room for two wrapped lines plus 2 px: with a line spacing of 12 the limit is 26 px, and a
    // longer message is cut there.
    message->setMaximumHeight(QFontMetrics(messageFont).lineSpacing() * 2 + 2);
    message->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(c::secondary));
    texts->addWidget(title);
    texts->addWidget(message);
    row->addLayout(texts, 1);
    // The optional is tested first because reading the value of an empty one is undefined.
    const bool leadsToHost = issue.navigationTarget
                             && std::holds_alternative<IssueNavigationTarget::HostDashboard>(issue.navigationTarget->value);
    if (leadsToHost) {
        auto *link = new QPushButton(issue.navigationTarget->actionTitle());
        link->setObjectName(u"issueTargetLink"_s);
        link->setIcon(Symbols::icon(u"arrow.up.right.square"_s, QColor(c::secondary)));
        link->setIconSize(QSize(9, 9));
        link->setCursor(Qt::PointingHandCursor);
        QFont linkFont = link->font();
        linkFont.setPixelSize(10);
        linkFont.setWeight(QFont::Medium);
        link->setFont(linkFont);
        link->setStyleSheet(u"QPushButton { color: %1; background: %2; border: none; border-radius: 5px; padding: 4px 8px; }"_s
                                .arg(c::secondary, c::background));
        HairlineOutline::apply(link, dashboardColor(c::border, 0.5), 5);
        // Both are captured by copy, as the constructor's references may be gone by the time of a
        // click. An empty openTarget makes the click do nothing.
        connect(link, &QPushButton::clicked, this, [issue, openTarget] {
            if (openTarget)
                openTarget(issue);
        });
        row->addWidget(link);
    }
}

} // namespace obre
