#include "kubernetes/inspectors/YAMLDocumentCache.h"

namespace obre {

YAMLDocumentCache &YAMLDocumentCache::shared()
{
    static YAMLDocumentCache cache;
    return cache;
}

} // namespace obre
