#pragma once

#include <QLoggingCategory>

namespace obre {

// The identity side writes to the system log (journal through Qt's message handler), never
// to the in-app console. No line carries a token, key, code, verifier or request body.
Q_DECLARE_LOGGING_CATEGORY(lcIdentity)
// The identity state made for tests and previews writes here, apart from the program's.
Q_DECLARE_LOGGING_CATEGORY(lcIdentityTest)
Q_DECLARE_LOGGING_CATEGORY(lcSupabaseAuth)

} // namespace obre
