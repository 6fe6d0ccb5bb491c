/*
 * Numbers font keys and mixes that number with a glyph's other key fields into one hash.
 */
#include "platform/terminal/ui/TerminalGlyphCache.h"

#include <functional>

namespace obre {

quint32 TerminalGlyphCache::faceId(const QString &fontKey)
{
    // A known key keeps its number; a new one takes the size before insertion plus one: 1, then 2.
    const auto [it, added] = m_faces.emplace(fontKey.toStdString(), quint32(m_faces.size() + 1));
    return it->second;
}

void TerminalGlyphCache::clear()
{
    // m_faces stays, so face numbers already handed out keep their meaning.
    m_glyphs.clear();
    m_hits = 0;
    m_misses = 0;
}

size_t TerminalGlyphCache::KeyHash::operator()(const Key &key) const noexcept
{
    size_t h = std::hash<quint64>()((quint64(key.face) << 32) ^ key.ch);
    h ^= std::hash<quint64>()((quint64(key.color) << 8) | key.cells) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    if (!key.marks.empty())
        h ^= std::hash<std::u32string>()(key.marks) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

} // namespace obre
