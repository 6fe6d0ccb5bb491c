#pragma once

#include <QColor>
#include <QPushButton>

namespace obre {

// A plain push button whose symbol and title sit `spacing` pixels apart (Qt's own label keeps
// them 4 apart), centred in what the button's style sheet leaves inside its border and
// padding. The icon and text stay the button's own, so it sizes, reads and is found like any
// push button; the title is drawn in `labelColor`, the icon in its own tint (its disabled form
// while disabled).
class SymbolTextButton : public QPushButton {
public:
    SymbolTextButton(const QString &text, int spacing, QWidget *parent = nullptr);

    int spacing() const { return m_spacing; }
    void setLabelColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int extraWidth() const;

    int m_spacing;
    QColor m_labelColor;
};

} // namespace obre
