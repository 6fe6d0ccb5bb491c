#include "sftp/ui/SFTPFindKey.h"

#include "platform/NotificationCenter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace obre {

SFTPFindKey::SFTPFindKey(QWidget *browser)
    : QObject(browser)
    , m_browser(browser)
{
}

SFTPFindKey::~SFTPFindKey()
{
    setWatching(false);
}

void SFTPFindKey::setWatching(bool watching)
{
    if (watching == m_watching || !qApp)
        return;
    m_watching = watching;
    if (watching)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool SFTPFindKey::keepsFindKey(QWidget *focus, const QKeyEvent &key)
{
    if (!focus)
        return false;
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus)
        || qobject_cast<QAbstractSpinBox *>(focus) || focus->testAttribute(Qt::WA_InputMethodEnabled))
        return true;
    // A web page (the code editor) has its own find.
    for (const QWidget *w = focus; w; w = w->parentWidget())
        if (w->inherits("QWebEngineView"))
            return true;
    // A view that claims Ctrl keys before the window's shortcuts gets them (a terminal sends
    // them on to its shell, a remote desktop to the remote machine).
    QKeyEvent claim(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), key.count());
    claim.ignore();
    QCoreApplication::sendEvent(focus, &claim);
    return claim.isAccepted();
}

bool SFTPFindKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_browser || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!key->matches(QKeySequence::Find))
        return false;
    // Only keys of the browser's own window; every filter of the application sees each press.
    auto *target = static_cast<QWidget *>(watched);
    if (target->window() != m_browser->window())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (keepsFindKey(focus ? focus : target, *key))
        return false;
    NotificationCenter::shared().post(focusFilterNotification);
    return true;
}

} // namespace obre
