/*
 * Scans first and returns the text itself when nothing has to go; otherwise copies the characters
 * that may stay, one by one, into a new string.
 */
#include "platform/terminal/TerminalPasteText.h"

#include <algorithm>

namespace obre {

QString pasteSafeText(const QString &text)
{
    const auto unsafe = [](QChar ch) {
        const char16_t c = ch.unicode();
        return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || (c >= 0x7f && c <= 0x9f);
    };
    if (std::none_of(text.begin(), text.end(), unsafe))
        return text;
    QString safe;
    safe.reserve(text.size());
    for (QChar ch : text)
        if (!unsafe(ch))
            safe.append(ch);
    return safe;
}

} // namespace obre
