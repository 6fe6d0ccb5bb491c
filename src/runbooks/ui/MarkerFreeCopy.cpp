#include "runbooks/ui/MarkerFreeCopy.h"

#include <QTextBlock>
#include <QTextDocument>

namespace obre {

QString textWithoutMarkers(const QTextCursor &selection)
{
    const QTextDocument *document = selection.document();
    if (!document || !selection.hasSelection())
        return {};
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QString text;
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.position() > start)
            text += u'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().boolProperty(lineMarkerProperty))
                continue;
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                text += fragment.text().mid(from - fragment.position(), to - from);
        }
    }
    return text;
}

} // namespace obre
