#pragma once

class QWidget;

namespace obre {

// The files section's workspace while no file browser is open: what to pick in the sidebar.
QWidget *makeFilesPlaceholder(QWidget *parent);

} // namespace obre
