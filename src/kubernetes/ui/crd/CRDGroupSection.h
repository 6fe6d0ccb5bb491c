#pragma once

#include "kubernetes/workspace/CustomResourceValues.h"

#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace obre {

// One API group of the browser's left column: a header (chevron, the group's icon and name, the
// number of its definitions) that folds the section, and a line per definition; choosing a line
// makes it the browser's selected definition.
class CRDGroupSection : public QWidget {
    Q_OBJECT
public:
    explicit CRDGroupSection(const CRDGroup &group, QWidget *parent = nullptr);

    const QString &groupId() const { return m_group.id; }
    bool isExpanded() const { return m_expanded; }
    // At once, as when the section is made or comes back.
    void setExpanded(bool expanded);
    // The header's click: the lines fold away or unfold over 0.12 s.
    void toggle();
    bool isFolding() const { return m_fold.state() == QAbstractAnimation::Running; }
    // Highlights the lines of definitions named as the selection (none: no line).
    void setSelectedName(const std::optional<QString> &name);
    QWidget *header() const { return m_header; }
    QList<QWidget *> lines() const { return m_lines; }

signals:
    void chosen(const kube::CustomResourceDefinition &crd);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void styleLine(int index, bool selected);
    void updateChevron();

    CRDGroup m_group;
    bool m_expanded = true;
    QWidget *m_header = nullptr;
    QLabel *m_chevron = nullptr;
    QWidget *m_body = nullptr;
    QList<QWidget *> m_lines;
    QList<QLabel *> m_titles;
    QVariantAnimation m_fold; // the lines' shown height
};

} // namespace obre
