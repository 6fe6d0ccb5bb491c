#pragma once

#include <QImage>
#include <QRgb>

#include <string>
#include <unordered_map>

namespace obre {

// Rasterised glyphs of the characters a terminal cannot draw straight from its own font (other
// scripts, colour emoji, combining marks), each cut to the cells it occupies. Shared by the
// terminal views of a window, so a character is drawn once per face and colour, not on every
// paint.
class TerminalGlyphCache {
public:
    struct Key {
        quint32 face = 0; // font, size, style and cell size; see faceId()
        char32_t ch = 0;
        std::u32string marks; // combining marks drawn with the character
        QRgb color = 0;
        quint8 cells = 1;
        bool operator==(const Key &) const = default;
    };

    // A small number for a font, its size and style and the cell size, the same for equal inputs.
    quint32 faceId(const QString &fontKey);

    // The glyph for the key: from the cache, or drawn by `render` (which returns the image) and kept.
    template<typename Render>
    const QImage &glyph(const Key &key, Render &&render)
    {
        if (const auto it = m_glyphs.find(key); it != m_glyphs.end()) {
            ++m_hits;
            return it->second;
        }
        ++m_misses;
        if (m_glyphs.size() >= maximumGlyphs)
            m_glyphs.clear(); // rarely reached; starting over is cheaper than tracking use
        return m_glyphs.emplace(key, render()).first->second;
    }

    quint64 hits() const { return m_hits; }
    quint64 misses() const { return m_misses; }
    void clear();

    static constexpr size_t maximumGlyphs = 8192;

private:
    struct KeyHash {
        size_t operator()(const Key &key) const noexcept;
    };
    std::unordered_map<Key, QImage, KeyHash> m_glyphs;
    std::unordered_map<std::string, quint32> m_faces;
    quint64 m_hits = 0;
    quint64 m_misses = 0;
};

} // namespace obre
