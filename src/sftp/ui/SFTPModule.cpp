#include "sftp/ui/SFTPModule.h"

#include "app/BuiltInTabKinds.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "sftp/ui/SFTPBrowserTab.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    r.add(ViewKey::sftpBrowser, sftpBrowserViewFactory(windowModel));
}

void registerTabKinds(TabKindRegistry &registry)
{
    registry.add(sftpTabKind(), 20);
}

} // namespace

AppModule sftpModule()
{
    return {"sftp", &addViews, nullptr, &registerTabKinds};
}

} // namespace obre
