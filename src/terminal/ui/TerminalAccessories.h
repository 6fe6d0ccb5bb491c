#pragma once

#include <QObject>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace obre {

class TerminalView;

// The placeholder of the alternative terminal engine: the dark terminal background and a note
// saying how to go back to the standard emulator. It runs nothing.
class AlacTerminalView : public QWidget {
    Q_OBJECT
public:
    explicit AlacTerminalView(QWidget *parent = nullptr);
    static QString text();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Reports a middle-button click on a widget (on release) and lets every other button through,
// so a middle click closes an editor tab chip while a left click still selects it.
class MiddleClickCatcher : public QObject {
    Q_OBJECT
public:
    MiddleClickCatcher(QWidget *target, std::function<void()> onMiddleClick = {});
    // The newest action is the one called.
    void setOnMiddleClick(std::function<void()> action) { m_onMiddleClick = std::move(action); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onMiddleClick;
};

// A round button in the terminal's bottom-right corner, shown while the view looks at its
// scrollback; a click goes back to the live screen.
class TerminalScrollToBottomButton : public QToolButton {
    Q_OBJECT
public:
    explicit TerminalScrollToBottomButton(TerminalView &view);
    void updatePlacement();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TerminalView &m_view;
};

} // namespace obre
