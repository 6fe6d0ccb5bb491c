#pragma once

#include <functional>

class QWidget;

namespace obre {

class AppState;
class ViewRegistry;

// The issues section's sidebar panel and page, made for the window found from their parent.
void addIssueViews(ViewRegistry &registry, std::function<AppState *(QWidget *)> windowModel);

} // namespace obre
