#pragma once

// Moved below every area; this header keeps existing includes working.
#include "core/OBRETime.h"
