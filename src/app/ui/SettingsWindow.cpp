/*
 * Builds a tab for each registered settings page and keeps one shared Settings window: a request
 * while it exists brings that window forward again.
 */
#include "app/ui/SettingsWindow.h"

#include "app/ui/MainWindow.h"
#include "platform/ui/Symbols.h"

#include <QPointer>
#include <QShortcut>

namespace obre {

SettingsWindow::SettingsWindow(const SettingsPages &pages, QWidget *parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("obre-settings"));
    setWindowTitle(QStringLiteral("Settings"));
    for (const SettingsPage &page : pages.all())
        addTab(page.make(this), Symbols::icon(page.icon), page.title);
    resize(640, 460);
    // Like every other window: Ctrl+W closes it (the desktop may give it no close button).
    auto *close = new QShortcut(QKeySequence::Close, this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void openSettingsWindow(const SettingsPages &pages)
{
    // Turns null by itself once closing has deleted the window, so the next call builds a new one.
    // While the window exists, the pages passed in are not used.
    static QPointer<SettingsWindow> window;
    if (!window) {
        window = new SettingsWindow(pages);
        window->setAttribute(Qt::WA_DeleteOnClose);
        placeOverMainWindow(*window);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace obre

#include "moc_SettingsWindow.cpp"
