#include "model/ProdAccessState.h"

#include "moc_ProdAccessState.cpp"
