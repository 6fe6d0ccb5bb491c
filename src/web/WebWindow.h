#pragma once

#include "web/ActiveWebMirror.h"

namespace obre {

// The window model's mirror of its web tabs (their states, the selected one's address and
// security) as the web views reach it. The window's model implements it beside
// `WindowModel`; a view finds it with `windowPort<WebWindow>(model)`.
class WebWindow {
public:
    virtual ActiveWebMirror &webMirror() = 0;
    virtual const ActiveWebMirror &webMirror() const = 0;

protected:
    ~WebWindow() = default;
};

} // namespace obre
