#pragma once

#include "platform/ui/Motion.h"

#include <QWidget>

class QLabel;

namespace obre {

class WindowModel;
class SwitchToggle;

// The strip above the tunnel cards: a status dot, how many forwards are on, off and failed,
// and one switch that starts every stopped or failed forward or stops every running one.
// Web-UI forwards are neither counted nor touched.
class TunnelMasterControlBar : public QWidget {
    Q_OBJECT
public:
    explicit TunnelMasterControlBar(WindowModel &appState, QWidget *parent = nullptr);

    void startAll();
    void stopAll();
    // The summary as shown ("2 on · 1 err"); tests read it.
    QString summaryText() const;
    bool switchIsOn() const;
    bool switchIsEnabled() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    double dotWidth() const;
    void placeSummary();

    WindowModel &m_appState;
    QLabel *m_summary;
    SwitchToggle *m_switch;
    int m_active = 0;
    MotionValue m_on{Motion::easeInOut(0.2)}; // the dot's green, 0 … 1, keyed to the active count
};

} // namespace obre
