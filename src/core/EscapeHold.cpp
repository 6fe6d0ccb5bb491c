/*
 * Stores the hold as a dynamic property on the holder, found by walking up from the target through
 * its parents.
 */
#include "core/EscapeHold.h"

#include <QObject>
#include <QVariant>

namespace obre {

namespace {
constexpr const char *property = "obreHoldsEscape";
}

void EscapeHold::set(QObject *holder, bool held)
{
    // An invalid QVariant removes the dynamic property.
    holder->setProperty(property, held ? QVariant(true) : QVariant());
}

bool EscapeHold::isHeldFor(const QObject *target)
{
    for (const QObject *object = target; object; object = object->parent())
        if (object->property(property).toBool())
            return true;
    return false;
}

} // namespace obre
