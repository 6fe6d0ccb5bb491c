#pragma once

#include <QWidget>

class QLineEdit;

namespace obre {

// The magnifying glass and a borderless field, in a rounded outline: the browser's filter and
// the instances' search.
class CRDFilterField : public QWidget {
    Q_OBJECT
public:
    CRDFilterField(const QString &placeholder, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }

private:
    QLineEdit *m_field = nullptr;
};

} // namespace obre
