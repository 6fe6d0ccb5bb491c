#pragma once

#include <QLabel>

namespace obre {

// A word-wrapping label that asks for its text's width on one line: it wraps only when its
// row is narrower than that, and what follows it in the row sits right after the text.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

} // namespace obre
