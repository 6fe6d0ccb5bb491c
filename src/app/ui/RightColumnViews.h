#pragma once

#include <functional>

class QWidget;

namespace obre {

class AppState;
class ViewRegistry;

// The right-hand dashboard column, made for the window found from its parent: the panel of
// each kind of selected tab over the window's services.
void addRightColumnViews(ViewRegistry &registry, std::function<AppState *(QWidget *)> windowModel);

} // namespace obre
