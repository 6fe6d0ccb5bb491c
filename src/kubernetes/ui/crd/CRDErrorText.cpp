#include "kubernetes/ui/crd/CRDErrorText.h"

#include "platform/ui/TwoLineText.h"

#include <QResizeEvent>

#include <limits>

namespace obre {

using namespace Qt::StringLiterals;

CRDErrorText::CRDErrorText(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(u"CRDErrorText"_s);
    // The server's words are shown, never read as markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // The column decides the width; the lines follow it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

void CRDErrorText::setWholeText(const QString &text)
{
    m_whole = text;
    breakIntoLines();
}

void CRDErrorText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        breakIntoLines();
}

void CRDErrorText::breakIntoLines()
{
    ensurePolished();
    const QString lines =
        limitedLines(m_whole, font(), contentsRect().width(), std::numeric_limits<int>::max()).join(u'\n');
    if (lines != text())
        setText(lines);
}

} // namespace obre
