#pragma once

#include <QSize>
#include <QString>

class QWidget;

#include <optional>

namespace obre {

// A modal prompt with a message, an informative text and a one-line field (which keeps the
// editing shortcuts even where the window's menus bind the same keys); the text as typed when
// the user confirms, nothing when cancelled. The field is `fieldSize` big.
std::optional<QString> promptForText(QWidget *parent, const QString &message, const QString &informative,
                                     const QString &text, const QString &placeholder, const QString &confirmTitle,
                                     QSize fieldSize = QSize(250, 24));

} // namespace obre
