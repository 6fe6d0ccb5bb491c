/*
 * Lets the user choose a replica count and sends it as a scale request, after a typed confirmation
 * where one is needed. Steps go through setReplicas(), and refresh() derives the look of the
 * controls from m_target, m_error and m_isScaling, so a change to one of these has to be followed
 * by refresh(). The button runs scale(), which may ask first, then send(), which marks the request
 * as running, then the coroutine run(), which waits for the result. Success emits dismissed;
 * failure is shown in the sheet, which then takes another try.
 */
#include "kubernetes/ui/sheets/K8sScaleSheet.h"

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "platform/ui/Color.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/CountingLabel.h"
#include "platform/ui/Motion.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

namespace {

QLabel *label(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(style);
    return l;
}

QWidget *divider(QWidget *parent)
{
    return new HairlineRule(Color::withOpacity(k8sstyle::border, 0.5), parent);
}

} // namespace

// The size comes from the symbol at full scale, so an 11 by 11 point symbol gives a widget of 35
// by 11. The scale used while drawing therefore does not move the columns beside it during the
// animation.
K8sScaleArrow::K8sScaleArrow(const QPixmap &symbol, Motion motion, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_shown(motion)
{
    // 12 points clear on each side of the symbol.
    setFixedSize(int(symbol.deviceIndependentSize().width()) + 24, int(symbol.deviceIndependentSize().height()));
    // Set before the handler below is connected, so this first jump does not run it.
    m_shown.jumpTo(1.0);
    connect(&m_shown, &MotionValue::changed, this, [this] {
        // The widget is hidden only when the fade has reached 0, as hiding it earlier would cut
        // the fade short. isShown() is asked as well, because 0 is also where a fade-in starts.
        if (m_shown.number() <= 0.0 && !isShown())
            hide();
        update();
    });
}

void K8sScaleArrow::setShown(bool shown, bool animate)
{
    // A hidden widget paints nothing, so it has to be visible before a fade-in begins.
    if (shown)
        setVisible(true);
    // Without animation the value and the visibility are both set here, rather than leaving the
    // hiding to the changed handler.
    if (!animate) {
        m_shown.jumpTo(shown ? 1.0 : 0.0);
        setVisible(shown);
        return;
    }
    // On the way out the widget stays visible for now; the handler in the constructor hides it at
    // the end.
    m_shown.setTarget(shown ? 1.0 : 0.0);
}

void K8sScaleArrow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(appearance());
    // Scaled about the widget's centre. In a 35 by 11 widget, an 11 point symbol at a scale of 0.5
    // is 5.5 points wide and starts at x = 17.5 - 2.75 = 14.75.
    const QSizeF size = m_symbol.deviceIndependentSize() * drawnScale();
    const QPointF centre = QRectF(rect()).center();
    // The target rectangle is in points and the source rectangle in the pixmap's own pixels, so a
    // high-density symbol is drawn whole and keeps its detail.
    p.drawPixmap(QRectF(centre - QPointF(size.width(), size.height()) / 2, size), m_symbol, m_symbol.rect());
}

// m_target is initialised from m_pending, not from the parameter, which has been moved from by
// then. For this m_pending must stay declared before m_target in the class.
K8sScaleSheet::K8sScaleSheet(PendingScale pending, const QUuid &clusterId, Services services, QWidget *parent)
    : QDialog(parent)
    , m_pending(std::move(pending))
    , m_clusterId(clusterId)
    , m_services(std::move(services))
    , m_target(K8sScaleTarget::startingAt(m_pending.current))
{
    setObjectName(QStringLiteral("K8sScaleSheet"));
    setWindowTitle(QStringLiteral("Scale ") + m_pending.kind);
    setFixedWidth(380);
    setStyleSheet(QStringLiteral("#K8sScaleSheet { background: #191A1B; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 18, 20, 16);
    header->setSpacing(12);
    auto *tile = new QLabel(this);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(Symbols::icon(QStringLiteral("slider.horizontal.3"), k8sstyle::accent).pixmap(15, 15));
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 9px;").arg(k8sstyle::css(k8sstyle::accent, 0.18)));
    header->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(label(QStringLiteral("Scale ") + m_pending.kind,
                            QStringLiteral("color: #E8E8E8; font-size: 14px; font-weight: 600;"), this));
    // This label holds markup, so both names are escaped; a "<" in one would otherwise be read as
    // a tag. The two-argument arg() fills both places in one pass, so a "%2" inside the name is
    // left as it is.
    titles->addWidget(label(QStringLiteral("%1 <span style='color: rgba(110,110,110,0.5); font-size: 10px'>·</span> "
                                           "<span style='color: #6E6E6E'>%2</span>")
                                .arg(m_pending.name.toHtmlEscaped(), m_pending.namespaceName.toHtmlEscaped()),
                            QStringLiteral("color: #A0A0A0; font-size: 11px;"), this));
    header->addLayout(titles);
    header->addStretch(1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("K8sScaleClose"));
    close->setIcon(Symbols::icon(QStringLiteral("xmark"), k8sstyle::secondary));
    close->setFixedSize(22, 22);
    close->setIconSize({10, 10});
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 11px; background: %1; }")
                             .arg(k8sstyle::css(k8sstyle::border, 0.6)));
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(divider(this));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(16);
    // Figures, stepper and the zero warning sit closer together than the error box below them.
    auto *controls = new QVBoxLayout;
    controls->setSpacing(12);
    body->addLayout(controls);
    m_figures = new QWidget(this);
    m_figures->setObjectName(QStringLiteral("K8sScaleFigures"));
    auto *figures = new QHBoxLayout(m_figures);
    figures->setContentsMargins(14, 12, 14, 12);
    figures->setSpacing(0);
    auto *currentColumn = new QVBoxLayout;
    currentColumn->setSpacing(3);
    currentColumn->addWidget(label(QStringLiteral("CURRENT"),
                                   QStringLiteral("color: #6E6E6E; font-size: 9px; font-weight: 600;"
                                                  " letter-spacing: 0.5px;"),
                                   m_figures));
    currentColumn->addWidget(label(QString::number(m_pending.current),
                                   QStringLiteral("color: #A0A0A0; font-size: 26px; font-weight: 700;"), m_figures));
    figures->addLayout(currentColumn, 1);
    m_arrow = new K8sScaleArrow(Symbols::icon(QStringLiteral("arrow.right"), QColor(0x3B, 0x82, 0xF6, 140)).pixmap(11, 11),
                                Motion::easeInOut(0.15), m_figures);
    figures->addWidget(m_arrow);
    auto *targetColumn = new QVBoxLayout;
    targetColumn->setSpacing(3);
    m_targetCaption = label(QStringLiteral("TARGET"), {}, m_figures);
    m_targetCaption->setAlignment(Qt::AlignRight);
    // The figure rolls to each new target.
    m_targetFigure = new CountingLabel({}, int(m_target.replicas), {}, Motion::easeInOut(0.12), m_figures);
    m_targetFigure->setAlwaysCountsUp(true);
    m_targetFigure->setAlignment(Qt::AlignRight);
    targetColumn->addWidget(m_targetCaption);
    targetColumn->addWidget(m_targetFigure);
    figures->addLayout(targetColumn, 1);
    // The figures keep their height; a wrapping error below makes the sheet taller instead.
    m_figures->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    controls->addWidget(m_figures);

    m_stepper = new QWidget(this);
    m_stepper->setObjectName(QStringLiteral("K8sScaleStepper"));
    auto *stepper = new QHBoxLayout(m_stepper);
    stepper->setContentsMargins(1, 1, 1, 1);
    stepper->setSpacing(0);
    // The symbol's name is stored as a property and no icon is set here: refresh() reads the name
    // back and draws the icon in the tint that fits the button's state.
    auto stepButton = [this](const QString &symbol, const QString &name) {
        auto *button = new QToolButton(m_stepper);
        button->setObjectName(name);
        button->setFixedSize(48, 52);
        button->setIconSize({13, 13});
        button->setProperty("symbol", symbol);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                             "QToolButton:hover:enabled { background: rgba(255,255,255,0.04); }"));
        return button;
    };
    m_minus = stepButton(QStringLiteral("minus"), QStringLiteral("K8sScaleMinus"));
    m_plus = stepButton(QStringLiteral("plus"), QStringLiteral("K8sScalePlus"));
    m_count = new CountingLabel({}, int(m_target.replicas), {}, Motion::easeInOut(0.12), m_stepper);
    m_count->setObjectName(QStringLiteral("K8sScaleCount"));
    m_count->setAlwaysCountsUp(true);
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setAccessibleName(QStringLiteral("Target replicas"));
    auto separator = [this] {
        auto *line = new HairlineRule(QColor(0x34, 0x37, 0x3F), Qt::Vertical, m_stepper);
        line->setFixedHeight(28);
        return line;
    };
    stepper->addWidget(m_minus);
    stepper->addWidget(separator());
    stepper->addWidget(m_count, 1);
    stepper->addWidget(separator());
    stepper->addWidget(m_plus);
    controls->addWidget(m_stepper);

    // The same words for a stateful set.
    m_zeroBox = new QFrame(this);
    m_zeroBox->setObjectName(QStringLiteral("K8sScaleZeroBox"));
    // The selector names the box itself, so the symbol and text inside do not get a background and
    // radius of their own.
    m_zeroBox->setStyleSheet(QStringLiteral("#K8sScaleZeroBox { background: %1; border: none; border-radius: 7px; }")
                                 .arg(k8sstyle::css(k8sstyle::warning, 0.07)));
    HairlineOutline::apply(m_zeroBox, Color::withOpacity(k8sstyle::warning, 0.2), 7);
    auto *zeroRow = new QHBoxLayout(m_zeroBox);
    zeroRow->setContentsMargins(10, 7, 10, 7);
    zeroRow->setSpacing(6);
    zeroRow->addStretch(1);
    auto *zeroSymbol = new QLabel(m_zeroBox);
    zeroSymbol->setPixmap(
        Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), k8sstyle::warning).pixmap(10, 10));
    zeroRow->addWidget(zeroSymbol);
    m_zeroWarning = label(QStringLiteral("No traffic will be served — deployment scales to zero"),
                          QStringLiteral("color: #F59E0B; font-size: 10px; background: transparent;"), m_zeroBox);
    zeroRow->addWidget(m_zeroWarning);
    zeroRow->addStretch(1);
    controls->addWidget(m_zeroBox);
    m_errorBox = new QFrame(this);
    m_errorBox->setObjectName(QStringLiteral("K8sScaleErrorBox"));
    m_errorBox->setStyleSheet(QStringLiteral("#K8sScaleErrorBox { background: %1; border: none; border-radius: 8px; }")
                                  .arg(k8sstyle::css(k8sstyle::error, 0.07)));
    HairlineOutline::apply(m_errorBox, Color::withOpacity(k8sstyle::error, 0.2), 8);
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(10, 10, 10, 10);
    errorRow->setSpacing(8);
    auto *errorSymbol = new QLabel(m_errorBox);
    errorSymbol->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), QColor(0xF8, 0x71, 0x71))
                               .pixmap(11, 11));
    errorRow->addWidget(errorSymbol, 0, Qt::AlignTop);
    m_errorLabel = label({}, QStringLiteral("color: #F87171; font-size: 11px; background: transparent;"), m_errorBox);
    m_errorLabel->setObjectName(QStringLiteral("K8sScaleError"));
    // Wrapping makes the label's height depend on its width, which is why refresh() asks the
    // layout for its height at the sheet's width.
    m_errorLabel->setWordWrap(true);
    errorRow->addWidget(m_errorLabel, 1);
    body->addWidget(m_errorBox);
    column->addLayout(body);
    column->addWidget(divider(this));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 14, 20, 14);
    buttons->setSpacing(10);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setMinimumHeight(36);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #A0A0A0; font-size: 12px; font-weight: 500;"
                                         " background: #191A1B; border: 1px solid #34373F; border-radius: 8px; }"));
    m_scale = new QPushButton(this);
    m_scale->setObjectName(QStringLiteral("K8sScaleButton"));
    m_scale->setMinimumHeight(36);
    // Return presses this button unless the focus is on another auto-default button, such as
    // Cancel.
    m_scale->setDefault(true);
    m_scale->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 12px; font-weight: 600;"
                                          " background: #3B82F6; border: none; border-radius: 8px; }"
                                          "QPushButton:disabled { color: rgba(255,255,255,0.45);"
                                          " background: rgba(59,130,246,0.35); }"));
    // While the request runs the button shows a turning arc beside "Scaling…".
    m_scaling = new QWidget(m_scale);
    // The widget lies over the face of the button, so mouse events are let through to the button
    // underneath.
    m_scaling->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *scalingRow = new QHBoxLayout(m_scaling);
    scalingRow->setContentsMargins(0, 0, 0, 0);
    scalingRow->setSpacing(6);
    scalingRow->addStretch(1);
    scalingRow->addWidget(new ProgressArc(14, 9, Qt::white, 80, m_scaling));
    scalingRow->addWidget(label(QStringLiteral("Scaling…"),
                                QStringLiteral("color: white; font-size: 12px; font-weight: 600; background: transparent;"),
                                m_scaling));
    scalingRow->addStretch(1);
    // A layout on the button itself stretches the arc and its text over the whole face. refresh()
    // empties the button's own text while they are shown, so that the two do not overlap.
    auto *scaleLayout = new QHBoxLayout(m_scale);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->addWidget(m_scaling);
    m_scaling->hide();
    buttons->addWidget(cancel, 1);
    buttons->addWidget(m_scale, 1);
    column->addLayout(buttons);

    // The close button and Cancel only emit dismissed and leave the closing to the receiver.
    // Escape arrives through rejected, so a receiver that closes the sheet with reject() is
    // signalled once more.
    connect(close, &QToolButton::clicked, this, &K8sScaleSheet::dismissed);
    connect(cancel, &QPushButton::clicked, this, &K8sScaleSheet::dismissed);
    connect(this, &QDialog::rejected, this, &K8sScaleSheet::dismissed);
    // The step is taken on a copy and just the resulting count is passed on, so that changing
    // m_target and redrawing stay together in setReplicas().
    connect(m_minus, &QToolButton::clicked, this, [this] {
        K8sScaleTarget next = m_target;
        next.stepDown();
        setReplicas(next.replicas);
    });
    connect(m_plus, &QToolButton::clicked, this, [this] {
        K8sScaleTarget next = m_target;
        next.stepUp();
        setReplicas(next.replicas);
    });
    connect(m_scale, &QPushButton::clicked, this, &K8sScaleSheet::scale);
    // The first refresh supplies what was left open above: step icons, button text, borders, and
    // whether the zero and error boxes show. It touches all these widgets, so it has to come after
    // they are built.
    setReplicas(m_target.replicas);
}

// Takes the count as given, without clamping it; the limits lie in the step functions and in
// canScale().
void K8sScaleSheet::setReplicas(qint64 replicas)
{
    m_target.replicas = replicas;
    refresh();
}

void K8sScaleSheet::refresh()
{
    const bool changed = m_target.isChanged();
    const bool zero = m_target.replicas == 0;
    m_minus->setEnabled(m_target.canStepDown());
    m_plus->setEnabled(m_target.canStepUp());
    // The tint is part of the icon, so a change of state needs a new icon. The loop reads
    // isEnabled(), which is why both buttons are enabled or disabled before it.
    for (QToolButton *button : {m_minus, m_plus}) {
        const QColor tint = button->isEnabled() ? k8sstyle::primary : QColor(0x6E, 0x6E, 0x6E, 102);
        button->setIcon(Symbols::icon(button->property("symbol").toString(), tint));
    }
    m_targetFigure->setValue(int(m_target.replicas));
    m_count->setValue(int(m_target.replicas));
    m_targetFigure->setStyleSheet(
        QStringLiteral("font-size: 26px; font-weight: 700; color: %1;").arg(changed ? u"#3B82F6" : u"#A0A0A0"));
    m_targetCaption->setStyleSheet(
        QStringLiteral("font-size: 9px; font-weight: 600; letter-spacing: 0.5px; color: %1;")
            .arg(changed ? k8sstyle::css(k8sstyle::accent, 0.75) : QStringLiteral("#6E6E6E")));
    // The arrow grows in and fades with the changed state, over 0.15 s once the sheet is up.
    if (m_shownChanged != changed) {
        // On the first pass m_shownChanged is empty, which differs from both true and false, so
        // the arrow is placed without animation. Later passes come here only when the flag flips;
        // steps that leave it true do not restart the fade.
        const bool animate = m_shownChanged.has_value() && isVisible();
        m_shownChanged = changed;
        m_arrow->setShown(changed, animate);
    }
    m_figures->setStyleSheet(
        QStringLiteral("#K8sScaleFigures { background: rgba(25,26,27,0.6); border-radius: 9px; border: 1px solid %1; }")
            .arg(changed ? k8sstyle::css(k8sstyle::accent, 0.28) : k8sstyle::css(k8sstyle::border, 0.5)));
    // The warning colour wins over the accent and applies when either count is 0. Going from 0 to
    // 2, the border still warns, while the box with the zero warning, which looks at the target
    // alone, is hidden.
    const QString stepBorder = zero || m_pending.current == 0 ? k8sstyle::css(k8sstyle::warning, 0.4)
        : changed                                             ? k8sstyle::css(k8sstyle::accent, 0.35)
                                                              : QStringLiteral("#34373F");
    m_stepper->setStyleSheet(
        QStringLiteral("#K8sScaleStepper { background: #191A1B; border-radius: 10px; border: 1px solid %1; }")
            .arg(stepBorder));
    m_count->setStyleSheet(QStringLiteral("background: transparent; font-size: 32px; font-weight: 700; color: %1;")
                               .arg(zero ? u"#F59E0B" : u"#E8E8E8"));
    m_zeroBox->setVisible(zero);
    m_errorLabel->setText(m_error);
    m_errorBox->setVisible(!m_error.isEmpty());
    // The sheet is as tall as its content at its width, so a wrapping error makes it taller
    // rather than squeeze the figures.
    if (isVisible()) {
        // The texts and visibilities set above reach the layout only when it is activated; without
        // this the height asked for next could be the old one. The width is fixed at 380, so only
        // the height changes. Before the sheet is visible there is nothing to resize.
        layout()->activate();
        resize(width(), layout()->totalHeightForWidth(width()));
    }
    // While a request runs the text is empty to make room for the arc, and the accessible name
    // says "Scaling…" in its place.
    m_scale->setText(m_isScaling ? QString() : QStringLiteral("Scale to %1").arg(m_target.replicas));
    m_scale->setAccessibleName(m_isScaling ? QStringLiteral("Scaling…") : m_scale->text());
    m_scaling->setVisible(m_isScaling);
    // scale() applies the same test, so the button is enabled exactly when a press would get past
    // that first check.
    m_scale->setEnabled(m_target.canScale(m_isScaling));
}

// On a production cluster, going from 3 to 5 asks for PROD to be typed first, while going from 3
// to 0 passes straight to send(). Elsewhere each count goes straight to send().
void K8sScaleSheet::scale()
{
    // Asked again for calls that do not come from the button, whose enabled state would otherwise
    // be the only guard.
    if (!m_target.canScale(m_isScaling))
        return;
    // To zero the action service asks itself, typed on PROD: one question is enough.
    if (!m_services.isProduction || m_target.replicas == 0) {
        send();
        return;
    }
    // With no way to ask, a production scale is not sent at all.
    if (!m_services.confirmTyped)
        return;
    // The question may be answered after the sheet has been destroyed. The QPointer is null by
    // then, and the answer is dropped.
    const QPointer<K8sScaleSheet> self = this;
    m_services.confirmTyped(QStringLiteral("Scale on a production cluster?"),
                            QStringLiteral("You are about to scale %1 \"%2\" to %3 replicas on a PROD cluster.")
                                .arg(m_pending.kind, m_pending.name)
                                .arg(m_target.replicas),
                            QStringLiteral("PROD"), [self] {
                                if (self)
                                    self->send();
                            });
}

void K8sScaleSheet::send()
{
    // The client is looked up at sending time, since the typed confirmation may have taken a
    // while. It is only tested for null, as a sign that the cluster is connected; the request
    // itself goes through the action service.
    KubernetesAPIClient *client = m_services.client ? m_services.client(m_clusterId) : nullptr;
    // Nothing is sent or shown when there is no action service, when k8sScaleTarget() yields
    // nothing for the pending item, or when a request is already running. The last test also keeps
    // a second confirmation from starting a second request.
    if (!m_services.actions || !k8sScaleTarget(m_pending) || m_isScaling)
        return;
    if (!client) {
        // A missing connection, unlike the cases above, is told to the user in the error box, and
        // the sheet stays usable because m_isScaling has not been set.
        m_error = K8sActionError{K8sActionError::Kind::notConnected, {}}.description();
        refresh();
        return;
    }
    // Set before the call, because a QCoro task starts running at once: run() could fail and clear
    // the flag before it returns here, and setting it afterwards would leave the sheet waiting for
    // good.
    m_isScaling = true;
    refresh();
    // The returned task is not kept; the coroutine carries on by itself and reports back through
    // the sheet.
    run(this, *m_services.actions, m_clusterId, m_pending, m_target.replicas);
}

// Reaches the sheet through `self` alone, since it may be destroyed during the wait. The id, the
// pending item and the count are passed by value and live in the coroutine, while `actions` is a
// reference and must outlive the request.
QCoro::Task<> K8sScaleSheet::run(QPointer<K8sScaleSheet> self, KubernetesActionService &actions, QUuid clusterId,
                                 PendingScale pending, qint64 replicas)
{
    QCoro::Task<K8sActionResult> scaling =
        actions.scale({clusterId, pending.kind, pending.namespaceName, pending.name}, replicas);
    const K8sActionResult result = co_await scaling;
    // The sheet went away during the wait. The request has run its course all the same; just its
    // result has no place to be shown.
    if (!self)
        co_return;
    if (result) {
        // m_isScaling stays true, so a sheet that remains up for a moment cannot send again.
        // Nothing touches `self` after the signal, as the receiver may delete the sheet in answer
        // to it.
        emit self->dismissed();
        co_return;
    }
    // The flag is cleared before refresh(), which reads it to bring back the button's text. The
    // chosen target is kept, so the user can try again without stepping anew.
    self->m_error = result.error().description();
    self->m_isScaling = false;
    self->refresh();
}

} // namespace obre

#include "moc_K8sScaleSheet.cpp"
