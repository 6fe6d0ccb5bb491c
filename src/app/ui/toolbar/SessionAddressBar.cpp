/*
 * Shows where the current session, file or web page is, lets an editable path be typed over, and
 * offers copy, zoom, open and favourite buttons. setInputs stores what the owner supplies; the
 * display text, the button visibility and the copied value are all derived from that one stored
 * set. Editing runs through m_model: mouse and key events call it, its changed signal leads to
 * syncFromModel, and that swaps the display text for the field. The zoom popover follows the
 * stored terminal font size, so a change made elsewhere shows up here as well. The popover is
 * created on first use.
 */
#include "app/ui/toolbar/SessionAddressBar.h"

#include "app/ui/toolbar/SecurityIndicator.h"
#include "app/ui/toolbar/SuggestionDropdown.h"
#include "app/ui/toolbar/ToolbarButton.h"
#include "app/ui/toolbar/ZoomControlView.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Symbols.h"
#include "terminal/TerminalPreferences.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSysInfo>
#include <QTimer>

namespace obre {

namespace {

// One piece of the display text: a symbol or a text, drawn one after the other.
struct Run {
    // Leaves symbol empty, so a run is text unless the caller sets a symbol afterwards.
    Run(QString text, double size, QFont::Weight weight, double opacity, Qt::TextElideMode elide = Qt::ElideRight)
        : text(std::move(text))
        , size(size)
        , weight(weight)
        , opacity(opacity)
        , elide(elide)
    {
    }
    QString text;
    double size;
    QFont::Weight weight;
    double opacity;
    Qt::TextElideMode elide;
    QString symbol; // drawn instead of text when set
};

QString localHostName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("My Computer") : name;
}

// The order of the checks is the priority: a web URL wins over everything, then the case without a
// session, then a cluster, then the session's type. An engaged but empty web URL means the page
// has no address to show yet and reads as loading.
QList<Run> displayRuns(const AddressBarInputs &in)
{
    if (in.webDisplayURL) {
        if (in.webDisplayURL->isEmpty())
            return {{QStringLiteral("Loading…"), 11, QFont::Medium, 0.28, Qt::ElideMiddle}};
        return {{*in.webDisplayURL, 11, QFont::Medium, 0.75, Qt::ElideMiddle}};
    }
    if (!in.session) {
        if (in.localFilePath)
            return {{localHostName(), 10, QFont::Normal, 0.38},
                    {QStringLiteral("  "), 10, QFont::Normal, 0.38},
                    {in.localFilePath->isEmpty() ? QStringLiteral("/") : *in.localFilePath, 11, QFont::Medium, 0.9,
                     Qt::ElideMiddle}};
        return {{QStringLiteral("No active session"), 11, QFont::Normal, 0.18}};
    }
    const Session &s = *in.session;
    if (in.cluster)
        return {{*in.cluster, 10, QFont::Normal, 0.38},
                {QStringLiteral(" › "), 10, QFont::Normal, 0.22},
                {s.name, 11, QFont::Medium, 0.9, Qt::ElideMiddle}};
    if (s.type == SessionType::ssh) {
        // Without a known path the connection label stands alone and is drawn larger and brighter,
        // since it is then the main text and no longer a prefix.
        if (in.currentPath && !in.currentPath->isEmpty())
            return {{s.connectionLabel(), 10, QFont::Normal, 0.38},
                    {QStringLiteral(" › "), 10, QFont::Normal, 0.22},
                    {*in.currentPath, 11, QFont::Medium, 0.9}};
        return {{s.connectionLabel(), 11, QFont::Medium, 0.6}};
    }
    QString symbol = QStringLiteral("applelogo");
    if (s.type == SessionType::web)
        symbol = QStringLiteral("globe");
    else if (s.type == SessionType::telnet)
        symbol = QStringLiteral("network");
    else if (s.type == SessionType::rdp)
        symbol = QStringLiteral("display");
    // The run has no text, so displayText gets nothing from it and returns the label alone.
    Run icon({}, 9, QFont::Normal, 0.26);
    icon.symbol = symbol;
    return {icon, {s.connectionLabel(), 11, QFont::Normal, 0.52}};
}

// The display-mode text of the bar.
class DisplayText : public QWidget {
public:
    // Keeps a reference to the bar's own inputs and no copy. Assigning new inputs to the bar is
    // therefore enough to change the text, but this widget needs an update() to repaint it.
    DisplayText(const AddressBarInputs &inputs, QWidget *parent)
        : QWidget(parent)
        , m_inputs(inputs)
    {
        setObjectName(QStringLiteral("AddressDisplay"));
        // Presses pass through to the bar, whose mousePressEvent starts the editing.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        int x = 0;
        const int right = width() - 4;
        // Each run gets the room the earlier ones left. In a widget 204 wide the limit is 200; a
        // first run 60 wide leaves 140, and a longer second run is elided to that. Once nothing is
        // left, the remaining runs are dropped.
        for (const Run &run : displayRuns(m_inputs)) {
            if (x >= right)
                break;
            if (!run.symbol.isEmpty()) {
                const int side = qRound(run.size);
                painter.drawPixmap(
                    QRect(x, (height() - side) / 2, side, side),
                    Symbols::icon(run.symbol, white(run.opacity)).pixmap(QSize(side, side), devicePixelRatioF()));
                // A symbol of size 9 followed by the gap of 5 puts the next run at x 14.
                x += side + 5;
                continue;
            }
            const QFont font = chromeFont(run.size, run.weight);
            const QFontMetrics metrics(font);
            // A path or label may hold line breaks; the bar shows it on its one line.
            QString line = run.text;
            for (QChar &c : line)
                if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                    c = u' ';
            const QString text = metrics.elidedText(line, run.elide, right - x);
            painter.setFont(font);
            painter.setPen(white(run.opacity));
            painter.drawText(QRect(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
            // Advances by the elided text, which is what was drawn, not by the full one.
            x += metrics.horizontalAdvance(text);
        }
    }

private:
    const AddressBarInputs &m_inputs;
};

QColor editingBorder()
{
    return QColor::fromRgbF(0.26f, 0.56f, 0.99f);
}

} // namespace

// Takes the first value that is present and not empty: web URL, text being edited, current path.
// After those come the cluster with the session name, then the connection label. An empty result
// tells copyCurrentValue to leave the clipboard alone.
std::optional<QString> AddressBarInputs::copyText(bool isEditing, const QString &editText) const
{
    if (webDisplayURL && !webDisplayURL->isEmpty())
        return webDisplayURL;
    if (isEditing && !editText.isEmpty())
        return editText;
    if (currentPath && !currentPath->isEmpty())
        return currentPath;
    if (session && cluster)
        return *cluster + QStringLiteral(" › ") + session->name;
    if (session)
        return session->connectionLabel();
    return std::nullopt;
}

SessionAddressBar::SessionAddressBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SessionAddressBar"));
    setFixedHeight(30);
    // The starting values equal the resting look in followCapsule and are set before the signals
    // are connected. Later changes go through setTarget, and each step of a motion repaints the
    // bar.
    m_capsule.jumpTo(QColor(0x202124));
    m_borderColor.jumpTo(white(0.12));
    m_borderWidth.jumpTo(0.5);
    for (MotionValue *motion : {&m_capsule, &m_borderColor, &m_borderWidth})
        connect(motion, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *lock = new ToolbarButton(
        QSize(26, 30),
        [](bool, bool) {
            return ToolbarButton::Look{QStringLiteral("lock.fill"), white(0.28), 10};
        },
        this);
    // The lock is only a picture here; a press on it reaches the bar and can start editing.
    lock->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lock = lock;
    m_security = new SecurityIndicator(this);
    m_security->setFixedHeight(30);
    m_display = new DisplayText(m_inputs, this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("AddressField"));
    m_field->setFrame(false);
    m_field->setFont(chromeFont(11, QFont::Medium));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: rgba(255,255,255,0.9); "
                                          "border: none; selection-background-color: rgba(66,143,252,0.5); }"));
    // Return, Escape, Tab, the arrows and the loss of focus are handled in eventFilter before the
    // field sees them.
    m_field->installEventFilter(this);
    m_field->hide();

    m_copy = new ToolbarButton(
        QSize(26, 26),
        [this](bool hovered, bool) {
            if (m_copied)
                return ToolbarButton::Look{QStringLiteral("checkmark"), hexColor(QStringLiteral("#F59E0B")), 13};
            return ToolbarButton::Look{QStringLiteral("doc.on.doc"), white(hovered ? 0.8 : 0.3), 13,
                                       hovered ? white(0.08) : QColor(Qt::transparent)};
        },
        this);
    m_copy->setToolTip(QStringLiteral("Copy path"));
    m_zoom = new ToolbarButton(
        QSize(26, 26),
        [this](bool hovered, bool) {
            // The look depends on whether the popover is open, which the button cannot notice by
            // itself. Code that shows or hides the popover therefore calls m_zoom->update().
            const bool open = isZoomPopupShown();
            return ToolbarButton::Look{QStringLiteral("magnifyingglass"),
                                       white(open          ? 0.9
                                                 : hovered ? 0.8
                                                           : 0.3),
                                       13,
                                       open          ? white(0.12)
                                           : hovered ? white(0.08)
                                                     : QColor(Qt::transparent)};
        },
        this);
    m_zoom->setToolTip(QStringLiteral("Zoom"));
    m_zoom->setObjectName(QStringLiteral("ZoomButton"));
    m_open = new ToolbarButton(
        QSize(26, 26),
        [](bool hovered, bool) {
            return ToolbarButton::Look{QStringLiteral("arrow.up.right.square"), white(hovered ? 0.8 : 0.3), 14,
                                       hovered ? white(0.08) : QColor(Qt::transparent)};
        },
        this);
    m_open->setToolTip(QStringLiteral("Open in browser"));
    m_star = new ToolbarButton(
        QSize(26, 26),
        [this](bool hovered, bool) {
            if (m_inputs.isFavorite)
                return ToolbarButton::Look{QStringLiteral("star.fill"), hexColor(QStringLiteral("#F59E0B")), 15};
            return ToolbarButton::Look{QStringLiteral("star"), white(hovered ? 0.72 : 0.3), 15,
                                       hovered ? white(0.08) : QColor(Qt::transparent)};
        },
        this);
    m_star->setObjectName(QStringLiteral("FavoriteStar"));
    m_trailingGap = new QWidget(this);
    m_trailingGap->setFixedWidth(5);
    m_gap = new QWidget(this);
    m_gap->setFixedWidth(10);
    // Hover, the copy's checkmark, the open popover and the favourite fade in and out.
    for (ToolbarButton *button : {m_copy, m_zoom, m_open, m_star})
        button->animateLookChanges(Motion::easeInOut(0.1));

    row->addWidget(m_lock);
    row->addWidget(m_security);
    row->addWidget(m_display, 1);
    row->addWidget(m_field, 1);
    for (QWidget *w : {static_cast<QWidget *>(m_copy), static_cast<QWidget *>(m_zoom), static_cast<QWidget *>(m_open),
                       static_cast<QWidget *>(m_star), m_trailingGap, m_gap})
        row->addWidget(w, 0, Qt::AlignVCenter);

    connect(m_copy, &QAbstractButton::clicked, this, &SessionAddressBar::copyCurrentValue);
    connect(m_zoom, &QAbstractButton::clicked, this, &SessionAddressBar::toggleZoomPopup);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (onOpenExternal)
            onOpenExternal();
    });
    connect(m_star, &QAbstractButton::clicked, this, [this] {
        if (onToggleFavorite)
            onToggleFavorite();
    });
    // textEdited is emitted for the user's typing but not for setText, so the setText in
    // syncFromModel does not feed back into the model.
    connect(m_field, &QLineEdit::textEdited, &m_model, &AddressBarModel::setEditText);
    connect(&m_model, &AddressBarModel::changed, this, &SessionAddressBar::syncFromModel);

    m_zoomDismiss.setSingleShot(true);
    connect(&m_zoomDismiss, &QTimer::timeout, this, [this] {
        if (m_zoomPopup)
            m_zoomPopup->hide();
        m_zoom->update();
    });
    // Also runs when the popover's own control writes the size. That refreshes the control and
    // starts the hide delay again.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString &key) {
        if (key == terminalFontSizeKey)
            showZoomPopupBriefly();
    });
    refreshButtons();
}

SessionAddressBar::~SessionAddressBar()
{
    // Does nothing if the popover was never opened and the filter never installed. The dropdown is
    // built on m_model, a member that is gone by the time QWidget deletes its children, so it is
    // deleted here first. The popover is a child of the window and would otherwise outlive the
    // bar.
    qApp->removeEventFilter(this);
    delete m_dropdown;
    delete m_zoomPopup;
}

void SessionAddressBar::setInputs(const AddressBarInputs &inputs)
{
    m_inputs = inputs;
    // The model learns separately whether the path may be edited and what it is, as
    // mousePressEvent asks the model and not the inputs.
    m_model.setTarget(inputs.canEditPath(), inputs.currentPath);
    m_security->setState(inputs.webSecurityState);
    refreshButtons();
    update();
    m_display->update();
}

// The lock and the security indicator take turns in the leading slot. Opening externally takes
// precedence over the star, so the two are not shown together. With either of them the right
// margin is 5, with neither it is 10.
void SessionAddressBar::refreshButtons()
{
    const bool web = m_inputs.webDisplayURL.has_value();
    m_lock->setVisible(!web);
    m_security->setVisible(web);
    m_zoom->setVisible(!m_inputs.isFilesContext && !web);
    m_open->setVisible(m_inputs.canOpenExternal);
    const bool star = !m_inputs.canOpenExternal && m_inputs.canEditPath();
    m_star->setVisible(star);
    m_star->setToolTip(m_inputs.isFavorite ? QStringLiteral("Remove from favorites")
                                           : QStringLiteral("Add to favorites"));
    m_trailingGap->setVisible(m_inputs.canOpenExternal || star);
    m_gap->setVisible(!m_inputs.canOpenExternal && !star);
    m_star->update();
}

QString SessionAddressBar::displayText() const
{
    QString text;
    for (const Run &run : displayRuns(m_inputs))
        text += run.text;
    return text;
}

bool SessionAddressBar::isZoomPopupShown() const
{
    return m_zoomPopup && m_zoomPopup->isVisible();
}

void SessionAddressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is stroked along the middle of this outline, so the editing width of 2 reaches 1
    // outwards and just fits the inset. A bar 30 high gives a box 28 high with a radius of 14.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, m_capsule.color());
    painter.setPen(QPen(m_borderColor.color(), m_borderWidth.number()));
    painter.drawPath(capsule);
}

void SessionAddressBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_model.isEditing() && m_model.canEditPath()) {
        m_model.beginEditing();
        // Focus moves once the field shows.
        QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::MouseFocusReason); });
    }
    QWidget::mousePressEvent(event);
}

void SessionAddressBar::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    followCapsule();
    update();
    QWidget::enterEvent(event);
}

void SessionAddressBar::leaveEvent(QEvent *event)
{
    m_hovered = false;
    followCapsule();
    update();
    QWidget::leaveEvent(event);
}

// Serves two installations: on the field from the start, and on the whole application once the
// popover has been built. Hence the check of watched before the key handling, which is meant for
// the field alone.
bool SessionAddressBar::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere but on the popover or its button dismisses the open popover; the
    // button toggles it itself.
    // A press that a widget passes on reaches its parents too, so the place decides.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isZoomPopupShown()) {
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const auto inside = [at](const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(at); };
        if (!inside(m_zoomPopup) && !inside(m_zoom)) {
            m_zoomPopup->hide();
            m_zoom->update();
        }
        // The press is not consumed, so whatever was pressed still reacts to it, also when the
        // popover has just closed.
        return false;
    }
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    // Hiding the field at the end of an edit takes its focus too. By then the model is no longer
    // editing, so a committed edit is not cancelled afterwards.
    if (event->type() == QEvent::FocusOut && m_model.isEditing()) {
        m_model.cancelEditing();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Qt first sends ShortcutOverride to ask whether the widget wants the key. Accepting it keeps
    // a shortcut from taking the key, which then arrives as a KeyPress. The action runs on the
    // KeyPress alone, or one key would act twice.
    const bool override = event->type() == QEvent::ShortcutOverride;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!override)
            m_model.commitEditing();
        event->accept();
        return true;
    case Qt::Key_Escape:
        if (!override)
            m_model.cancelEditing();
        event->accept();
        return true;
    // Consumed so that Tab does not move the focus away, which would cancel the edit through
    // FocusOut.
    case Qt::Key_Tab:
        if (!override)
            m_model.tab();
        event->accept();
        return true;
    case Qt::Key_Down:
        if (override)
            return false;
        // The model's answer decides whether the key is consumed; on false the field handles it as
        // usual.
        return m_model.moveDown();
    case Qt::Key_Up:
        if (override)
            return false;
        return m_model.moveUp();
    default:
        return false;
    }
}

// Sets targets only, the motions do the rest. Editing wins over hover: the border is then blue and
// 2 wide whether or not the pointer is inside. Otherwise it stays 0.5 wide and hover just raises
// its opacity from 0.12 to 0.18.
void SessionAddressBar::followCapsule()
{
    const bool editing = m_model.isEditing();
    m_capsule.setTarget(editing || m_hovered ? QColor(0x2A2D31) : QColor(0x202124));
    m_borderColor.setTarget(editing ? editingBorder() : white(m_hovered ? 0.18 : 0.12));
    m_borderWidth.setTarget(editing ? 2.0 : 0.5);
}

void SessionAddressBar::syncFromModel()
{
    const bool editing = m_model.isEditing();
    followCapsule();
    // While the user types, both texts already agree. Setting the text regardless would move the
    // cursor to the end after each key typed in the middle.
    if (m_field->text() != m_model.editText())
        m_field->setText(m_model.editText());
    m_field->setVisible(editing);
    m_display->setVisible(!editing);
    // Created when there is first something to show and kept from then on; sync() is also called
    // when it should no longer show.
    if (!m_dropdown && m_model.showsDropdown())
        m_dropdown = new SuggestionDropdown(m_model, this);
    if (m_dropdown)
        m_dropdown->sync();
    update();
}

void SessionAddressBar::copyCurrentValue()
{
    const std::optional<QString> text = m_inputs.copyText(m_model.isEditing(), m_model.editText());
    if (!text)
        return;
    QApplication::clipboard()->setText(*text);
    m_copied = true;
    m_copy->update();
    // With the bar as context object, the callback is dropped if the bar is destroyed before the
    // time is up.
    QTimer::singleShot(copiedMarkMs, this, [this] {
        m_copied = false;
        m_copy->update();
    });
}

void SessionAddressBar::toggleZoomPopup()
{
    if (isZoomPopupShown()) {
        m_zoomPopup->hide();
    } else {
        if (!m_zoomPopup) {
            // A child of the window, because a child of the bar would be clipped to its height of
            // 30.
            m_zoomPopup = new QWidget(window());
            m_zoomPopup->setObjectName(QStringLiteral("ZoomPopup"));
            m_zoomPopup->setAttribute(Qt::WA_StyledBackground);
            m_zoomPopup->setStyleSheet(QStringLiteral("#ZoomPopup { background: #2B2D31; border: 0.5px solid "
                                                      "rgba(255,255,255,0.15); border-radius: 8px; }"));
            auto *layout = new QHBoxLayout(m_zoomPopup);
            layout->setContentsMargins(0, 0, 0, 0);
            m_zoomControl = new ZoomControlView(Zoom::defaultSize, m_zoomPopup);
            // Only writes the setting. The bar hears of it through UserDefaults::changed, the same
            // way as a change made elsewhere.
            m_zoomControl->onChange = [](double size) { UserDefaults::standard().setValue(terminalFontSizeKey, size); };
            layout->addWidget(m_zoomControl);
            // Installed once, together with the popover, so presses across the application are not
            // watched before the first opening.
            qApp->installEventFilter(this);
        }
        // The size may have changed while the popover was hidden. It is set before placing,
        // because the control's width depends on it.
        m_zoomControl->setFontSize(UserDefaults::standard().doubleOr(terminalFontSizeKey, Zoom::defaultSize));
        placeZoomPopup();
        m_zoomPopup->show();
        m_zoomPopup->raise();
    }
    m_zoom->update();
}

void SessionAddressBar::placeZoomPopup()
{
    // The width has to be current before it is used to centre the popover under the button.
    m_zoomPopup->adjustSize();
    const QPoint below = m_zoom->mapTo(window(), QPoint(m_zoom->width() / 2, m_zoom->height() + 6));
    // Keeps 4 free at both window edges. With the button's centre at 780, a popover 160 wide and a
    // window 800 wide, 700 is clamped to 636. In a window narrower than the popover the inner max
    // keeps the upper bound at 4, since std::clamp needs it not to be below the lower one.
    const int x =
        std::clamp(below.x() - m_zoomPopup->width() / 2, 4, std::max(4, window()->width() - m_zoomPopup->width() - 4));
    m_zoomPopup->move(x, below.y());
}

void SessionAddressBar::showZoomPopupBriefly()
{
    // The first two conditions are those that hide the zoom button, which the popover is placed
    // under. A bar that is not visible stays quiet too, although it hears the same change.
    if (m_inputs.isFilesContext || m_inputs.webDisplayURL || !isVisible())
        return;
    if (!isZoomPopupShown())
        toggleZoomPopup();
    else {
        m_zoomControl->setFontSize(UserDefaults::standard().doubleOr(terminalFontSizeKey, Zoom::defaultSize));
        // "Reset" comes and goes with the size (the control's own steps write the setting too):
        // the popover takes the control's new width.
        placeZoomPopup();
    }
    // Starting a running timer begins the delay anew, so during a series of steps the popover
    // stays until zoomPopupMs after the last one.
    m_zoomDismiss.start(zoomPopupMs);
}

} // namespace obre

#include "moc_SessionAddressBar.cpp"
