#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace obre {

// Watches a window for being resized, entering or leaving full screen and being shown, hidden
// or covered (as the native window reports it: one pass for each such change), and then has every view in it laid out and drawn again for its new geometry:
// each layout is invalidated, each scroll area lays its viewport and scroll bars out anew, and
// the content keeps the window's size.
class WindowResizeRecovery : public QObject {
    Q_OBJECT
public:
    explicit WindowResizeRecovery(QWidget *window);
    // How many recovery passes have run.
    int passes() const { return m_passes; }
    void recoverLayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchNativeWindow();

    QPointer<QWidget> m_window;
    int m_passes = 0;
};

} // namespace obre
