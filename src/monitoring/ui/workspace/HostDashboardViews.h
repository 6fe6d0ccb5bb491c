#pragma once

#include <functional>

class QWidget;

namespace obre {

class AppState;
class ViewRegistry;

// The host dashboard tab's view, made for the window found from its parent.
void addHostDashboardViews(ViewRegistry &registry, std::function<AppState *(QWidget *)> windowModel);

} // namespace obre
