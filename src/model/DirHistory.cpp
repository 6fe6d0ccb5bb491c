/*
 * Cuts off the forward entries on a new visit: pushing d onto [a, b, c] at index 0 gives [a, d].
 */
#include "model/DirHistory.h"

namespace obre {

void DirHistory::push(const QString &path)
{
    if (index >= 0 && index < stack.size() && stack.at(index) == path)
        return;
    if (index < stack.size() - 1)
        stack.resize(std::max<qsizetype>(index + 1, 0));
    stack.append(path);
    index = stack.size() - 1;
}

} // namespace obre
