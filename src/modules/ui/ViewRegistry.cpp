#include "modules/ui/ViewRegistry.h"

#include "modules/TabKinds.h"
#include "modules/ui/NeighbourPlaceholder.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// What a view not built yet says in its place.
QString notAvailableSentence(ViewKey key)
{
    switch (key) {
    case ViewKey::webWorkspace:
        return u"Web tabs are not available yet."_s;
    case ViewKey::hostDashboardWorkspace:
        return u"Host dashboards are not available yet."_s;
    case ViewKey::kubernetesYAMLTab:
        return u"YAML tabs are not available yet."_s;
    case ViewKey::sftpBrowser:
        return u"The remote file browser is not available yet."_s;
    case ViewKey::localFileBrowser:
        return u"The local file browser is not available yet."_s;
    case ViewKey::runbookTitleBarTabStrip:
        return u"Runbook tabs are not available yet."_s;
    case ViewKey::tunnelsSidebarPanel:
        return u"Tunnels are not available yet."_s;
    case ViewKey::tunnelWizard:
        return u"Creating tunnels is not available yet."_s;
    case ViewKey::tunnelDetails:
        return u"Tunnel details are not available yet."_s;
    case ViewKey::tunnelLiveDashboard:
        return u"The tunnel dashboard is not available yet."_s;
    case ViewKey::automationOperationCatalog:
    case ViewKey::automationWorkspace:
        return u"Legacy runbooks are not available yet."_s;
    case ViewKey::runbooksV2Root:
        return u"Runbooks are not available yet."_s;
    case ViewKey::runbooksV2Sidebar:
        return u"The runbooks list is not available yet."_s;
    case ViewKey::issuesSidebarPanel:
    case ViewKey::issuesMain:
        return u"Issues are not available yet."_s;
    case ViewKey::kubernetesSidebarPanel:
        return u"The cluster list is not available yet."_s;
    case ViewKey::rightDashboardContainer:
        return u"The dashboard is not available yet."_s;
    case ViewKey::kubernetesImportSheet:
        return u"Importing clusters is not available yet."_s;
    case ViewKey::sshImportWizard:
        return u"Importing sessions from CSV is not available yet."_s;
    case ViewKey::sshScreenshotImportWizard:
        return u"Importing sessions from screenshots is not available yet."_s;
    // Keys without a sentence of their own share this one, so a new key needs no case here to get
    // a working placeholder.
    default:
        return u"This view is not available yet."_s;
    }
}

} // namespace

ViewRegistry::Factory ViewRegistry::placeholder(ViewKey key)
{
    // The lambda holds only the key, by value, so the factory does not depend on the registry that
    // stores it. The texts are looked up when the widget is made. Without a tab the detail is
    // empty and the label shows the sentence alone.
    return [key](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        return new NeighbourPlaceholder(viewName(key), notAvailableSentence(key),
                                        tab ? tab->session.name : QString(), parent);
    };
}

bool ViewRegistry::addPlaceholder(ViewKey key)
{
    // The mark is set only after `add` succeeds. Setting it first would make `hasContent` report
    // false for a key that already has a real view.
    if (!add(key, placeholder(key)))
        return false;
    m_placeholders[std::size_t(key)] = true;
    return true;
}

bool ViewRegistry::add(ViewKey key, Factory factory)
{
    // An empty factory is refused too, since `contains` judges a key by whether its slot holds a
    // callable.
    if (contains(key) || !factory)
        return false;
    // The cast is a valid index because the keys count up from zero and the table has one entry
    // for each: `terminalTab` is slot 0, `sftpBrowser` slot 2.
    m_factories[std::size_t(key)] = std::move(factory);
    return true;
}

QWidget *ViewRegistry::make(ViewKey key, const WorkspaceTab *tab, QWidget *parent) const
{
    const Factory &factory = m_factories[std::size_t(key)];
    return factory ? factory(tab, parent) : nullptr;
}

QWidget *ViewRegistry::makeTabView(const WorkspaceTab &tab, QWidget *parent) const
{
    // The tab's address is passed on for the call only; a factory that wants the tab later must
    // copy what it needs.
    return make(TabKindRegistry::builtIn().of(tab.kind()).view, &tab, parent);
}

} // namespace obre
