/*
 * Builds the single store on first use; all callers share it.
 */
#include "files/MonacoHostStore.h"

namespace obre {

MonacoHostStore &MonacoHostStore::shared()
{
    static MonacoHostStore store;
    return store;
}

} // namespace obre
