#pragma once

#include <QLabel>

namespace obre {

// The browser's load error, as plain text in as many lines as its width asks for: broken
// between words where it can and anywhere else, so that a long path or the JSON of a
// server's answer never runs past the column's edges.
class CRDErrorText : public QLabel {
public:
    explicit CRDErrorText(QWidget *parent = nullptr);

    void setWholeText(const QString &text);
    const QString &wholeText() const { return m_whole; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void breakIntoLines();

    QString m_whole;
};

} // namespace obre
