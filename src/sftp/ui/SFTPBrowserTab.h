#pragma once

#include "modules/ui/ViewRegistry.h"

class QObject;

namespace obre {

class WindowModel;

// The pane of an SFTP tab: the remote browser of the tab's session, over the transport of the
// terminal it is attached to (else straight to the host), starting in the folder the window
// remembers for it.
ViewRegistry::Factory sftpBrowserViewFactory(std::function<WindowModel *(QObject *)> windowModel);

} // namespace obre
