#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QMenu;
class QToolButton;

namespace obre {

// The outlined field the tunnel wizard draws its inputs with: a rounded outline 38 points
// high whose caption sits on its top edge. Subclasses put their content inside.
class FormOutline : public QWidget {
    Q_OBJECT
public:
    static constexpr int outlineHeight = 38;
    // Room above the outline for the half of the caption that rises over it.
    static constexpr int captionRise = 7;

    FormOutline(QString caption, QColor accent, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    bool isDashed() const { return m_dashed; }
    void setDashed(bool dashed);
    // Only the outline follows the focus when it is solid; the caption always does.
    bool isFocused() const { return m_focused; }
    QColor outlineColor() const;
    QColor captionColor() const;

protected:
    void setFocused(bool focused);
    // Keeps the focus flag in step with a child field's keyboard focus.
    void trackFocus(QWidget *field);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The area inside the outline, where the content goes.
    QRect contentRect() const;

    QString m_caption;
    QColor m_accent;
    bool m_dashed = false;
    bool m_focused = false;
    bool m_followsFocus = true;
};

// A plain, borderless text field inside the outline, with an optional mark at its right end.
class FormTextField : public FormOutline {
    Q_OBJECT
public:
    FormTextField(const QString &caption, QColor accent, const QString &rightIcon = QString(),
                  QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return m_edit; }

private:
    QLineEdit *m_edit;
};

// The badge that stands before a field, outside its outline ("L", "R", "D").
class FormBadge : public QWidget {
    Q_OBJECT
public:
    explicit FormBadge(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// A text field with a menu of suggestions; choosing one replaces the text.
class FormComboBox : public FormOutline {
    Q_OBJECT
public:
    FormComboBox(const QString &caption, QColor accent, QStringList options, QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return m_edit; }
    QStringList options() const { return m_options; }
    // Opens the menu under the chevron; it offers every option, whatever was typed.
    void showMenu();

signals:
    void optionChosen(const QString &option);

protected:
    // The menu's entries; the base offers the options, each replacing the text.
    virtual void fillMenu(QMenu &menu);

    QLineEdit *m_edit;
    QToolButton *m_menuButton;
    QStringList m_options;
};

// The local-port field: its menu offers well-known services and hands back their ports.
class ServicePresetComboBox : public FormComboBox {
    Q_OBJECT
public:
    struct Service {
        QString name;
        int localPort;
        QString servicePort;
    };
    static const QList<Service> &services();
    static QString entryTitle(const Service &service);

    ServicePresetComboBox(const QString &caption, QColor accent, QWidget *parent = nullptr);
    void choose(const Service &service)
    {
        emit presetSelected(QString::number(service.localPort), service.servicePort);
    }

signals:
    void presetSelected(const QString &localPort, const QString &servicePort);

protected:
    // Every service, whatever was typed; choosing one leaves the text to the caller.
    void fillMenu(QMenu &menu) override;
};

// A drop-down that offers only its list; a prompt ("Select …") reads as a placeholder.
class FormDropdownField : public FormOutline {
    Q_OBJECT
public:
    FormDropdownField(const QString &caption, QWidget *parent = nullptr);
    void setOptions(const QStringList &options) { m_options = options; }
    // The entries the menu offers: the options but "No SSH Sessions Found".
    QStringList menuEntries() const;
    QString value() const { return m_value; }
    void setValue(const QString &value);
    // Grey while the value is a prompt ("Select …"), white for a chosen entry.
    QColor valueColor() const;
    void showMenu();

signals:
    void valueChosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_options;
    QString m_value;
};

} // namespace obre
