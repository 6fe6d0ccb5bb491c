#pragma once

#include <QAbstractButton>
#include <QColor>

class QLabel;

namespace obre {

// One row of the runbooks sidebar: symbol, one-line title, an optional trailing widget; amber
// when it stands for the selection, lit while hovered.
class SidebarRowButton : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRowButton(const QString &iconSystemName, const QColor &iconTint, const QString &title,
                     QWidget *trailing = nullptr, QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    bool isHovered() const { return m_hovered; }
    QString title() const { return m_rowTitle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateTitle();

    QString m_rowTitle;
    QLabel *m_title = nullptr;
    bool m_active = false;
    bool m_hovered = false;
};

} // namespace obre
