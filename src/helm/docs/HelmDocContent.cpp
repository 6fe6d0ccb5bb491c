/*
 * Turns the outcome of a README request into a display phase, keeping the content only when
 * loaded.
 */
#include "helm/docs/HelmDocContent.h"

namespace obre {

HelmDocLoadState HelmDocLoadState::from(const std::optional<HelmDocContent> &document)
{
    if (!document)
        return {Phase::failed, std::nullopt};
    if (document->sections.isEmpty())
        return {Phase::empty, std::nullopt};
    return {Phase::loaded, document};
}

} // namespace obre
