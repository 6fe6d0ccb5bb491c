#pragma once

#include "kubernetes/ui/inspector/InspectorContent.h"
#include "platform/ui/Motion.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace obre {

// A drawn button that knows whether the pointer is over it.
class InspHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool m_hovered = false;
};

// The capsule button of one header action, in its role's colour.
class InspHeaderActionButton : public InspHoverButton {
    Q_OBJECT
public:
    // `helpTag` false: the capsule of a panel that draws its own header, which names itself.
    explicit InspHeaderActionButton(const InspectorAction &action, QWidget *parent = nullptr, bool plainHover = false,
                                    bool helpTag = true);
    const InspectorAction &action() const { return m_action; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InspectorAction m_action;
    bool m_plainHover = false;
    int m_spinAngle = 0;
};

// The square "xmark" button that closes a panel.
class InspCloseButton : public InspHoverButton {
    Q_OBJECT
public:
    explicit InspCloseButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A tile with a symbol over a short caption, in one colour; the pointer turns into a hand
// over it.
class InspectorActionButton : public InspHoverButton {
    Q_OBJECT
public:
    InspectorActionButton(const QString &icon, const QString &title, const QColor &color, std::function<void()> action,
                          QWidget *parent = nullptr);
    QSize sizeHint() const override { return {56, 32}; }
    // 0 … 1 as the pointer comes and goes, eased out over 0.18 s.
    const MotionValue &hoverAmount() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QColor m_color;
    MotionValue m_hover{Motion::easeOut(0.18)};
};

// The band that opens a panel: status dot, symbol, title, actions and close button, then
// the subtitle or the chip row with the age.
class InspPanelHeader : public QWidget {
    Q_OBJECT
public:
    // `run` is called with a clicked action.
    InspPanelHeader(const InspHeader &header, std::function<void(const InspectorAction &)> run,
                    QWidget *parent = nullptr);

    QList<InspHeaderActionButton *> actionButtons() const;
    InspCloseButton *closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InspCloseButton *m_close;
};

} // namespace obre
