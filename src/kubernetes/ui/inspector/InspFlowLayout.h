#pragma once

#include <QLayout>
#include <QList>

namespace obre {

// Places its items left to right at their preferred sizes and wraps onto a new line when
// the width runs out; `spacing` apart on a line and between lines. An item wider than the
// whole width stands alone on its line.
class InspFlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit InspFlowLayout(int spacing, QWidget *parent = nullptr);
    ~InspFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in `rect` (placing them when `place`); returns the height used.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};

} // namespace obre
