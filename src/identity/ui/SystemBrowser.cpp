/*
 * Hands openExternally to WebAuthBroker as the function that opens pages.
 */
#include "identity/ui/SystemBrowser.h"

#include "identity/WebAuthBroker.h"
#include "platform/ExternalOpener.h"

namespace obre {

void installSystemBrowser()
{
    WebAuthBroker::setSystemOpener(&openExternally);
}

} // namespace obre
