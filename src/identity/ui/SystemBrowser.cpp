#include "identity/ui/SystemBrowser.h"

#include "identity/WebAuthBroker.h"

#include <QDesktopServices>

namespace obre {

void installSystemBrowser()
{
    ASWebAuthBroker::setSystemOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

} // namespace obre
