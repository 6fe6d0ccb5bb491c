#pragma once

#include <functional>

class QWidget;

namespace obre {

class WindowModel;
class ViewRegistry;

// The monitoring section's list and workspace, made for the window found from their parent.
void addMonitoringViews(ViewRegistry &registry, std::function<WindowModel *(QWidget *)> windowModel);

} // namespace obre
