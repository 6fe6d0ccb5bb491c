#include "model/TunnelStates.h"

#include "moc_TunnelStates.cpp"
