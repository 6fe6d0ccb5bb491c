#pragma once

#include <QWidget>

class QVariantAnimation;

namespace obre {

class AppLogger;
class ConsoleView;

// The strip at the bottom of the workspace that holds the console: it slides in and out
// from the bottom edge and its top edge is a handle that resizes it between 80 and 700.
class ConsolePanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumConsoleHeight = 80;
    static constexpr int maximumConsoleHeight = 700;

    explicit ConsolePanelView(AppLogger &logger, QWidget *parent = nullptr);

    int consoleHeight() const { return m_consoleHeight; }
    void setConsoleHeight(int height);
    ConsoleView *console() const { return m_console; }
    QWidget *resizeHandle() const { return m_handle; }

    // Hiding slides the panel out first; showing slides it in.
    void setVisible(bool visible) override;

private:
    void slide(int from, int to, bool hideAtEnd);

    AppLogger &m_logger;
    ConsoleView *m_console;
    QWidget *m_handle;
    QVariantAnimation *m_slide;
    int m_consoleHeight = 180;
    bool m_hiding = false;
};

} // namespace obre
