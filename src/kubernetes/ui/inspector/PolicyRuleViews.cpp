/*
 * Turns a role's policy rules into inspector blocks and draws each rule as a row. The two append
 * functions add to the caller's block list: risk rows hold plain data, while each rule becomes a
 * block whose function creates its PolicyRuleRow once a parent widget is supplied. That row builds
 * its whole widget tree in the constructor, from tags for the verbs and text lines for the scope.
 * Its accessors keep no list of their own; they search the child widgets, so they depend on
 * parentage, creation order and the object name "detail".
 */
#include "kubernetes/ui/inspector/PolicyRuleViews.h"

#include "kubernetes/ui/inspector/InspFlowLayout.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorRows.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace obre {

// The label has to be created before the value: PolicyRuleRow::detailLines takes the first
// InspText child of this widget as the label and puts it in front of the value's text.
InspKVNested::InspKVNested(const QString &label, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new InspText(label, inspFont(10, QFont::Medium), InspStyle::secondary, this), 0, Qt::AlignTop);
    auto *value = new InspText(text, inspFont(10), InspStyle::tertiary, this);
    value->setMaxLines(2);
    // The name marks the text that detailLines collects; the label stays unnamed so that it isn't
    // listed as a line of its own.
    value->setObjectName(QStringLiteral("detail"));
    row->addWidget(value, 1, Qt::AlignTop);
}

InspTag::InspTag(const QString &text, const QColor &color, const QColor &background, double radius, bool bordered,
                 QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_background(background)
    , m_radius(radius)
    , m_bordered(bordered)
{
    // The font is set on the widget itself because sizeHint measures with font() and the painter
    // starts from the same font, so the measured and the drawn text agree.
    setFont(inspFont(9.5, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void InspTag::setPadding(int horizontal, int vertical)
{
    m_horizontalPadding = horizontal;
    m_verticalPadding = vertical;
    // The padding is part of sizeHint, so a layout that already holds the tag must be told to ask
    // for its size again.
    updateGeometry();
}

QSize InspTag::sizeHint() const
{
    // With the default padding, a text 20 wide and 12 high gives 30 by 14. The fixed size policy
    // holds the tag to exactly this size.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2 * m_horizontalPadding, metrics.height() + 2 * m_verticalPadding};
}

void InspTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_bordered ? QPen(withOpacity(m_color, 0.3), 0.5) : QPen(Qt::NoPen));
    painter.setBrush(m_background);
    // The quarter-point inset is half the width of the 0.5 border, which keeps the stroke inside
    // the widget instead of being cut at its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), m_radius, m_radius);
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

PolicyRuleRow::PolicyRuleRow(int index, const kube::PolicyRule &rule, QWidget *parent)
    : InspRuledRow(QColor(255, 255, 255, int(255 * 0.05)), parent)
{
    setRuleHeight(0.5);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 12, 0);
    row->setSpacing(0);
    auto *label = new InspText(QStringLiteral("rule ") + QString::number(index), inspFont(10.5), InspStyle::secondary,
                               this);
    label->setFixedWidth(InspStyle::labelWidth + 6);
    label->setContentsMargins(0, 1, 0, 0);
    row->addWidget(label, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(3);
    // An absent verb list is treated like an empty one: no chip widget is created, so the column
    // starts directly with the scope line.
    const QStringList verbs = rule.verbs.value_or(QStringList());
    if (!verbs.isEmpty()) {
        auto *chips = new QWidget(this);
        auto *flow = new InspFlowLayout(4, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &verb : verbs) {
            const bool dangerous = kube::policyRules::isDangerousRBACVerb(verb);
            const QColor color = dangerous ? InspStyle::error : InspStyle::tertiary;
            // An escalating verb uses the error colour for both text and background; the others
            // put tertiary text on the border colour, each background at 14 percent. The tags are
            // children of the chip widget, not of the row.
            flow->addWidget(new InspTag(verb, color, withOpacity(dangerous ? InspStyle::error : InspStyle::border, 0.14),
                                        3, false, chips));
        }
        column->addWidget(chips);
    }
    auto *scope = new InspText(kube::policyRules::groupsText(rule) + QStringLiteral("  /  ")
                                   + kube::policyRules::resourcesText(rule),
                               inspFont(10.5), InspStyle::tertiary, this);
    scope->setMaxLines(2);
    // The scope line is a direct child of the row, which is how detailLines tells it from a value
    // that has a label beside it.
    scope->setObjectName(QStringLiteral("detail"));
    column->addWidget(scope);
    // Absent and empty lists both leave the line out, so a URLs or names line has at least one
    // entry to show.
    if (rule.nonResourceURLs && !rule.nonResourceURLs->isEmpty())
        column->addWidget(new InspKVNested(QStringLiteral("URLs"), rule.nonResourceURLs->join(QStringLiteral(", ")), this));
    if (rule.resourceNames && !rule.resourceNames->isEmpty())
        column->addWidget(new InspKVNested(QStringLiteral("names"), rule.resourceNames->join(QStringLiteral(", ")), this));
    row->addLayout(column, 1);
}

QList<InspTag *> PolicyRuleRow::verbTags() const
{
    // The search goes through all descendants, which it must, as the tags sit one level down in
    // the chip widget. A rule without verbs gives an empty list.
    return findChildren<InspTag *>();
}

QStringList PolicyRuleRow::detailLines() const
{
    QStringList lines;
    for (const InspText *text : findChildren<InspText *>())
        if (text->objectName() == u"detail") {
            const auto *line = text->parentWidget();
            // For the scope line the parent is the row itself, whose first text is "rule N";
            // skipping the lookup there keeps that out of the result. A nested value comes out as
            // its label, a space and its text, such as "names web, db".
            const InspText *label = line != this ? line->findChild<InspText *>() : nullptr;
            lines << (label && label != text ? label->text() + u' ' : QString()) + text->text();
        }
    return lines;
}

namespace insp {

void appendRulesSection(QList<InspBlock> &blocks, const std::optional<QList<kube::PolicyRule>> &rules)
{
    blocks.append(InspSectionTitle{QStringLiteral("RULES")});
    if (!rules || rules->isEmpty()) {
        blocks.append(entryRow(QStringLiteral("\u2014"), QStringLiteral("no rules")));
        return;
    }
    int index = 0;
    // The capture raises the outer counter and stores the new value, so the first row reads "rule
    // 1". The rule is captured by value too, so the block doesn't depend on the caller's list
    // staying alive.
    for (const kube::PolicyRule &rule : *rules)
        blocks.append(InspWidgetBlock{[index = ++index, rule](const InspBuild &build) -> QWidget * {
            return new PolicyRuleRow(index, rule, build.parent);
        }});
}

void appendRiskRows(QList<InspBlock> &blocks, const std::optional<QList<kube::PolicyRule>> &rules, bool clusterRole)
{
    namespace rbac = kube::policyRules;
    // What the rules grant, read from the rules alone; the RULES section below shows them in full.
    const bool admin = clusterRole && rbac::grantsAllVerbsOnAllResources(rules);
    // The first two rows exclude each other: a cluster role that grants everything gets the
    // privilege row and no wildcard row. A namespaced role can't reach the first branch, so the
    // same rules give it the wildcard row with the longer text, which is allowed two lines.
    if (admin) {
        InspRowData level = colouredRow(QStringLiteral("Privilege level"),
                                        QStringLiteral("CLUSTER-ADMIN equivalent (* verb + * resource + * apiGroup)"),
                                        InspStyle::critical);
        level.valueLines = 2;
        blocks.append(level);
    } else if (rbac::hasWildcard(rules)) {
        InspRowData wildcard = colouredRow(
            QStringLiteral("Wildcard"),
            clusterRole ? QStringLiteral("yes") : QStringLiteral("yes \u2014 rule grants * verb / resource / apiGroup"),
            InspStyle::error);
        wildcard.valueLines = clusterRole ? 1 : 2;
        blocks.append(wildcard);
    }
    // The verb and sensitive-resource rows are decided independently of the branch above and can
    // follow either row or stand alone. Rules that match none of the tests add nothing.
    const QStringList dangerous = rbac::dangerousVerbs(rules);
    if (!dangerous.isEmpty()) {
        InspRowData verbs = colouredRow(QStringLiteral("Dangerous verbs"), dangerous.join(QStringLiteral(", ")),
                                        InspStyle::error);
        verbs.monospaced = true;
        blocks.append(verbs);
    }
    if (rbac::touchesSensitiveResources(rules))
        blocks.append(colouredRow(QStringLiteral("Sensitive resource"), QStringLiteral("yes"), InspStyle::warning));
}

} // namespace insp

} // namespace obre
