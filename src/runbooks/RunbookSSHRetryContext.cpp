#include "runbooks/RunbookSSHRetryContext.h"
