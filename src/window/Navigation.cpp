/*
 * Construction only binds the shared batch, which must outlive this object.
 */
#include "window/Navigation.h"

namespace obre {

Navigation::Navigation(SignalBatch &batch, QObject *parent)
    : QObject(parent)
    , m_batch(batch)
{
}

} // namespace obre

#include "moc_Navigation.cpp"
