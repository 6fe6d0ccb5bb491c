/*
 * Keeps one map per kind of hook, from a resource to the callable registered for it. The add
 * methods fill the maps, and each lookup returns a pointer into its map, or null when nothing was
 * added for that resource, so the caller must test it before calling. A std::map never moves its
 * entries, so such a pointer stays valid while hooks for other resources are added.
 */
#include "kubernetes/ui/workspace/K8sWorkspaceHooks.h"

namespace obre {

void K8sWorkspaceHooks::addPage(K8sResource resource, PageFactory factory)
{
    // The last registration for a resource wins; a plain insert would keep the first.
    m_pages.insert_or_assign(resource, std::move(factory));
}

void K8sWorkspaceHooks::addInspector(K8sResource resource, InspectorFactory factory)
{
    m_inspectors.insert_or_assign(resource, std::move(factory));
}

void K8sWorkspaceHooks::addCreate(K8sResource resource, CreateAction action)
{
    m_creates.insert_or_assign(resource, std::move(action));
}

const K8sWorkspaceHooks::CreateAction *K8sWorkspaceHooks::create(K8sResource resource) const
{
    const auto found = m_creates.find(resource);
    return found == m_creates.end() ? nullptr : &found->second;
}

void K8sWorkspaceHooks::addRowMenu(K8sResource resource, RowMenuFactory factory)
{
    m_rowMenus.insert_or_assign(resource, std::move(factory));
}

const K8sWorkspaceHooks::RowMenuFactory *K8sWorkspaceHooks::rowMenu(K8sResource resource) const
{
    const auto found = m_rowMenus.find(resource);
    return found == m_rowMenus.end() ? nullptr : &found->second;
}

const K8sWorkspaceHooks::PageFactory *K8sWorkspaceHooks::page(K8sResource resource) const
{
    const auto found = m_pages.find(resource);
    return found == m_pages.end() ? nullptr : &found->second;
}

const K8sWorkspaceHooks::InspectorFactory *K8sWorkspaceHooks::inspector(K8sResource resource) const
{
    const auto found = m_inspectors.find(resource);
    return found == m_inspectors.end() ? nullptr : &found->second;
}

} // namespace obre
