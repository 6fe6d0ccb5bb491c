#include "kubernetes/ui/diagnostics/K8sDiagnosticsStyle.h"

#include "platform/ui/HairlineOutline.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/WrappingLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace obre::k8sdiag {

QString rgba(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

QFont font(int pointSize, QFont::Weight weight)
{
    return designFont(pointSize, weight);
}

namespace {

void styleLabel(QLabel *l, int pointSize, const QColor &color, QFont::Weight weight)
{
    l->setTextFormat(Qt::PlainText); // messages and commands come from the cluster and its tools
    l->setFont(font(pointSize, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(color)));
}

} // namespace

QLabel *label(const QString &text, int pointSize, const QColor &color, QFont::Weight weight, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    styleLabel(l, pointSize, color, weight);
    return l;
}

void setBackground(QWidget *widget, const QString &color, const QString &extra)
{
    static int next = 0;
    const QString name = QStringLiteral("k8sdiag%1").arg(++next);
    widget->setObjectName(name);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(QStringLiteral("#%1 { background: %2; %3 }").arg(name, color, extra));
}

QWidget *dividerLine(double opacity, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(rgba(divider, opacity)));
    return line;
}

QPushButton *symbolButton(const QString &symbol, const QString &text, const QColor &color, int pointSize,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(Symbols::icon(symbol, color));
    button->setIconSize(QSize(pointSize + 2, pointSize + 2));
    button->setFont(font(pointSize));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0; }")
            .arg(rgba(color)));
    return button;
}

namespace {

void styleChip(QPushButton *button, const QColor &text, const QString &back, const QColor &border)
{
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                         "padding: 7px 12px; }")
                              .arg(rgba(text), back));
    HairlineOutline::apply(button, border, 6);
}

} // namespace

QPushButton *chipButton(const QString &symbol, const QString &text, QWidget *parent)
{
    QPushButton *button = symbolButton(symbol, text, primaryText, 11, parent);
    // An 11-point text beside a 10-point symbol.
    button->setIconSize(QSize(10, 10));
    styleChip(button, primaryText, rgba(background), divider);
    return button;
}

QPushButton *retryChip(QWidget *parent)
{
    QPushButton *button = symbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Retry"), accent, 11, parent);
    // "Retry" (and "Checking…") in medium weight beside a 10-point arrow.
    button->setFont(font(11, QFont::Medium));
    button->setIconSize(QSize(10, 10));
    QColor outline = accent;
    outline.setAlphaF(0.3);
    styleChip(button, accent, rgba(accent, 0.1), outline);
    return button;
}

QPushButton *copyChip(const QString &text, std::function<QString()> content, QWidget *parent)
{
    QPushButton *button = chipButton(QStringLiteral("doc.on.doc"), text, parent);
    // The label changes under a picture of the old one that fades out: a cross-fade.
    const auto relabel = [button](const QString &label, const QString &symbol) {
        fadeOut(button, Motion::easeInOut(0.15));
        button->setText(label);
        button->setIcon(Symbols::icon(symbol, primaryText));
    };
    QObject::connect(button, &QPushButton::clicked, button, [button, text, relabel, content = std::move(content)] {
        QApplication::clipboard()->setText(content());
        relabel(QStringLiteral("Copied"), QStringLiteral("checkmark"));
        QTimer::singleShot(2000, button, [text, relabel] { relabel(text, QStringLiteral("doc.on.doc")); });
    });
    return button;
}

QWidget *commandLine(const QString &command, const QString &copyTooltip, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *text = new WrappingLabel(command, row);
    styleLabel(text, 10, commandText, QFont::Normal);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The button stands right after the text; the text wraps only when the row has no room.
    layout->addWidget(text);
    QPushButton *copy = symbolButton(QStringLiteral("doc.on.doc"), {}, secondaryText, 9, row);
    copy->setIconSize(QSize(9, 9));
    copy->setToolTip(copyTooltip);
    const auto mark = [copy](const QString &symbol, const QColor &color) {
        fadeOut(copy, Motion::easeInOut(0.12));
        copy->setIcon(Symbols::icon(symbol, color));
    };
    QObject::connect(copy, &QPushButton::clicked, copy, [copy, command, mark] {
        QApplication::clipboard()->setText(command);
        mark(QStringLiteral("checkmark"), found);
        QTimer::singleShot(1500, copy, [mark] { mark(QStringLiteral("doc.on.doc"), secondaryText); });
    });
    layout->addWidget(copy, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

} // namespace obre::k8sdiag
