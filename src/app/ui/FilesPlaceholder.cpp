/*
 * Builds a static page with a folder symbol, a title and a hint, stacked in the middle of a dark
 * panel; each widget is a child of that panel, so deleting the panel frees them all.
 */
#include "app/ui/FilesPlaceholder.h"

#include "platform/ui/Symbols.h"

#include <QLabel>
#include <QVBoxLayout>

namespace obre {

QWidget *makeFilesPlaceholder(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("FilesPlaceholder"));
    view->setAutoFillBackground(true);
    view->setStyleSheet(QStringLiteral("background: #191A1B;"));
    auto *layout = new QVBoxLayout(view);
    layout->setSpacing(10);
    // This stretch and the one after the hint share the spare height equally, which keeps the
    // group vertically centred.
    layout->addStretch();
    auto *symbol = new QLabel(view);
    symbol->setPixmap(Symbols::icon(QStringLiteral("folder"), QColor(0x6E6E6E)).pixmap(36, 36));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto *title = new QLabel(QStringLiteral("File Browser"), view);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 14px; font-weight: 600;"));
    layout->addWidget(title);
    auto *hint = new QLabel(QStringLiteral("Select a host for remote SFTP, or My Computer for local browsing."), view);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setFixedWidth(280);
    hint->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 12px;"));
    // Centred in the column, the label would get its one-line height: give it its wrapped one.
    hint->ensurePolished();
    // Measured for the same 280 pixels as the fixed width, and after polishing, so that the 12px
    // font of the style sheet counts and not the default one.
    hint->setFixedHeight(hint->heightForWidth(280));
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

} // namespace obre
