#include "model/ProdAccessState.h"

namespace obre {

void ProdAccessState::grant()
{
    const bool opened = !m_isProdUnlocked;
    const bool hadEnd = m_prodUnlockedUntil.has_value();
    m_isProdUnlocked = true;
    m_prodUnlockedUntil.reset();
    ++m_authGeneration;
    if (opened)
        emit isProdUnlockedChanged();
    if (hadEnd)
        emit prodUnlockedUntilChanged();
    emit authGenerationChanged();
}

} // namespace obre

#include "moc_ProdAccessState.cpp"
