#pragma once

#include <functional>

class QWidget;

namespace obre {

class WindowModel;
class ViewRegistry;

// The host dashboard tab's view, made for the window found from its parent.
void addHostDashboardViews(ViewRegistry &registry, std::function<WindowModel *(QWidget *)> windowModel);

} // namespace obre
