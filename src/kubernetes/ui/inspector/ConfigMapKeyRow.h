#pragma once

#include "kubernetes/ui/inspector/InspRows.h"

#include <functional>

namespace obre {

class InspStatusChip;
class InspText;

// One key of a ConfigMap: a selection bar, the key name, its kind badge and the value's size.
// A click anywhere on the row selects the key.
class ConfigMapKeyRow : public InspRuledRow {
    Q_OBJECT
public:
    ConfigMapKeyRow(const QString &keyName, const QString &value, bool isBinary, bool isSelected,
                    std::function<void()> onSelect, QWidget *parent = nullptr);

    const QString &keyName() const { return m_keyName; }
    bool isSelected() const { return m_selected; }
    InspText *name() const { return m_name; }
    InspStatusChip *badge() const { return m_badge; }
    InspText *size() const { return m_size; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateBackground();

    QString m_keyName;
    bool m_selected;
    bool m_hovered = false;
    std::function<void()> m_onSelect;
    InspText *m_name;
    InspStatusChip *m_badge;
    InspText *m_size;
};

} // namespace obre
