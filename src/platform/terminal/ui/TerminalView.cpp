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
// Meanwhile the worker's progress is painted this often at most, so that an answer parsed
// behind a flood's output is shown within a few milliseconds.
constexpr int kAnswerFrameMs = 4;

const QRgb kDefaultAnsi[16] = {
    0x000000, 0xcd3131, 0x0dbc79, 0xe5e510, 0x2472c8, 0xbc3fbc, 0x11a8cd, 0xe5e5e5,
    0x666666, 0xf14c4c, 0x23d18b, 0xf5f543, 0x3b8eea, 0xd670d6, 0x29b8db, 0xffffff,
};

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
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { showFrame(false); });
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
    connect(session, &PtySession::answerParsed, this, &TerminalView::showAnswer);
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
    m_session->watchForAnswer(kEchoWindowMs);
}

void TerminalView::showAnswer()
{
    if (!m_sinceInput.isValid() || m_sinceInput.elapsed() >= kEchoWindowMs)
        return;
    // Painting takes half the time at most, so the parser and the keys keep the rest.
    const qint64 spacing = std::max<qint64>(kAnswerFrameMs, 2 * m_lastPaintUs / 1000);
    const int wait = int(std::max<qint64>(0, spacing - m_sinceLastFrame.elapsed()));
    if (m_repaintPending && m_frameTimer.isActive() && m_frameTimer.remainingTime() <= wait)
        return;
    m_onlyChangedRows = !m_repaintPending || m_onlyChangedRows;
    m_repaintPending = true;
    m_frameTimer.start(wait);
}

void TerminalView::showFrame(bool now)
{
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
    if (changed.isEmpty())
        return;
    now ? viewport()->repaint(changed) : viewport()->update(changed);
}

void TerminalView::scheduleRepaint()
{
    // The answer to a keystroke is never held back by the pacing meant for floods.
    if (m_echoDue && m_sinceInput.isValid() && m_sinceInput.elapsed() < kEchoWindowMs) {
        m_echoDue = false;
        // At a quiet prompt the echo's rows are painted and handed to the window system here
        // and now, not in a later turn of the event loop; behind streaming output (a frame is
        // due, or was just painted) it goes in the next turn, with the frame.
        const bool quiet = !m_repaintPending && m_sinceLastFrame.elapsed() >= 2 * kStreamingFrameMs;
        m_onlyChangedRows = !m_repaintPending || m_onlyChangedRows;
        m_repaintPending = true;
        if (quiet && !m_inFrame && viewport()->isVisible()) {
            m_frameTimer.stop();
            showFrame(true);
        } else {
            m_frameTimer.start(0);
        }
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

} // namespace obre
