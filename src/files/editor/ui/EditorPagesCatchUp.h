#pragma once

#include <functional>

namespace obre {

// Before the program closes: an editor page tells of an edit a moment after it is made, so every
// open editor first hands over what its page holds and has not told of yet. `then` runs once,
// from the event loop, when every page has answered or `deadlineMs` has passed. Returns false,
// without running `then`, when no editor is open.
bool catchUpEditorPages(std::function<void()> then, int deadlineMs = 1000);

} // namespace obre
