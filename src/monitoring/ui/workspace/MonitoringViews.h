#pragma once

#include <functional>

class QWidget;

namespace obre {

class AppState;
class ViewRegistry;

// The monitoring section's list and workspace, made for the window found from their parent.
void addMonitoringViews(ViewRegistry &registry, std::function<AppState *(QWidget *)> windowModel);

} // namespace obre
