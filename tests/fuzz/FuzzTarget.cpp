/*
 * Holds the one list that registrations append to and whoever runs the targets reads.
 */
#include "FuzzTarget.h"

namespace obre::fuzz {

namespace {

QList<Target> &registry()
{
    // Built on first call, so a registration during static initialisation finds it ready whichever
    // file comes first.
    static QList<Target> all;
    return all;
}

} // namespace

const QList<Target> &targets()
{
    return registry();
}

bool registerTarget(const Target &target)
{
    registry().append(target);
    return true;
}

QList<QByteArray> split(const uint8_t *data, size_t size, char separator)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split(separator);
}

} // namespace obre::fuzz
