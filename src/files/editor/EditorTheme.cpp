#include "files/editor/EditorTheme.h"

namespace obre {

using namespace Qt::StringLiterals;

EditorTheme EditorTheme::dark()
{
    return {u"obre-dark"_s, u"OBRE Dark"_s, u"themes/obre-dark.json"_s};
}

EditorTheme EditorTheme::light()
{
    return {u"obre-light"_s, u"OBRE Light"_s, u"themes/obre-light.json"_s};
}

QList<EditorTheme> EditorTheme::all()
{
    return {dark(), light()};
}

EditorTheme EditorTheme::forWindowLightness(int lightness)
{
    return lightness < 128 ? dark() : light();
}

} // namespace obre
