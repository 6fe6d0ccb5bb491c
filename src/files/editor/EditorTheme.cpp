/*
 * Supplies the built-in dark theme and a list holding just that one.
 */
#include "files/editor/EditorTheme.h"

namespace obre {

using namespace Qt::StringLiterals;

EditorTheme EditorTheme::dark()
{
    return {u"obre-dark"_s, u"OBRE Dark"_s, u"themes/obre-dark.json"_s};
}

QList<EditorTheme> EditorTheme::all()
{
    return {dark()};
}

} // namespace obre
