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
    // "Sorting 25000 events… 40 %".
    QString text() const;
    int percent() const;

signals:
    void cancelRequested();

private:
    QLabel *m_text = nullptr;
    QLabel *m_percent = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace obre
