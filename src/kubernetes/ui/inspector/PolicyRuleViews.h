#pragma once

#include "kubernetes/models/PolicyRule.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspectorContent.h"
#include "kubernetes/ui/inspector/InspectorRows.h"

namespace obre {

class InspText;

// A short text on a rounded rectangle of its colour (a verb, a subject's kind).
class InspTag : public QWidget {
    Q_OBJECT
public:
    InspTag(const QString &text, const QColor &color, const QColor &background, double radius, bool bordered,
            QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    // Room around the text: 5 points at the sides and 1 above and below unless set.
    void setPadding(int horizontal, int vertical);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    QColor m_background;
    double m_radius;
    bool m_bordered;
    int m_horizontalPadding = 5;
    int m_verticalPadding = 1;
};

// A small label ("URLs" or "names") beside its text, inside a rule row.
class InspKVNested : public QWidget {
    Q_OBJECT
public:
    InspKVNested(const QString &label, const QString &text, QWidget *parent = nullptr);
};

// One rule of a role: "rule N", its verbs as tags (those that escalate in red), its groups
// and resources, and the URLs and object names it is limited to.
class PolicyRuleRow : public InspRuledRow {
    Q_OBJECT
public:
    PolicyRuleRow(int index, const kube::PolicyRule &rule, QWidget *parent = nullptr);
    QList<InspTag *> verbTags() const;
    // The groups-and-resources line, then the "URLs" and "names" lines when shown.
    QStringList detailLines() const;
};

namespace insp {
// "RULES" and a row per rule; "—" / "no rules" without any.
void appendRulesSection(QList<InspBlock> &blocks, const std::optional<QList<kube::PolicyRule>> &rules);
// The risk rows of a role: the hint the roles tables show, then what raises it.
void appendRiskRows(QList<InspBlock> &blocks, const std::optional<QList<kube::PolicyRule>> &rules,
                    bool clusterRole);
// A section of the bindings that grant a role: each binding's name and its first subjects.
template<class Binding>
void appendGrantingBindings(QList<InspBlock> &blocks, const QString &title, const QList<Binding> &bindings)
{
    if (bindings.isEmpty())
        return;
    blocks.append(InspSectionTitle{title});
    for (const Binding &binding : bindings) {
        const QString subjects = binding.subjectsSummary();
        blocks.append(entryRow(kube::nameOrEmpty(binding.metadata), subjects.isEmpty() ? QStringLiteral("\u2014") : subjects, 2));
    }
}
} // namespace insp

} // namespace obre
