#pragma once

#include <QToolButton>

namespace obre {

// The chrome's small icon button: a symbol that brightens under the pointer, on the hover
// fill; `active` tints it in the accent colour.
class UtilButton : public QToolButton {
    Q_OBJECT
public:
    UtilButton(const QString &symbol, const QString &tooltip, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    const QString &symbol() const { return m_symbol; }
    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_active = false;
    bool m_hovered = false;
};

} // namespace obre
