#include "platform/terminal/ui/TerminalView.h"

#include "platform/terminal/ui/TerminalGlyphCache.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

constexpr int kFrameMs = 16;
// While output streams in, frames come at most this often, and painting takes at most an
// eighth of the time: the parser gets the rest, as a terminal's jump scroll does.
constexpr int kStreamingFrameMs = 40;
constexpr int kBlinkMs = 530;
// Output within this long of a keystroke is its answer (an echo, a redrawn line, a prompt).
constexpr int kEchoWindowMs = 250;

const QRgb kDefaultAnsi[16] = {
    0x000000, 0xcd3131, 0x0dbc79, 0xe5e510, 0x2472c8, 0xbc3fbc, 0x11a8cd, 0xe5e5e5,
    0x666666, 0xf14c4c, 0x23d18b, 0xf5f543, 0x3b8eea, 0xd670d6, 0x29b8db, 0xffffff,
};

std::optional<TerminalKey> terminalKeyFor(int key)
{
    switch (key) {
    case Qt::Key_Return:
        return TerminalKey::Enter;
    case Qt::Key_Enter:
        return TerminalKey::KeypadEnter;
    case Qt::Key_Tab:
        return TerminalKey::Tab;
    case Qt::Key_Backtab:
        return TerminalKey::Tab;
    case Qt::Key_Backspace:
        return TerminalKey::Backspace;
    case Qt::Key_Escape:
        return TerminalKey::Escape;
    case Qt::Key_Up:
        return TerminalKey::Up;
    case Qt::Key_Down:
        return TerminalKey::Down;
    case Qt::Key_Left:
        return TerminalKey::Left;
    case Qt::Key_Right:
        return TerminalKey::Right;
    case Qt::Key_Insert:
        return TerminalKey::Insert;
    case Qt::Key_Delete:
        return TerminalKey::Delete;
    case Qt::Key_Home:
        return TerminalKey::Home;
    case Qt::Key_End:
        return TerminalKey::End;
    case Qt::Key_PageUp:
        return TerminalKey::PageUp;
    case Qt::Key_PageDown:
        return TerminalKey::PageDown;
    default:
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
            return TerminalKey(int(TerminalKey::F1) + (key - Qt::Key_F1));
        return std::nullopt;
    }
}

} // namespace

TerminalView::TerminalView(QWidget *parent)
    : TerminalView(nullptr, parent)
{
}

TerminalView::TerminalView(PtySession *ownSession, QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);

    for (int i = 0; i < 16; ++i)
        m_colors[size_t(i)] = kDefaultAnsi[i];
    static const int steps[6] = {0, 95, 135, 175, 215, 255};
    for (int i = 16; i < 232; ++i) {
        const int n = i - 16;
        m_colors[size_t(i)] = qRgb(steps[n / 36], steps[(n / 6) % 6], steps[n % 6]);
    }
    for (int i = 232; i < 256; ++i) {
        const int level = 8 + 10 * (i - 232);
        m_colors[size_t(i)] = qRgb(level, level, level);
    }

    adoptOwnSession(ownSession ? ownSession : new PtySession);

    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        m_repaintPending = false;
        m_session->outputShown();
        // Count the frame from its request: chunks arriving before the paint wait for the next one.
        m_sinceLastFrame.restart();
        if (!std::exchange(m_onlyChangedRows, false)) {
            inFrame([this] { syncScrollBar(); });
            viewport()->update();
            return;
        }
        // An echo or a prompt changes a row or two: only those go to the window system, which
        // then has the least to copy, and a paint never waits for it to finish reading rows the
        // last one sent.
        const QRegion changed = inFrame([this] {
            syncScrollBar();
            takeFrame();
            return changedRows();
        });
        if (!changed.isEmpty())
            viewport()->update(changed);
    });
    m_sinceLastFrame.start();

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncingScrollBar)
            return;
        settle();
        const TerminalScreen &s = m_engine->screen();
        if (value >= verticalScrollBar()->maximum())
            m_scrolledTop.reset();
        else
            m_scrolledTop = s.firstLineId() + value;
        viewport()->update();
    });

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setTerminalFont(font);
}

TerminalView::~TerminalView()
{
    m_session->disconnect(this);
    dropSession();
}

void TerminalView::dropSession()
{
    // The view's own session leaves the view's children while it is destroyed, an event the
    // view hears: by then the view must no longer point at it.
    PtySession *session = std::exchange(m_session, nullptr);
    if (m_ownsSession)
        delete session;
}

void TerminalView::adoptOwnSession(PtySession *session)
{
    session->setParent(this);
    m_session = session;
    m_ownsSession = true;
    connectSession();
}

void TerminalView::attachSession(PtySession *session)
{
    if (!session || session == m_session)
        return;
    settle();
    m_session->disconnect(this);
    dropSession();
    m_session = session;
    m_ownsSession = false;
    connectSession();
    takeSessionState();
}

void TerminalView::connectSession()
{
    m_engine = &m_session->settledEngine();
    PtySession *session = m_session;
    connect(session, &PtySession::outputArrived, this, &TerminalView::scheduleRepaint);
    connect(session, &PtySession::titleChanged, this, &TerminalView::titleChanged);
    connect(session, &PtySession::currentDirectoryReported, this, &TerminalView::currentDirectoryReported);
    connect(session, &PtySession::bell, this, &TerminalView::bell);
    connect(session, &PtySession::dataSent, this, &TerminalView::dataToChild);
    connect(session, &PtySession::processFinished, this, &TerminalView::processFinished);
    connect(session, &PtySession::cursorStyleChanged, this, &TerminalView::restartBlink);
    connect(session, &PtySession::mouseModeChanged, this,
            [this](TerminalMouseMode mode) { viewport()->setMouseTracking(mode == TerminalMouseMode::Move); });
    connect(session, &PtySession::alternateScreenChanged, this, [this] { m_scrolledTop.reset(); });
    if (!m_ownsSession) {
        // A session ended under the view leaves it showing a blank one of its own.
        connect(session, &QObject::destroyed, this, [this] {
            m_session = nullptr;
            adoptOwnSession(makeSession());
            takeSessionState();
        });
    }
}

void TerminalView::takeSessionState()
{
    settle();
    viewport()->setMouseTracking(m_engine->mouseMode() == TerminalMouseMode::Move);
    setSelection(std::nullopt);
    m_scrolledTop.reset();
    // A view not laid out yet leaves the session its grid until it has a size of its own.
    if (testAttribute(Qt::WA_Resized))
        updateGrid();
    restartBlink();
    scheduleRepaint();
    sessionChanged();
}

// ---- data in and out ----

std::expected<void, PtyError> TerminalView::startProcess(const QString &program, const QStringList &arguments,
                                                         const QProcessEnvironment &environment,
                                                         const QString &workingDirectory)
{
    return m_session->start(program, arguments, environment, workingDirectory);
}

void TerminalView::feedText(const QString &text)
{
    feed(QByteArrayView(text.toUtf8()));
}

void TerminalView::sendText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    send(QByteArrayView(bytes));
}

// ---- appearance ----

void TerminalView::setTerminalFont(const QFont &font)
{
    settle();
    m_font = font;
    m_font.setStyleHint(QFont::Monospace);
    m_font.setFixedPitch(true);
    m_font.setKerning(false);
    m_boldFont = m_font;
    m_boldFont.setBold(true);
    m_italicFont = m_font;
    m_italicFont.setItalic(true);
    m_boldItalicFont = m_boldFont;
    m_boldItalicFont.setItalic(true);
    updateMetrics();
    const QFont *fonts[4] = {&m_font, &m_boldFont, &m_italicFont, &m_boldItalicFont};
    for (int i = 0; i < 4; ++i) {
        Face &face = m_faces[size_t(i)];
        face.raw = QRawFont::fromFont(*fonts[i]);
        face.ascii.fill(0);
        face.others.clear();
        for (char16_t c = 0x21; c < 0x7f; ++c) {
            const QChar ch(c);
            quint32 glyph = 0;
            int count = 1;
            if (face.raw.isValid() && face.raw.supportsCharacter(ch)
                && face.raw.glyphIndexesForChars(&ch, 1, &glyph, &count))
                face.ascii[c] = glyph;
        }
    }
    updateFaceIds();
    updateGrid();
    updateGeometry();
    viewport()->update();
}

void TerminalView::setGlyphCache(std::shared_ptr<TerminalGlyphCache> cache)
{
    m_glyphCache = std::move(cache);
    updateFaceIds();
    viewport()->update();
}

TerminalGlyphCache &TerminalView::glyphCache()
{
    if (!m_glyphCache)
        m_glyphCache = std::make_shared<TerminalGlyphCache>();
    return *m_glyphCache;
}

void TerminalView::updateFaceIds()
{
    const QFont *fonts[4] = {&m_font, &m_boldFont, &m_italicFont, &m_boldItalicFont};
    for (int i = 0; i < 4; ++i)
        m_faces[size_t(i)].cacheId =
            glyphCache().faceId(QStringLiteral("%1|%2|%3|%4")
                                    .arg(fonts[i]->key(), QString::number(m_cellWidth), QString::number(m_cellHeight),
                                         QString::number(m_ascent)));
}

void TerminalView::updateMetrics()
{
    const QFontMetricsF fm(m_font);
    m_cellWidth = std::max<qreal>(1, fm.horizontalAdvance(QLatin1Char('M')));
    m_cellHeight = std::max<qreal>(1, std::ceil(fm.height()));
    m_ascent = fm.ascent();
}

void TerminalView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    viewport()->update();
}

void TerminalView::setForegroundColor(const QColor &color)
{
    m_foreground = color;
    viewport()->update();
}

void TerminalView::setCursorColor(const QColor &color)
{
    m_cursorColor = color;
    viewport()->update();
}

void TerminalView::setSelectionColor(const QColor &color)
{
    m_selectionColor = color;
    viewport()->update();
}

void TerminalView::installPalette(const QList<QColor> &colors)
{
    for (int i = 0; i < std::min<int>(16, int(colors.size())); ++i)
        m_colors[size_t(i)] = colors[i].rgb();
    viewport()->update();
}

QColor TerminalView::paletteColor(int index) const
{
    return QColor::fromRgb(m_colors[size_t(std::clamp(index, 0, 255))]);
}

void TerminalView::setCursorStyle(CursorStyle style)
{
    settle();
    m_cursorStyle = style;
    m_session->resetChildCursorStyle();
    restartBlink();
}

TerminalView::CursorStyle TerminalView::cursorStyle() const
{
    settle();
    const auto [shape, blink] = effectiveCursor();
    switch (shape) {
    case TerminalCursorShape::Underline:
        return blink ? CursorStyle::BlinkingUnderline : CursorStyle::SteadyUnderline;
    case TerminalCursorShape::Bar:
        return blink ? CursorStyle::BlinkingBar : CursorStyle::SteadyBar;
    default:
        return blink ? CursorStyle::BlinkingBlock : CursorStyle::SteadyBlock;
    }
}

std::pair<TerminalCursorShape, bool> TerminalView::effectiveCursor() const
{
    settle();
    return effectiveCursor(m_engine->cursor());
}

std::pair<TerminalCursorShape, bool> TerminalView::effectiveCursor(const TerminalCursor &cursor) const
{
    if (m_session->childSetCursorStyle())
        return {cursor.shape, cursor.blink};
    switch (m_cursorStyle) {
    case CursorStyle::BlinkingBlock:
        return {TerminalCursorShape::Block, true};
    case CursorStyle::SteadyBlock:
        return {TerminalCursorShape::Block, false};
    case CursorStyle::BlinkingUnderline:
        return {TerminalCursorShape::Underline, true};
    case CursorStyle::SteadyUnderline:
        return {TerminalCursorShape::Underline, false};
    case CursorStyle::BlinkingBar:
        return {TerminalCursorShape::Bar, true};
    case CursorStyle::SteadyBar:
        return {TerminalCursorShape::Bar, false};
    }
    return {TerminalCursorShape::Block, true};
}

void TerminalView::restartBlink()
{
    keepCursorShown();
    viewport()->update(cursorRowRect());
}

void TerminalView::keepCursorShown()
{
    // A keystroke restarts the blink. The cursor's row is painted again only when the cursor was
    // hidden: an unchanged row painted ahead of the echo would make the echo's own paint wait
    // for the window system to finish reading it.
    const bool hidden = !m_blinkOn;
    m_blinkOn = true;
    // The cursor as last painted: a keystroke does not wait for the parser to restart the blink.
    if (effectiveCursor(m_frame.cursor).second && hasFocus())
        m_blinkTimer.start(kBlinkMs, this);
    else
        m_blinkTimer.stop();
    if (hidden)
        viewport()->update(cursorRowRect());
}

void TerminalView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blinkTimer.timerId()) {
        m_blinkOn = !m_blinkOn;
        viewport()->update(cursorRowRect());
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

// ---- grid ----

QSize TerminalView::sizeForGrid(int columns, int rows) const
{
    const int scrollBar = verticalScrollBar()->sizeHint().width();
    return {int(std::ceil(columns * m_cellWidth)) + scrollBar, int(std::ceil(rows * m_cellHeight))};
}

QSize TerminalView::sizeHint() const
{
    return sizeForGrid(80, 24);
}

void TerminalView::updateGrid()
{
    const QSize area = viewport()->size();
    const int cols = std::max(1, int(area.width() / m_cellWidth));
    const int rowCount = std::max(1, int(area.height() / m_cellHeight));
    if (cols == columns() && rowCount == rows())
        return;
    // A new width rewraps the lines, so a selection or scroll position would name other text.
    if (cols != columns()) {
        setSelection(std::nullopt);
        m_scrolledTop.reset();
    }
    m_session->resize(rowCount, cols);
    scheduleRepaint();
    emit sizeChanged(cols, rowCount);
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateGrid();
}

// ---- painting ----

void TerminalView::noteTypedInput()
{
    m_echoDue = true;
    m_sinceInput.restart();
}

void TerminalView::scheduleRepaint()
{
    // The answer to a keystroke is never held back by the pacing meant for floods.
    if (m_echoDue && m_sinceInput.isValid() && m_sinceInput.elapsed() < kEchoWindowMs) {
        m_echoDue = false;
        m_onlyChangedRows = !m_repaintPending || m_onlyChangedRows;
        m_repaintPending = true;
        m_frameTimer.start(0);
        return;
    }
    m_echoDue = false;
    if (m_repaintPending)
        return;
    m_repaintPending = true;
    // Output after a quiet spell (an echoed key, a prompt) is shown in the next frame.
    const qint64 since = m_sinceLastFrame.elapsed();
    const bool streaming = since < 2 * kStreamingFrameMs;
    // A flood changes most rows: its frames repaint the whole view without comparing rows.
    m_onlyChangedRows = !streaming;
    const qint64 frame = streaming ? std::max<qint64>(kStreamingFrameMs, 8 * m_lastPaintUs / 1000) : kFrameMs;
    m_frameTimer.start(int(std::max<qint64>(0, frame - since)));
}

void TerminalView::syncScrollBar()
{
    const TerminalScreen &s = m_engine->screen();
    const int history = s.scrollback().count();
    if (m_scrolledTop && *m_scrolledTop >= s.screenTopId())
        m_scrolledTop.reset();
    m_syncingScrollBar = true;
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, history);
    bar->setPageStep(rows());
    bar->setSingleStep(1);
    bar->setValue(int(topLineId() - s.firstLineId()));
    m_syncingScrollBar = false;
}

void TerminalView::scrollContentsBy(int, int)
{
    // The scroll bar drives the top line through valueChanged; nothing to move by pixels.
}

qint64 TerminalView::topLineId() const
{
    settle();
    const TerminalScreen &s = m_engine->screen();
    if (!m_scrolledTop)
        return s.screenTopId();
    return std::clamp(*m_scrolledTop, s.firstLineId(), s.screenTopId());
}

int TerminalView::scrollbackOffset() const
{
    return int(m_engine->screen().screenTopId() - topLineId());
}

void TerminalView::scrollToBottom()
{
    if (!m_scrolledTop)
        return;
    settle();
    m_scrolledTop.reset();
    syncScrollBar();
    viewport()->update();
}

void TerminalView::scrollLines(int delta)
{
    settle();
    const TerminalScreen &s = m_engine->screen();
    const qint64 top = std::clamp(topLineId() + delta, s.firstLineId(), s.screenTopId());
    if (top >= s.screenTopId())
        m_scrolledTop.reset();
    else
        m_scrolledTop = top;
    syncScrollBar();
    viewport()->update();
}

void TerminalView::revealLine(qint64 id)
{
    const qint64 top = topLineId();
    if (id >= top && id < top + rows())
        return;
    scrollLines(int(id - top - rows() / 2));
}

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

void TerminalView::takeFrame()
{
    const TerminalScreen &s = m_engine->screen();
    m_frame.top = topLineId();
    m_frame.columns = m_engine->columns();
    m_frame.reverse = m_engine->isReverseVideo();
    m_frame.cursor = m_engine->cursor();
    m_frame.cursorLine = s.screenTopId() + m_frame.cursor.row;
    const int rowCount = int(std::clamp<qint64>(s.lastLineId() - m_frame.top + 1, 0, m_engine->rows()));
    m_frame.lines.resize(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r)
        m_frame.lines[size_t(r)] = s.line(m_frame.top + r, m_scratchLine);
}

QRect TerminalView::rowRect(size_t row) const
{
    return QRect(0, int(std::floor(qreal(row) * m_cellHeight)), viewport()->width(), int(std::ceil(m_cellHeight)));
}

int TerminalView::cursorKey(size_t row) const
{
    const TerminalCursor &cursor = m_frame.cursor;
    if (!cursor.visible || m_frame.cursorLine != m_frame.top + qint64(row))
        return -1;
    const auto [shape, blink] = effectiveCursor(cursor);
    const bool focused = hasFocus();
    if (blink && focused && !m_blinkOn)
        return -1;
    return (std::max(0, cursor.col) * 8 + int(shape)) * 2 + (focused ? 1 : 0);
}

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
        shown.line.cells = m_frame.lines[r].cells;
        shown.line.combining = m_frame.lines[r].combining;
    }
}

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
    drawCursor(p);
    noteShownRows(event->region(), first, last);
    // Rows the parser changed after the frame chose what to repaint follow in the next paint.
    if (const QRegion missed = changedRows(); !missed.isEmpty())
        QMetaObject::invokeMethod(this, [this, missed] { viewport()->update(missed); }, Qt::QueuedConnection);
    m_lastPaintUs = paintClock.nsecsElapsed() / 1000;
}

QRgb TerminalView::backgroundOf(const TerminalCell &cell, bool selected) const
{
    if (selected)
        return m_selectionColor.rgb();
    return cell.attrs & TerminalAttr::Inverse ? resolve(cell.fg, false) : resolve(cell.bg, true);
}

QRgb TerminalView::foregroundOf(const TerminalCell &cell, bool selected) const
{
    const bool inverse = cell.attrs & TerminalAttr::Inverse;
    const QRgb fg = inverse ? resolve(cell.bg, true) : resolve(cell.fg, false);
    if (!(cell.attrs & TerminalAttr::Faint))
        return fg;
    // Faint: halfway to the background the text stands on.
    const QRgb bg = selected ? m_selectionColor.rgb() : inverse ? resolve(cell.fg, false) : resolve(cell.bg, true);
    return qRgb((qRed(fg) + qRed(bg)) / 2, (qGreen(fg) + qGreen(bg)) / 2, (qBlue(fg) + qBlue(bg)) / 2);
}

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

quint32 TerminalView::glyphFor(int faceIndex, char32_t ch)
{
    Face &face = m_faces[size_t(faceIndex)];
    if (ch < 0x80)
        return face.ascii[ch];
    if (const auto it = face.others.find(ch); it != face.others.end())
        return it->second;
    quint32 glyphs[2] = {0, 0};
    if (face.raw.isValid() && face.raw.supportsCharacter(uint(ch))) {
        const QString text = QString::fromUcs4(&ch, 1);
        int count = 2;
        if (!face.raw.glyphIndexesForChars(text.constData(), int(text.size()), glyphs, &count) || count != 1)
            glyphs[0] = 0;
    }
    if (face.others.size() > 65536)
        face.others.clear();
    face.others.emplace(ch, glyphs[0]);
    return glyphs[0];
}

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
    const bool selectedRow = m_selection && m_selection->start.line <= id && id <= m_selection->end.line;
    auto isSelected = [&](int col) { return selectedRow && m_selection->contains({id, col}); };

    // Backgrounds: one rectangle per run of one colour.
    int runStart = 0;
    QRgb runColor = defaultBackground;
    for (int col = 0; col <= cols; ++col) {
        const QRgb color = col < cols ? backgroundOf(cells[col], isSelected(col)) : defaultBackground;
        if (color == runColor && col < cols)
            continue;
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
        run.setRawData(m_glyphs.data(), m_positions.data(), int(m_glyphs.size()));
        p.drawGlyphRun(QPointF(), run);
        m_glyphs.clear();
        m_positions.clear();
    };
    bool decorated = false;
    for (int col = 0; col < cols; ++col) {
        const TerminalCell &cell = cells[col];
        decorated = decorated || (cell.attrs & (TerminalAttr::Underline | TerminalAttr::Strike));
        const bool marks = cell.flags & TerminalCell::HasCombining;
        if (cell.width == 0 || ((cell.ch == 0 || cell.ch == U' ') && !marks) || (cell.attrs & TerminalAttr::Conceal))
            continue;
        const int face = (cell.attrs & TerminalAttr::Bold ? 1 : 0) + (cell.attrs & TerminalAttr::Italic ? 2 : 0);
        const QRgb fg = foregroundOf(cell, isSelected(col));
        const quint32 glyph = marks || cell.width != 1 ? 0 : glyphFor(face, cell.ch);
        if (glyph == 0) {
            p.drawImage(QPointF(col * m_cellWidth, y), clusterImage(face, line, col, fg));
            continue;
        }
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
    if (id < top || id >= top + qint64(m_frame.lines.size()))
        return;
    const auto [shape, blink] = effectiveCursor(cursor);
    if (blink && hasFocus() && !m_blinkOn)
        return;
    const TerminalLine &line = m_frame.lines[size_t(id - top)];
    const int col = std::clamp(cursor.col, 0, std::min(m_frame.columns, int(line.cells.size())) - 1);
    const int width = line.cells[size_t(col)].width == 2 ? 2 : 1;
    const QRectF cell(col * m_cellWidth, (id - top) * m_cellHeight, width * m_cellWidth, m_cellHeight);
    p.save();
    if (!hasFocus()) {
        p.setPen(m_cursorColor);
        p.setBrush(Qt::NoBrush);
        p.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
    } else if (shape == TerminalCursorShape::Block) {
        p.fillRect(cell, m_cursorColor);
        const TerminalCell &c = line.cells[size_t(col)];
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

int TerminalView::modifiersOf(Qt::KeyboardModifiers modifiers) const
{
    int mods = TerminalModNone;
    if (modifiers & Qt::ShiftModifier)
        mods |= TerminalModShift;
    if (modifiers & Qt::AltModifier)
        mods |= TerminalModAlt;
    if (modifiers & Qt::ControlModifier)
        mods |= TerminalModCtrl;
    return mods;
}

bool TerminalView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint)
        return inFrame([&] { return QAbstractScrollArea::viewportEvent(event); });
    settle();
    return QAbstractScrollArea::viewportEvent(event);
}

bool TerminalView::event(QEvent *event)
{
    // A key press waits for the parser only where its encoding reads the terminal's modes
    // (keyPressEvent settles then): typed text and Ctrl keys reach the child at once, also
    // under a flood of output.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        settle();
    // Plain and Ctrl keys belong to the child, not to the window's shortcuts; the window's own
    // shortcuts use Ctrl+Shift, Ctrl+Alt and Alt+digit.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
        const bool ctrlAlt = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
        const bool altDigit = mods == Qt::AltModifier && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9;
        if (!ctrlShift && !ctrlAlt && !altDigit) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab goes to the child
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers qtMods = event->modifiers();
    const int key = event->key();
    const bool ctrlShift = (qtMods & Qt::ControlModifier) && (qtMods & Qt::ShiftModifier);
    if (ctrlShift && key == Qt::Key_C) {
        copy();
        return;
    }
    if ((ctrlShift && key == Qt::Key_V) || (qtMods == Qt::ShiftModifier && key == Qt::Key_Insert)) {
        paste();
        return;
    }
    if (qtMods == Qt::ShiftModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home
                                        || key == Qt::Key_End)) {
        settle();
    }
    if (qtMods == Qt::ShiftModifier && !m_engine->isAlternateScreen()) {
        switch (key) {
        case Qt::Key_PageUp:
            scrollLines(-std::max(1, rows() - 1));
            return;
        case Qt::Key_PageDown:
            scrollLines(std::max(1, rows() - 1));
            return;
        case Qt::Key_Home:
            scrollLines(-int(m_engine->screen().scrollback().count()));
            return;
        case Qt::Key_End:
            scrollToBottom();
            return;
        default:
            break;
        }
    }
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock) {
        return;
    }

    int mods = modifiersOf(qtMods);
    if (const auto special = terminalKeyFor(key)) {
        if (key == Qt::Key_Backtab)
            mods |= TerminalModShift;
        settle(); // the encoding of arrows and keypad keys follows the terminal's modes
        m_engine->sendKey(*special, mods);
    } else if ((mods & TerminalModCtrl) && key > 0 && key < 0x7f) {
        m_engine->sendCharacter(char32_t(QChar::toLower(char32_t(key))), mods, m_altAsMeta);
    } else if (!event->text().isEmpty()) {
        const QString text = event->text();
        const QList<uint> ucs = text.toUcs4();
        if ((mods & TerminalModAlt) && m_altAsMeta && ucs.size() == 1)
            m_engine->sendCharacter(char32_t(ucs.first()), mods & ~TerminalModShift, true);
        else
            m_engine->sendText(text);
    } else {
        settle();
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    noteTypedInput();
    event->accept();
    scrollToBottom();
    keepCursorShown();
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty()) {
        sendText(event->commitString());
        noteTypedInput();
        scrollToBottom();
    }
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    settle();
    if (query == Qt::ImCursorRectangle || query == Qt::ImInputItemClipRectangle) {
        const TerminalCursor c = m_engine->cursor();
        return QRectF(c.col * m_cellWidth, c.row * m_cellHeight, m_cellWidth, m_cellHeight).toRect();
    }
    if (query == Qt::ImFont)
        return m_font;
    if (query == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

void TerminalView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_engine->focusChanged(true);
    restartBlink();
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_engine->focusChanged(false);
    restartBlink();
}

void TerminalView::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    // A hidden view (a tab in the background) keeps no copy of rows it no longer shows; it is
    // painted whole when shown again.
    std::vector<ShownRow>().swap(m_shown);
}

// ---- mouse ----

QPoint TerminalView::cellAt(QPointF pos) const
{
    const int col = std::clamp(int(pos.x() / m_cellWidth), 0, columns() - 1);
    const int row = std::clamp(int(pos.y() / m_cellHeight), 0, rows() - 1);
    return {col, row};
}

TerminalPoint TerminalView::pointAt(QPointF pos) const
{
    const QPoint cell = cellAt(pos);
    return {topLineId() + cell.y(), cell.x()};
}

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const
{
    // Shift keeps the mouse for selecting, as in xterm.
    return m_engine->mouseMode() != TerminalMouseMode::None && !(modifiers & Qt::ShiftModifier);
}

static int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPointF pos = event->position();
    if (reportsMouse(event->modifiers())) {
        const int button = buttonNumber(event->button());
        if (button == 0)
            return;
        const QPoint cell = cellAt(pos);
        const int mods = modifiersOf(event->modifiers());
        m_engine->mouseMove(cell.y(), cell.x(), mods);
        m_engine->mouseButton(button, true, mods);
        m_pressedButtons |= 1 << button;
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pasteSelection();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const TerminalPoint point = pointAt(pos);
    const bool triple = m_lastDoubleClick.isValid()
        && m_lastDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (event->position().toPoint() - m_lastDoubleClickPos).manhattanLength() < 6;
    m_mouseSelecting = true;
    m_selectAnchor = point;
    if (triple) {
        m_selectUnit = SelectUnit::Line;
        m_lastDoubleClick.invalidate();
        setSelection(m_engine->screen().logicalLineAt(point));
    } else if (event->modifiers() & Qt::ShiftModifier && m_selection) {
        // Shift-click extends the current selection.
        m_selectUnit = SelectUnit::Character;
        m_selectAnchor = m_selection->start;
        extendSelection(point);
    } else {
        m_selectUnit = SelectUnit::Character;
        setSelection(std::nullopt);
    }
    event->accept();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (reportsMouse(event->modifiers()) || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const TerminalPoint point = pointAt(event->position());
    m_mouseSelecting = true;
    m_selectUnit = SelectUnit::Word;
    m_selectAnchor = point;
    setSelection(m_engine->screen().wordAt(point));
    m_lastDoubleClick.start();
    m_lastDoubleClickPos = event->position().toPoint();
    event->accept();
}

void TerminalView::extendSelection(TerminalPoint to)
{
    if (!m_selectAnchor)
        return;
    const TerminalScreen &s = m_engine->screen();
    TerminalPoint from = *m_selectAnchor;
    if (to == from && m_selectUnit == SelectUnit::Character) {
        setSelection(std::nullopt);
        return;
    }
    TerminalRange range{std::min(from, to), std::max(from, to)};
    if (m_selectUnit == SelectUnit::Word) {
        range.start = s.wordAt(range.start).start;
        range.end = s.wordAt(range.end).end;
    } else if (m_selectUnit == SelectUnit::Line) {
        range.start = s.logicalLineAt(range.start).start;
        range.end = s.logicalLineAt(range.end).end;
    } else if (to < from) {
        // Dragging left: the anchor cell itself is not taken.
        range.end.col -= 1;
        if (range.end.col < 0) {
            range.end.line -= 1;
            range.end.col = columns() - 1;
        }
    }
    setSelection(range);
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    if (reportsMouse(event->modifiers())) {
        const TerminalMouseMode mode = m_engine->mouseMode();
        if (mode == TerminalMouseMode::Move || (mode == TerminalMouseMode::Drag && m_pressedButtons)) {
            const QPoint cell = cellAt(event->position());
            m_engine->mouseMove(cell.y(), cell.x(), modifiersOf(event->modifiers()));
        }
        return;
    }
    if (!m_mouseSelecting || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF pos = event->position();
    if (pos.y() < 0)
        scrollLines(-1);
    else if (pos.y() > viewport()->height())
        scrollLines(1);
    extendSelection(pointAt(pos));
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    const int button = buttonNumber(event->button());
    if (button != 0 && (m_pressedButtons & (1 << button))) {
        m_pressedButtons &= ~(1 << button);
        const QPoint cell = cellAt(event->position());
        m_engine->mouseMove(cell.y(), cell.x(), modifiersOf(event->modifiers()));
        m_engine->mouseButton(button, false, modifiersOf(event->modifiers()));
        return;
    }
    if (event->button() == Qt::LeftButton && m_mouseSelecting) {
        m_mouseSelecting = false;
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (m_selection && clipboard->supportsSelection())
            clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    // Three lines per notch of 120; touchpads send smaller deltas that add up.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 40;
    m_wheelRemainder -= steps * 40;
    if (steps == 0) {
        event->accept();
        return;
    }
    if (reportsMouse(event->modifiers())) {
        const QPoint cell = cellAt(event->position());
        const int mods = modifiersOf(event->modifiers());
        m_engine->mouseMove(cell.y(), cell.x(), mods);
        for (int i = 0; i < std::abs(steps); ++i)
            m_engine->mouseButton(steps > 0 ? 4 : 5, true, mods);
    } else if (m_engine->isAlternateScreen()) {
        // Full-screen programs without mouse reporting (less, man) scroll by arrow keys.
        for (int i = 0; i < std::abs(steps); ++i)
            m_engine->sendKey(steps > 0 ? TerminalKey::Up : TerminalKey::Down, TerminalModNone);
    } else {
        scrollLines(-steps);
    }
    event->accept();
}

// ---- selection and clipboard ----

void TerminalView::setSelection(std::optional<TerminalRange> range)
{
    if (range && range->end < range->start)
        std::swap(range->start, range->end);
    if (range == m_selection)
        return;
    m_selection = range;
    viewport()->update();
    emit selectionChanged();
}

QString TerminalView::selectedText() const
{
    settle();
    return m_selection ? m_engine->screen().text(*m_selection) : QString();
}

void TerminalView::selectAll()
{
    settle();
    const TerminalScreen &s = m_engine->screen();
    setSelection(TerminalRange{{s.firstLineId(), 0}, {s.lastLineId(), columns() - 1}});
}

void TerminalView::copy()
{
    if (m_selection)
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard);
}

void TerminalView::paste()
{
    settle();
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    m_engine->paste(text);
    scrollToBottom();
}

void TerminalView::pasteSelection()
{
    settle();
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text =
        clipboard->text(clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    m_engine->paste(text);
    scrollToBottom();
}

// ---- search ----

bool TerminalView::find(const QString &text, bool backward)
{
    settle();
    if (text.isEmpty()) {
        clearSearch();
        return false;
    }
    const TerminalScreen &s = m_engine->screen();
    TerminalPoint from;
    if (m_selection)
        from = m_selection->start;
    else if (backward)
        from = {s.lastLineId(), columns()};
    else
        from = {topLineId(), -1};
    const auto match = s.find(text, from, backward);
    if (!match)
        return false;
    setSelection(*match);
    revealLine(match->start.line);
    return true;
}

bool TerminalView::findNext(const QString &text)
{
    return find(text, false);
}

bool TerminalView::findPrevious(const QString &text)
{
    return find(text, true);
}

void TerminalView::clearSearch()
{
    setSelection(std::nullopt);
}

} // namespace obre

#include "moc_TerminalView.cpp"
