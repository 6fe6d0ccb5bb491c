#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QWidget;

namespace obre {

// Ctrl+F anywhere in a window showing a remote file browser, except in text being edited or
// in a view that takes its keys itself (a terminal, a remote desktop): the key does not reach
// that place, and the browser on screen puts the keyboard into its filter. Watches the
// application's key presses while started; one per browser, started while it is on screen.
class SFTPFindKey : public QObject {
public:
    static inline const QString focusFilterNotification = QStringLiteral("OBRE.focusSFTPFilter");

    explicit SFTPFindKey(QWidget *browser);
    ~SFTPFindKey() override;

    void setWatching(bool watching);
    bool isWatching() const { return m_watching; }

    // Text being edited keeps its own Ctrl+F: a field, a text view, a spin box, and any view
    // that takes typed text or claims the key before the window's shortcuts.
    static bool keepsFindKey(QWidget *focus, const QKeyEvent &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_browser;
    bool m_watching = false;
};

} // namespace obre
