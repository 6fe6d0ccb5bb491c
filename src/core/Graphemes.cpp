/*
 * Walks grapheme boundaries from the start and cuts at the last one reached.
 */
#include "core/Graphemes.h"

#include <QTextBoundaryFinder>

namespace obre {

QString firstGraphemes(const QString &text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        // Past the end: text with fewer graphemes than `limit` returns whole.
        if (next < 0)
            break;
        end = next;
        ++count;
    }
    return text.left(end);
}

} // namespace obre
