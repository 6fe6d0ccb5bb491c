#pragma once

#include <QMimeData>
#include <QTextCharFormat>
#include <QTextCursor>

namespace obre {

// A run's line markers ("»", "!") are drawn before the text but are not part of it: text in a
// character format with this property set stays out of what is copied.
inline constexpr int lineMarkerProperty = QTextFormat::UserProperty + 1;

// The selected text without its markers, one line a block.
QString textWithoutMarkers(const QTextCursor &selection);

// A text view whose copy (and drag) leaves the markers out.
template<class View>
class MarkerFreeCopy : public View {
public:
    using View::View;

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        auto *data = new QMimeData;
        data->setText(textWithoutMarkers(this->textCursor()));
        return data;
    }
};

} // namespace obre
