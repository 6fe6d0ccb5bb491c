#pragma once

#include <QPointer>
#include <QWidget>

namespace obre {

// A main view with a side panel at its trailing edge. The panel stands beside the view while
// the view keeps `mainMinimum` of the row; in a narrower row it lies over the view's trailing
// edge and the view keeps the whole row beneath it. A hidden panel takes no room.
class SidePanelRow : public QWidget {
    Q_OBJECT
public:
    SidePanelRow(QWidget *main, QWidget *panel, int mainMinimum, QWidget *parent = nullptr);

    bool panelOverlays() const { return m_overlays; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_main;
    QPointer<QWidget> m_panel;
    int m_mainMinimum;
    bool m_overlays = false;
};

} // namespace obre
