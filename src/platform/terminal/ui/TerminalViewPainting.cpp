/*
 * Paints the terminal from m_frame, a copy of the visible rows that takeFrame() makes while the
 * parser is held, so that parsing can go on during the drawing. paintEvent() draws the rows the
 * event touches, then the cursor, and records in m_shown what is now on screen. changedRows()
 * compares that record with the frame to find rows that still need a paint. Within a row, glyphs
 * of the terminal's font are drawn in batches, and wide, combined or missing ones come as images
 * from the glyph cache.
 */
#include "platform/terminal/ui/TerminalView.h"

#include "platform/terminal/ui/TerminalGlyphCache.h"

#include <QBackingStore>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

// The view's painting: which rows changed, each line's cells and glyphs, and the cursor.
namespace obre {

// Reverse video swaps the two default colours and leaves indexed and RGB colours alone. A default
// background is m_background normally and m_foreground in reverse; a default foreground is the
// other way round.
QRgb TerminalView::resolve(TerminalColor color, bool background) const
{
    switch (color.kind()) {
    case TerminalColor::Kind::Indexed:
        return m_colors[color.index()];
    case TerminalColor::Kind::Rgb:
        return qRgb(color.red(), color.green(), color.blue());
    default:
        return (background != m_frame.reverse ? m_background : m_foreground).rgb();
    }
}

// Reads the live screen, so paintEvent() calls it between settling the parser and letting it go
// on.
void TerminalView::takeFrame()
{
    const TerminalScreen &s = m_engine->screen();
    m_frame.top = topLineId();
    m_frame.columns = m_engine->columns();
    m_frame.reverse = m_engine->isReverseVideo();
    m_frame.cursor = m_engine->cursor();
    // Held as a line id, not a row of the view, so it can be compared with m_frame.top however far
    // the view is scrolled.
    m_frame.cursorLine = s.screenTopId() + m_frame.cursor.row;
    const int rowCount = int(std::clamp<qint64>(s.lastLineId() - m_frame.top + 1, 0, m_engine->rows()));
    m_frame.lines.resize(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r)
        m_frame.lines[size_t(r)] = s.line(m_frame.top + r, m_scratchLine);
}

// Rounded to whole pixels: with cells 17.5 high, row 1 starts at y 17 and is 18 high.
QRect TerminalView::rowRect(size_t row) const
{
    return QRect(0, int(std::floor(qreal(row) * m_cellHeight)), viewport()->width(), int(std::ceil(m_cellHeight)));
}

// Packs what the cursor looks like on this row into one number, or -1 if none is drawn there. When
// the cursor moves, blinks, changes shape or the focus changes, the number changes and rowShown()
// sees it. The conditions must match those in drawCursor(), or a row with an outdated cursor would
// pass as up to date.
int TerminalView::cursorKey(size_t row) const
{
    const TerminalCursor &cursor = m_frame.cursor;
    if (!cursor.visible || m_frame.cursorLine != m_frame.top + qint64(row))
        return -1;
    const auto [shape, blink] = effectiveCursor(cursor);
    const bool focused = hasFocus();
    // Without focus the outline cursor does not blink, so the blink phase counts with focus alone.
    if (blink && focused && !m_blinkOn)
        return -1;
    // Column 5 with shape 1 and focus gives (5 * 8 + 1) * 2 + 1 = 83. Shapes must stay below 8, or
    // two different cursors could share a number.
    return (std::max(0, cursor.col) * 8 + int(shape)) * 2 + (focused ? 1 : 0);
}

// The line id is compared as well as the cells, so a row that scrolled counts as changed even if
// its text is the same. Selection and colours are not compared: whoever changes those must ask for
// the repaint. m_shown must have as many rows as the frame.
bool TerminalView::rowShown(size_t row) const
{
    const ShownRow &shown = m_shown[row];
    const TerminalLine &line = m_frame.lines[row];
    return shown.valid && shown.id == m_frame.top + qint64(row) && shown.cursor == cursorKey(row)
        && shown.columns == m_frame.columns && shown.reverse == m_frame.reverse && shown.line.cells == line.cells
        && shown.line.combining == line.combining;
}

QRegion TerminalView::changedRows() const
{
    // Without a record for each row of the frame, rows cannot be compared one by one, so
    // everything counts as changed.
    if (m_shown.size() != m_frame.lines.size())
        return viewport()->rect();
    QRegion changed;
    for (size_t r = 0; r < m_shown.size(); ++r)
        if (!rowShown(r))
            changed += rowRect(r);
    return changed;
}

void TerminalView::noteShownRows(const QRegion &painted, size_t first, size_t last)
{
    // After a change in the number of rows the old records are dropped and start afresh.
    if (m_shown.size() != m_frame.lines.size())
        m_shown.assign(m_frame.lines.size(), ShownRow{});
    for (size_t r = first; r < last; ++r) {
        if (!painted.contains(rowRect(r))) {
            // Partly painted: what it shows is known only if that is what it showed already.
            m_shown[r].valid = rowShown(r);
            continue;
        }
        ShownRow &shown = m_shown[r];
        shown.valid = true;
        shown.id = m_frame.top + qint64(r);
        shown.cursor = cursorKey(r);
        shown.columns = m_frame.columns;
        shown.reverse = m_frame.reverse;
        // Copies just the two parts of the line that rowShown() compares.
        shown.line.cells = m_frame.lines[r].cells;
        shown.line.combining = m_frame.lines[r].combining;
    }
}

// The cursor's row as of the last frame taken, or the whole viewport if that row is out of view.
// The extra pixel makes up for the rounding: with cells 17.6 high, row 3 ends at 70.4, while 52 +
// 18 stops at 70.
QRect TerminalView::cursorRowRect() const
{
    const qint64 row = m_frame.cursorLine - m_frame.top;
    if (row < 0 || row >= qint64(m_frame.lines.size()))
        return viewport()->rect();
    return QRect(0, int(std::floor(qreal(row) * m_cellHeight)), viewport()->width(), int(std::ceil(m_cellHeight)) + 1);
}

void TerminalView::paintEvent(QPaintEvent *event)
{
    QElapsedTimer paintClock;
    paintClock.start();
    // The parser goes on while the frame is painted from its own copy of the rows it shows.
    if (!m_inFrame)
        m_session->settleForFrame();
    // The order matters: the rows are copied while the parser is held, and only then may it go on.
    // From here on the screen's contents must be read from m_frame, as the engine's may be
    // changing.
    takeFrame();
    m_session->resumeParsing();
    QPainter p(viewport());
    // Only the rows the paint asks for: a blink or a keystroke repaints the cursor's row alone.
    const QRect area = event->rect();
    p.fillRect(area, m_frame.reverse ? m_foreground : m_background);
    const size_t first = size_t(std::max(0, int(std::floor(area.top() / m_cellHeight))));
    const size_t last = std::min(m_frame.lines.size(), size_t(std::max(0, int(std::ceil((area.bottom() + 1) / m_cellHeight)))));
    for (size_t r = first; r < last; ++r)
        paintLine(p, m_frame.lines[r], m_frame.top + qint64(r), qreal(r) * m_cellHeight);
    // Comes after the text, because a block cursor covers the cell and draws its character again
    // on top.
    drawCursor(p);
    // Must come before changedRows() below: without the new record the rows just painted would
    // count as changed, and each paint would ask for another.
    noteShownRows(event->region(), first, last);
    // Rows the parser changed after the frame chose what to repaint follow in the next paint.
    if (const QRegion missed = changedRows(); !missed.isEmpty())
        QMetaObject::invokeMethod(this, [this, missed] { viewport()->update(missed); }, Qt::QueuedConnection);
    m_lastPaintUs = paintClock.nsecsElapsed() / 1000;
    // A frame of streaming output repaints the whole view and the next one comes a frame later:
    // the wait for the server is left to it, so the parser and the keys do not wait meanwhile.
    if (event->region() != QRegion(viewport()->rect()))
        releaseWindowImageSoon(event->region());
}

void TerminalView::releaseWindowImageSoon(const QRegion &painted)
{
    // On X11 the window's picture is handed over in memory shared with the server, which reads
    // it after the flush; before painting those pixels again Qt waits for the server to be done
    // (a round trip). A key's echo lands on the row the frame before it flushed (the cursor's
    // row, the last echo), so that wait would fall between the key and its echo: it is taken
    // here instead, once the frame is out. Only the pixels just painted are named, as a paint
    // of the window's picture would.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // The backing store belongs to the whole window, so the region is moved from viewport to
    // window coordinates. Paints that come before the posted call runs add to the same region and
    // share that call.
    m_releasePending += painted.translated(viewport()->mapTo(window(), QPoint()));
    if (m_releasePosted)
        return;
    m_releasePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_releasePosted = false;
            // Emptied before use, so that later paints start a new region of their own.
            const QRegion region = std::exchange(m_releasePending, {});
            QWidget *top = window();
            QBackingStore *store = top->backingStore();
            // A translucent window's paint begins by clearing what it covers.
            if (!store || !viewport()->isVisible() || top->testAttribute(Qt::WA_TranslucentBackground))
                return;
            // Nothing is drawn between the two calls: beginPaint() alone brings on the wait.
            store->beginPaint(region);
            store->endPaint();
        },
        Qt::QueuedConnection);
}

// The selection colour wins over Inverse. For an inverse cell the foreground is resolved as a
// foreground, so that a default colour gives the text colour and not the background again.
QRgb TerminalView::backgroundOf(const TerminalCell &cell, bool selected) const
{
    if (selected)
        return m_selectionColor.rgb();
    return cell.attrs & TerminalAttr::Inverse ? resolve(cell.fg, false) : resolve(cell.bg, true);
}

// Selecting leaves the text colour as it is, except for faint text, which is blended with the
// selection colour it then stands on.
QRgb TerminalView::foregroundOf(const TerminalCell &cell, bool selected) const
{
    const bool inverse = cell.attrs & TerminalAttr::Inverse;
    const QRgb fg = inverse ? resolve(cell.bg, true) : resolve(cell.fg, false);
    if (!(cell.attrs & TerminalAttr::Faint))
        return fg;
    // Faint: halfway to the background the text stands on.
    const QRgb bg = selected ? m_selectionColor.rgb() : inverse ? resolve(cell.fg, false) : resolve(cell.bg, true);
    // Channels are averaged in whole numbers: 200 on 51 gives 125.
    return qRgb((qRed(fg) + qRed(bg)) / 2, (qGreen(fg) + qGreen(bg)) / 2, (qBlue(fg) + qBlue(bg)) / 2);
}

// The face number is 1 for bold plus 2 for italic, as paintLine() and drawCursor() work it out.
const QFont &TerminalView::fontOf(int face) const
{
    switch (face) {
    case 1:
        return m_boldFont;
    case 2:
        return m_italicFont;
    case 3:
        return m_boldItalicFont;
    default:
        return m_font;
    }
}

// Returns 0 if the font cannot draw the character as a single glyph; paintLine() then takes
// clusterImage() instead.
quint32 TerminalView::glyphFor(int faceIndex, char32_t ch)
{
    Face &face = m_faces[size_t(faceIndex)];
    if (ch < 0x80)
        return face.ascii[ch];
    if (const auto it = face.others.find(ch); it != face.others.end())
        return it->second;
    // Room for two, since a character outside the basic plane is two UTF-16 units. A result other
    // than exactly one glyph is treated as missing.
    quint32 glyphs[2] = {0, 0};
    if (face.raw.isValid() && face.raw.supportsCharacter(uint(ch))) {
        const QString text = QString::fromUcs4(&ch, 1);
        int count = 2;
        if (!face.raw.glyphIndexesForChars(text.constData(), int(text.size()), glyphs, &count) || count != 1)
            glyphs[0] = 0;
    }
    // Keeps output with very many different characters from growing the table without limit.
    // Cleared entries are simply looked up again.
    if (face.others.size() > 65536)
        face.others.clear();
    // A 0 is stored too, so a character the font lacks is not looked up for each cell that shows
    // it.
    face.others.emplace(ch, glyphs[0]);
    return glyphs[0];
}

// Gives the picture of one cell's character with its combining marks. The colour is part of the
// key because it is painted into the image, so the same character in two colours takes two
// entries.
const QImage &TerminalView::clusterImage(int face, const TerminalLine &line, int col, QRgb color)
{
    const TerminalCell &cell = line.cells[size_t(col)];
    TerminalGlyphCache::Key key;
    key.face = m_faces[size_t(face)].cacheId;
    key.ch = cell.ch;
    if (cell.flags & TerminalCell::HasCombining)
        key.marks = line.combiningAt(col);
    key.color = color;
    key.cells = cell.width == 2 ? 2 : 1;
    return glyphCache().glyph(key, [&] {
        const qreal dpr = viewport()->devicePixelRatioF();
        // The size is in device pixels, rounded up: two cells 8.4 wide at a ratio of 1.5 need
        // 25.2, so 26. Setting the ratio on the image afterwards lets the painter work in the
        // view's own units, which m_ascent is in.
        QImage image(QSize(int(std::ceil(key.cells * m_cellWidth * dpr)), int(std::ceil(m_cellHeight * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(fontOf(face));
        painter.setPen(QColor::fromRgb(color));
        QString text = QString::fromUcs4(&key.ch, 1);
        if (!key.marks.empty())
            text += QString::fromUcs4(key.marks.data(), qsizetype(key.marks.size()));
        painter.drawText(QPointF(0, m_ascent), text);
        return image;
    });
}

void TerminalView::paintLine(QPainter &p, const TerminalLine &line, qint64 id, qreal y)
{
    const int cols = std::min(int(line.cells.size()), m_frame.columns);
    const TerminalCell *cells = line.cells.data();
    const QRgb defaultBackground = (m_frame.reverse ? m_foreground : m_background).rgb();
    // Tested once for the row, so cells of rows outside the selection skip the closer check.
    const bool selectedRow = m_selection && m_selection->start.line <= id && id <= m_selection->end.line;
    auto isSelected = [&](int col) { return selectedRow && m_selection->contains({id, col}); };

    // Backgrounds: one rectangle per run of one colour.
    int runStart = 0;
    QRgb runColor = defaultBackground;
    // Runs one step past the last cell, so that the run still open there is drawn too. For
    // default, red, red, the change at column 1 draws nothing and starts a run, and the step at
    // column 3 fills columns 1 and 2.
    for (int col = 0; col <= cols; ++col) {
        const QRgb color = col < cols ? backgroundOf(cells[col], isSelected(col)) : defaultBackground;
        if (color == runColor && col < cols)
            continue;
        // Runs in the default colour are left out, as paintEvent() has already filled the area
        // with it.
        if (runColor != defaultBackground)
            p.fillRect(QRectF(runStart * m_cellWidth, y, (col - runStart) * m_cellWidth, m_cellHeight),
                       QColor::fromRgb(runColor));
        runStart = col;
        runColor = color;
    }

    // Text: glyphs of the terminal's own font in batches of one face and colour; everything else
    // from the glyph cache, cut to its cells.
    int batchFace = -1;
    QRgb batchColor = 0;
    QRgb penColor = 0;
    bool penSet = false;
    auto setPenColor = [&](QRgb color) {
        // penSet covers the first call, when penColor's starting value could equal the colour
        // asked for and the pen would wrongly stay unset.
        if (!penSet || color != penColor) {
            p.setPen(QColor::fromRgb(color));
            penColor = color;
            penSet = true;
        }
    };
    QGlyphRun run;
    auto flushGlyphs = [&] {
        if (m_glyphs.empty())
            return;
        setPenColor(batchColor);
        run.setRawFont(m_faces[size_t(batchFace)].raw);
        // setRawData() does not copy: the run points into the two arrays, so they are cleared only
        // after drawing.
        run.setRawData(m_glyphs.data(), m_positions.data(), int(m_glyphs.size()));
        p.drawGlyphRun(QPointF(), run);
        m_glyphs.clear();
        m_positions.clear();
    };
    bool decorated = false;
    for (int col = 0; col < cols; ++col) {
        const TerminalCell &cell = cells[col];
        // Noted before blanks are skipped, so that an underlined space still gets its line.
        decorated = decorated || (cell.attrs & (TerminalAttr::Underline | TerminalAttr::Strike));
        const bool marks = cell.flags & TerminalCell::HasCombining;
        // A cell of width 0 has no glyph of its own. A blank cell with combining marks is still
        // drawn, for the marks.
        if (cell.width == 0 || ((cell.ch == 0 || cell.ch == U' ') && !marks) || (cell.attrs & TerminalAttr::Conceal))
            continue;
        const int face = (cell.attrs & TerminalAttr::Bold ? 1 : 0) + (cell.attrs & TerminalAttr::Italic ? 2 : 0);
        const QRgb fg = foregroundOf(cell, isSelected(col));
        const quint32 glyph = marks || cell.width != 1 ? 0 : glyphFor(face, cell.ch);
        if (glyph == 0) {
            p.drawImage(QPointF(col * m_cellWidth, y), clusterImage(face, line, col, fg));
            continue;
        }
        // The starting face of -1 differs from real faces, so the first glyph sets up the batch.
        // flushGlyphs() returns early on an empty batch and does not use -1 as an index.
        if (face != batchFace || fg != batchColor) {
            flushGlyphs();
            batchFace = face;
            batchColor = fg;
        }
        m_glyphs.push_back(glyph);
        m_positions.emplace_back(col * m_cellWidth, y + m_ascent);
    }
    flushGlyphs();

    if (!decorated)
        return;
    // Cells with the same line kinds and colour are taken as one run, so that a line passes
    // through spaces unbroken. A run has at least one cell, so the loop moves on even where there
    // is nothing to draw.
    for (int col = 0; col < cols;) {
        const TerminalCell &first = cells[col];
        const int kinds = first.attrs & (TerminalAttr::Underline | TerminalAttr::Strike);
        const QRgb fg = foregroundOf(first, isSelected(col));
        int end = col + 1;
        while (end < cols && (cells[end].attrs & (TerminalAttr::Underline | TerminalAttr::Strike)) == kinds
               && foregroundOf(cells[end], isSelected(end)) == fg && !(cells[end].attrs & TerminalAttr::Conceal))
            ++end;
        if (kinds && !(first.attrs & TerminalAttr::Conceal)) {
            setPenColor(fg);
            const qreal left = col * m_cellWidth;
            const qreal right = end * m_cellWidth;
            if (kinds & TerminalAttr::Underline)
                p.drawLine(QPointF(left, y + m_ascent + 1.5), QPointF(right, y + m_ascent + 1.5));
            if (kinds & TerminalAttr::Strike)
                p.drawLine(QPointF(left, y + m_cellHeight / 2), QPointF(right, y + m_cellHeight / 2));
        }
        col = end;
    }
}

void TerminalView::drawCursor(QPainter &p)
{
    const TerminalCursor &cursor = m_frame.cursor;
    if (!cursor.visible)
        return;
    const qint64 id = m_frame.cursorLine;
    const qint64 top = m_frame.top;
    // Scrolled back into the history, the view may not contain the cursor's line.
    if (id < top || id >= top + qint64(m_frame.lines.size()))
        return;
    const auto [shape, blink] = effectiveCursor(cursor);
    if (blink && hasFocus() && !m_blinkOn)
        return;
    const TerminalLine &line = m_frame.lines[size_t(id - top)];
    // A cursor column past the end is shown on the last cell: 80 in a row of 80 cells becomes 79.
    // The row must have at least one cell.
    const int col = std::clamp(cursor.col, 0, std::min(m_frame.columns, int(line.cells.size())) - 1);
    const int width = line.cells[size_t(col)].width == 2 ? 2 : 1;
    const QRectF cell(col * m_cellWidth, (id - top) * m_cellHeight, width * m_cellWidth, m_cellHeight);
    p.save();
    if (!hasFocus()) {
        p.setPen(m_cursorColor);
        p.setBrush(Qt::NoBrush);
        // Drawn half a pixel inside, so that the thin outline stays within the cell.
        p.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
    } else if (shape == TerminalCursorShape::Block) {
        p.fillRect(cell, m_cursorColor);
        const TerminalCell &c = line.cells[size_t(col)];
        // The block has covered the character, so it is drawn again in the background colour, in
        // the same face as in paintLine(). Blank and concealed cells stay a plain block.
        if (c.ch != 0 && c.ch != U' ' && !(c.attrs & TerminalAttr::Conceal)) {
            const int face = (c.attrs & TerminalAttr::Bold ? 1 : 0) + (c.attrs & TerminalAttr::Italic ? 2 : 0);
            p.drawImage(cell.topLeft(), clusterImage(face, line, col, m_background.rgb()));
        }
    } else if (shape == TerminalCursorShape::Underline) {
        p.fillRect(QRectF(cell.left(), cell.bottom() - 2, cell.width(), 2), m_cursorColor);
    } else {
        p.fillRect(QRectF(cell.left(), cell.top(), 2, cell.height()), m_cursorColor);
    }
    p.restore();
}

// ---- keys ----


} // namespace obre
