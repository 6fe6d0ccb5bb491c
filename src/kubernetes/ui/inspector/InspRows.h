#pragma once

#include "kubernetes/ui/inspector/InspectorContent.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace obre {

class InspText;
class MotionValue;
class RevealArea;

// A full-width band with an upper-case title, shown as passed.
class InspSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit InspSectionHeader(const QString &title, QWidget *parent = nullptr);
    QString title() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InspText *m_title;
};

// A widget closed by a 1-point rule along its bottom edge.
class InspRuledRow : public QWidget {
    Q_OBJECT
public:
    InspRuledRow(const QColor &rule, QWidget *parent = nullptr);
    void setBackground(const QColor &color) { m_background = color; }
    // The rule's height in points (1 unless set; 0.5 for a hairline).
    void setRuleHeight(qreal points) { m_ruleHeight = points; }
    // A bar along the leading edge (warnings).
    void setLeadingBar(const QColor &color) { m_bar = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_rule;
    qreal m_ruleHeight = 1;
    QColor m_background = Qt::transparent;
    QColor m_bar = Qt::transparent;
};

// A label in the fixed label column and its value.
class InspRow : public InspRuledRow {
    Q_OBJECT
public:
    explicit InspRow(const InspRowData &row, QWidget *parent = nullptr);
    InspText *label() const { return m_label; }
    InspText *value() const { return m_value; }
    // Whether the value is a link.
    bool isLink() const { return bool(m_onTap); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    InspText *m_label;
    InspText *m_value;
    std::function<void()> m_onTap;
};

// One entry of a map (labels, annotations), indented and a little smaller.
class InspKVRow : public InspRuledRow {
    Q_OBJECT
public:
    InspKVRow(const QString &key, const QString &value, int valueLines, QWidget *parent = nullptr);
    InspText *key() const { return m_key; }
    InspText *value() const { return m_value; }

private:
    InspText *m_key;
    InspText *m_value;
};

// A label with several key and value pairs under each other.
class InspMultiValueRow : public InspRuledRow {
    Q_OBJECT
public:
    InspMultiValueRow(const QString &label, const QList<std::pair<QString, QString>> &values,
                      QWidget *parent = nullptr);
};

// A clickable title line with a count badge (or a summary) that unfolds rows under it. The
// expansion flag belongs to the caller, which is told of every toggle.
class InspExpandableRow : public QWidget {
    Q_OBJECT
public:
    InspExpandableRow(const QString &label, int count, const QString &summary, bool expanded,
                      std::function<void(QVBoxLayout *)> content, QWidget *parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    QWidget *headerButton() const { return m_header; }
    // The content while it shows or folds away; none once folded.
    QWidget *contentArea() const;
    // How far the content has come down and in, 0 … 1; none without content.
    const MotionValue *reveal() const;
    // The chevron's turn in degrees: 90 pointing down while expanded, 0 pointing right.
    const MotionValue &chevronTurn() const;
    // The badge's text, or the summary when there is no badge; empty when neither shows.
    QString badgeText() const { return m_badge; }

signals:
    void toggled(bool expanded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setExpanded(bool expanded);

    QWidget *m_header;
    QWidget *m_chevron;
    RevealArea *m_content = nullptr;
    std::function<void(QVBoxLayout *)> m_fill;
    QString m_badge;
    bool m_expanded;
    bool m_hovered = false;
};

} // namespace obre
