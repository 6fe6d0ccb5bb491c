#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace obre {

// Runs an action when Escape is pressed in the window of the watched view, while that view is
// on screen. The key press goes no further (a focused text field does not see it); key
// presses in other windows and other keys pass untouched.
class InspectorEscapeMonitor : public QObject {
    Q_OBJECT
public:
    InspectorEscapeMonitor(QWidget *watched, std::function<void()> onEscape);
    ~InspectorEscapeMonitor() override;

    void setOnEscape(std::function<void()> onEscape) { m_onEscape = std::move(onEscape); }
    bool isMonitoring() const { return m_monitoring; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void install();
    void remove();

    QPointer<QWidget> m_watched;
    std::function<void()> m_onEscape;
    bool m_monitoring = false;
};

} // namespace obre
