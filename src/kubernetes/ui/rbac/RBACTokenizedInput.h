#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;

namespace obre {

class FlowLayout;

// A list of short names the caller owns, shown as chips with a remove button above a field
// that adds its trimmed text on Return or "Add". Blank and repeated entries are not added.
class RBACTokenizedInput : public QFrame {
    Q_OBJECT
public:
    RBACTokenizedInput(const QString &placeholder, QStringList tokens = {}, QWidget *parent = nullptr);

    const QStringList &tokens() const { return m_tokens; }
    void setTokens(const QStringList &tokens);
    QLineEdit *field() const { return m_field; }
    QPushButton *addButton() const { return m_add; }
    void addDraft();
    void removeToken(const QString &token);

signals:
    void tokensChanged(const QStringList &tokens);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildChips();
    void fitChips();
    void paintOutline(bool focused);

    QStringList m_tokens;
    QWidget *m_chips = nullptr;
    FlowLayout *m_flow = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_add = nullptr;
    bool m_focused = false;
};

// A chip of a list: the text and a remove button named `removeName`.
QFrame *rbacChip(const QString &text, const QString &removeName, std::function<void()> onRemove);

} // namespace obre
