#include "tunnels/ui/WizardFormControls.h"

#include "platform/ui/MenuText.h"
#include "platform/ui/Symbols.h"
#include "tunnels/ui/WizardStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace obre {

namespace {

using namespace wizardStyle;

QLineEdit *plainField(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setFont(pixelFont(13));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; "
                                       "padding: 0 10px; selection-background-color: #5A4A20; }"));
    return edit;
}

QToolButton *chevronButton(QWidget *parent, const QString &symbol)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedWidth(30);
    // The whole height of the outline answers a click, not only the chevron.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button->setIcon(Symbols::icon(symbol, systemGrey));
    button->setIconSize(QSize(10, 10));
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

FormOutline::FormOutline(QString caption, QColor accent, QWidget *parent)
    : QWidget(parent)
    , m_caption(std::move(caption))
    , m_accent(accent)
{
    setFixedHeight(outlineHeight + captionRise);
    setAccessibleName(m_caption);
}

void FormOutline::setDashed(bool dashed)
{
    m_dashed = dashed;
    update();
}

QColor FormOutline::outlineColor() const
{
    if (m_focused && !m_dashed && m_followsFocus)
        return m_accent;
    return withAlpha(systemGrey, 0.4);
}

QColor FormOutline::captionColor() const
{
    return m_focused && m_followsFocus ? m_accent : systemGrey;
}

void FormOutline::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    update();
}

void FormOutline::trackFocus(QWidget *field)
{
    field->installEventFilter(this);
}

bool FormOutline::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        setFocused(true);
    else if (event->type() == QEvent::FocusOut)
        setFocused(false);
    return QWidget::eventFilter(watched, event);
}

QRect FormOutline::contentRect() const
{
    return QRect(0, captionRise, width(), outlineHeight);
}

void FormOutline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(contentRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(outline, 6, 6);
    p.fillPath(path, withAlpha(Qt::white, 0.02));
    QPen pen(outlineColor(), 1, m_dashed ? Qt::CustomDashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (m_dashed)
        pen.setDashPattern({4, 4});
    p.setPen(pen);
    p.drawPath(path);

    // The caption hides the line under it.
    const QFont font = pixelFont(10);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(m_caption);
    const int centreY = contentRect().center().y() - 16;
    const QRect captionBox(8, centreY - metrics.height() / 2, textWidth + 8, metrics.height());
    p.fillRect(captionBox, backing);
    p.setPen(captionColor());
    p.drawText(captionBox, Qt::AlignCenter, m_caption);
}

FormTextField::FormTextField(const QString &caption, QColor accent, const QString &rightIcon, QWidget *parent)
    : FormOutline(caption, accent, parent)
    , m_edit(plainField(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, captionRise, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_edit, 1);
    if (!rightIcon.isEmpty()) {
        auto *mark = new QLabel(rightIcon, this);
        mark->setFont(pixelFont(11, QFont::Bold));
        mark->setStyleSheet(QStringLiteral("color: %1; padding-right: 10px;").arg(accent.name()));
        row->addWidget(mark);
    }
    m_edit->setAccessibleName(caption);
    trackFocus(m_edit);
}

FormBadge::FormBadge(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(26, 26);
}

void FormBadge::setText(const QString &text)
{
    m_text = text;
    update();
}

void FormBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(path, withAlpha(Qt::white, 0.1));
    p.setFont(pixelFont(13, QFont::Bold));
    p.setPen(systemGrey);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

FormComboBox::FormComboBox(const QString &caption, QColor accent, QStringList options, QWidget *parent)
    : FormOutline(caption, accent, parent)
    , m_edit(plainField(this))
    , m_menuButton(chevronButton(this, QStringLiteral("chevron.down")))
    , m_options(std::move(options))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, captionRise, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_menuButton);
    m_edit->setAccessibleName(caption);
    m_menuButton->setAccessibleName(caption + QStringLiteral(" suggestions"));
    trackFocus(m_edit);
    connect(m_menuButton, &QToolButton::clicked, this, &FormComboBox::showMenu);
}

void FormComboBox::showMenu()
{
    QMenu menu(this);
    fillMenu(menu);
    menu.exec(mapToGlobal(QPoint(width() - m_menuButton->width(), height())));
}

void FormComboBox::fillMenu(QMenu &menu)
{
    for (const QString &option : std::as_const(m_options))
        menu.addAction(option, this, [this, option] {
            m_edit->setText(option);
            emit optionChosen(option);
        });
}

const QList<ServicePresetComboBox::Service> &ServicePresetComboBox::services()
{
    static const QList<Service> list{
        {QStringLiteral("HTTP"), 8000, QStringLiteral("80")},
        {QStringLiteral("HTTPS"), 8443, QStringLiteral("443")},
        {QStringLiteral("MySQL"), 13306, QStringLiteral("3306")},
        {QStringLiteral("PostgreSQL"), 15432, QStringLiteral("5432")},
        {QStringLiteral("RDP"), 13389, QStringLiteral("3389")},
        {QStringLiteral("VNC"), 15900, QStringLiteral("5900")},
        {QStringLiteral("Redis"), 16379, QStringLiteral("6379")},
    };
    return list;
}

QString ServicePresetComboBox::entryTitle(const Service &service)
{
    return QStringLiteral("%1  \u2014  local :%2  \u2192  remote :%3")
        .arg(service.name, QString::number(service.localPort), service.servicePort);
}

ServicePresetComboBox::ServicePresetComboBox(const QString &caption, QColor accent, QWidget *parent)
    : FormComboBox(caption, accent, {}, parent)
{
}

void ServicePresetComboBox::fillMenu(QMenu &menu)
{
    for (const Service &service : services())
        menu.addAction(entryTitle(service), this, [this, service] { choose(service); });
}

FormDropdownField::FormDropdownField(const QString &caption, QWidget *parent)
    : FormOutline(caption, QColor(), parent)
{
    m_dashed = true;
    m_followsFocus = false;
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QStringList FormDropdownField::menuEntries() const
{
    QStringList entries;
    for (const QString &option : m_options)
        if (option != QLatin1StringView("No SSH Sessions Found"))
            entries << option;
    return entries;
}

void FormDropdownField::setValue(const QString &value)
{
    m_value = value;
    setAccessibleDescription(value);
    update();
}

QColor FormDropdownField::valueColor() const
{
    return m_value.contains(QLatin1StringView("Select")) ? systemGrey : QColor(Qt::white);
}

void FormDropdownField::showMenu()
{
    QMenu menu(this);
    for (const QString &entry : menuEntries())
        menu.addAction(menuText(entry), this, [this, entry] {
            setValue(entry);
            emit valueChosen(entry);
        });
    menu.exec(mapToGlobal(QPoint(0, height())));
}

void FormDropdownField::paintEvent(QPaintEvent *event)
{
    FormOutline::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect inner = contentRect().adjusted(10, 0, -10, 0);
    p.setFont(pixelFont(13));
    p.setPen(valueColor());
    p.drawText(inner.adjusted(0, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(m_value, Qt::ElideRight, inner.width() - 16));
    const QRect chevron(inner.right() - 10, inner.center().y() - 5, 10, 10);
    Symbols::icon(QStringLiteral("chevron.up.chevron.down"), systemGrey).paint(&p, chevron);
    if (hasFocus()) {
        // Keyboard users see where they are; the outline itself never takes a focus colour.
        p.setPen(QPen(withAlpha(systemGrey, 0.8), 1, Qt::DotLine));
        p.drawRoundedRect(QRectF(contentRect()).adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
    }
}

void FormDropdownField::mousePressEvent(QMouseEvent *)
{
    showMenu();
}

void FormDropdownField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Down)
        showMenu();
    else
        FormOutline::keyPressEvent(event);
}

} // namespace obre

#include "moc_WizardFormControls.cpp"
