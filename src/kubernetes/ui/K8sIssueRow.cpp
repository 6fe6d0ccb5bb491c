/*
 * Lays out one detected issue as a card, reading the issue once while the card is constructed. The
 * severity string is mapped to a symbol and a colour by two static functions, and the colour is
 * used for both the icon and the card's border. To show a changed issue, a new row has to be
 * built.
 */
#include "kubernetes/ui/K8sIssueRow.h"

#include "kubernetes/ui/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace obre {

// The comparison is exact and case-sensitive, so "Critical" falls through to the info symbol just
// as an unknown or empty severity does.
QString K8sIssueRow::symbolOf(const QString &severity)
{
    if (severity == u"critical")
        return QStringLiteral("xmark.circle.fill");
    if (severity == u"warning")
        return QStringLiteral("exclamationmark.triangle.fill");
    return QStringLiteral("info.circle.fill");
}

// Must tell apart the same severities as symbolOf(), or the symbol and the colour of a card would
// disagree.
QColor K8sIssueRow::colorOf(const QString &severity)
{
    if (severity == u"critical")
        return k8sstyle::error;
    if (severity == u"warning")
        return k8sstyle::warning;
    return k8sstyle::tertiary;
}

K8sIssueRow::K8sIssueRow(const KubernetesIssueRef &issue, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("K8sIssueRow"));
    const QColor color = colorOf(issue.severity);
    // The name selector limits the border and background to the card itself and keeps them off its
    // child labels.
    setStyleSheet(QStringLiteral("#K8sIssueRow { background: #191A1B; border: 1px solid %1; border-radius: 7px; }")
                      .arg(k8sstyle::css(color, 0.25)));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(Symbols::icon(symbolOf(issue.severity), color).pixmap(12, 12));
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(this);
    title->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 11px; font-weight: 500;"));
    title->setText(issue.title);
    // Plain text shows characters such as "<" in the title as they are, where Qt might otherwise
    // detect rich text.
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    auto *message = new QLabel(issue.message, this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 10px;"));
    // At most two lines.
    message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(message);
    line->addLayout(texts, 1);
    // An issue without a target name gets no label, so the texts take the full width.
    if (!issue.targetName.isEmpty()) {
        auto *target = new QLabel(issue.targetName, this);
        target->setStyleSheet(QStringLiteral("color: #6E6E6E; font-size: 10px;"));
        line->addWidget(target, 0, Qt::AlignTop);
    }
}

} // namespace obre

#include "moc_K8sIssueRow.cpp"
