#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace obre {

class FittedLabel;

// The frame the creation sheets share: a header with the symbol, the title and a close button,
// a scrolling form of sections, the failure banner of the last apply, and a footer with
// "Cancel", "Preview YAML" and "Create" ("Creating…" while an apply runs).
class RBACSheetFrame : public QDialog {
    Q_OBJECT
public:
    RBACSheetFrame(const QString &symbol, const QString &title, int width, QWidget *parent = nullptr);

    // A section: its upper-case title, a message beside it, its content. Returns the message label.
    QLabel *addSection(const QString &title, QWidget *content);
    // The same section, not yet placed, for a block that holds sections of its own; `message`,
    // when given, receives its message label.
    static QWidget *section(const QString &title, QWidget *content, QLabel **message = nullptr);
    void addBlock(QWidget *block);
    // Marks a section's message ("— message" in red) or clears it.
    static void setMessage(QLabel *message, const std::optional<QString> &text);

    // A borderless button on a clear background, for labels drawn in its own layout.
    static QPushButton *flatButton(const QString &objectName);
    // The style of a sheet's text field, outlined by half a point, red while its section shows a message.
    static QString textFieldStyle(bool invalid);
    // A caption between two hairlines that share the width left over.
    static QWidget *hairlineCaption(QWidget *middle);
    // An upper-case caption in small bold letters, spaced out.
    static QLabel *capsText(const QString &text, qreal pixelSize, const QString &color, qreal letterSpacing = 0.7);

    void setFormMaximumHeight(int height);
    void setFormValid(bool valid);
    void setApplying(bool applying);
    void showFailure(const QString &message);
    bool isApplying() const { return m_applying; }
    QString failureText() const;
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *createButton() const { return m_create; }

signals:
    void previewRequested();

    void createRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QVBoxLayout *m_form = nullptr;
    QWidget *m_scroll = nullptr;
    QWidget *m_banner = nullptr;
    FittedLabel *m_bannerText = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_create = nullptr;
    QWidget *m_creating = nullptr;
    bool m_valid = false;
    bool m_applying = false;
};

} // namespace obre
