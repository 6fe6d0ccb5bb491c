#include "model/RunbookSSHRetryContext.h"
