#pragma once

namespace obre {

// Sign-in pages open in the user's default browser (providers refuse embedded web views).
void installSystemBrowser();

} // namespace obre
