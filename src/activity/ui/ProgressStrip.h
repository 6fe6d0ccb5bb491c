#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace obre {

// One line of long work under way: what it is ("Sorting 1000000 events…"), how far it got
// and a Cancel button. Hidden while nothing runs.
class ProgressStrip : public QWidget {
    Q_OBJECT
public:
    explicit ProgressStrip(const QString &objectName, QWidget *parent = nullptr);

    void start(const QString &text);
    void setPercent(int percent);
    void finish();
    QString text() const;
    int percent() const;

signals:
    void cancelRequested();

private:
    QString m_base;
    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace obre
