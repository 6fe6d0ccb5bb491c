#include "model/ProdAccessState.h"

namespace obre {

ProdAccessState &ProdAccessState::shared()
{
    static ProdAccessState *const state = new ProdAccessState;
    return *state;
}

} // namespace obre

#include "moc_ProdAccessState.cpp"
