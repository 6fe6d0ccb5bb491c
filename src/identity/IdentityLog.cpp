#include "identity/IdentityLog.h"

namespace obre {

Q_LOGGING_CATEGORY(lcIdentity, "com.obre.app.identity")
Q_LOGGING_CATEGORY(lcIdentityTest, "com.obre.app.identity.test")
Q_LOGGING_CATEGORY(lcSupabaseAuth, "com.obre.app.supabase-auth")

} // namespace obre
