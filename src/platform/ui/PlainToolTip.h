#pragma once

class QString;

namespace obre {

// A tooltip text that Qt shows exactly as written. Qt renders a tooltip that merely looks like
// markup ("<b>", "&amp;") as rich text; such a text is escaped and kept on its lines instead.
QString plainToolTip(const QString &text);

} // namespace obre
