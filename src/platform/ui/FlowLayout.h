#pragma once

#include <QLayout>
#include <QList>

#include <optional>

namespace obre {

// Sets its widgets side by side in rows, left to right, at their own size hints, starting a new
// row when the next one would pass the right edge; the first of a row never wraps. The same
// spacing lies between two widgets of a row and between rows.
class FlowLayout : public QLayout {
public:
    static constexpr int widthWithoutProposal = 240;

    explicit FlowLayout(int spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    // The size the items need: the whole available width (240 without a proposal) by the rows' height.
    static QSize measure(const QList<QSize> &items, std::optional<int> width, int spacing);
    // Where each item goes within `bounds`.
    static QList<QRect> place(const QList<QSize> &items, const QRect &bounds, int spacing);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

protected:
    // The items' size hints, in order.
    QList<QSize> hints() const;
    int itemSpacing() const { return m_spacing; }

private:

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace obre
