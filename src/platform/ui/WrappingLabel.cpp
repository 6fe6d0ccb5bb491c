#include "platform/ui/WrappingLabel.h"

#include <algorithm>

namespace obre {

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
}

QSize WrappingLabel::sizeHint() const
{
    const QSize wrapped = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const int oneLine = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2;
    return {std::max(wrapped.width(), oneLine), wrapped.height()};
}

} // namespace obre
