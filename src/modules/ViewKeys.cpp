/*
 * Gives a view's object name by looking its key up in the `viewKeys` table.
 */
#include "modules/ViewKeys.h"

namespace obre {

QString viewName(ViewKey key)
{
    return viewKeys.toRaw(key);
}

} // namespace obre
