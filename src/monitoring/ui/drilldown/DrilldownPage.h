#pragma once

#include "monitoring/DashboardDrilldown.h"
#include "monitoring/ui/drilldown/DrilldownKit.h"

#include <QHash>
#include <QScrollArea>

class QVBoxLayout;

namespace obre {

// The frame every drill-down page shares: a scroll view without indicators around one
// column with no spacing. A page lays its column out again from the sections each time
// they change; what the user opened (raw output, disclosures) stays open across that.
class DrilldownPage : public QScrollArea {
public:
    explicit DrilldownPage(QWidget *parent = nullptr);

    const DrilldownSections &sections() const { return m_sections; }
    void setSections(const DrilldownSections &sections);

protected:
    // Fills the column, top to bottom.
    virtual void build() = 0;
    void rebuild();

    // A section's text; empty when it is missing.
    QString text(const QString &name) const;
    bool has(const QString &name) const { return m_sections.section(name).has_value(); }

    void add(QWidget *widget);
    void addHeader(const QString &title, const std::optional<QString> &source = std::nullopt);
    void addKV(const QString &label, const QString &value, const QString &toolTip = QString());
    void addDivider() { add(makeDivider()); }
    // Two flexible columns of cards, padded 12 around (4 below).
    void addSummaryGrid(const QList<DDSummaryCard> &cards);
    // The raw output then the closing 16-point spacer.
    void addRawAndEnd(const DDRawPairs &pairs);
    // A disclosure whose state the page keeps under `key`.
    DDDisclosure *addDisclosure(const QString &key, QWidget *label, QMargins margins);
    // Each non-empty line as a row with an empty label.
    void addLineRows(const QString &text, qsizetype limit = -1);

private:
    DrilldownSections m_sections;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_column = nullptr;
    QHash<QString, bool> m_expanded;
};

} // namespace obre
