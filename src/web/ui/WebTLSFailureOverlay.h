#pragma once

#include "web/TLSFailureInfo.h"

#include <QWidget>

class QBoxLayout;
class QFont;
class QLabel;
class QTextEdit;
class QPushButton;
class QToolButton;

namespace obre {

// `text` as wrapped anywhere at `width` in `font`, kept to `maxLines`: a longer text gives way
// in its middle to an ellipsis, so its beginning and end stay in sight.
QString middleElidedToLines(const QString &text, const QFont &font, int width, int maxLines);

// The warning laid over a web tab whose server certificate was refused: the address, why,
// the certificate's issuer, subject and SHA-256, and Cancel, Open Externally and Trust &
// Continue. It only reports the choice; the tab's view acts on it.
class WebTLSFailureOverlay : public QWidget {
    Q_OBJECT
public:
    explicit WebTLSFailureOverlay(QWidget *parent = nullptr);

    // Trust & Continue is offered for a failure with the certificate's SHA-256, or, with
    // `trustable`, for one whose host and port already carry a trusted certificate (a retry
    // of the proxy route).
    void setFailure(const TLSFailureInfo &failure, bool trustable = false);
    const TLSFailureInfo &failure() const { return m_failure; }
    // While a decision is being authorised the buttons wait.
    void setBusy(bool busy);
    // A line under the buttons (why trusting did not happen); empty hides it.
    void setNotice(const QString &text);

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *openExternallyButton() const { return m_openExternally; }
    QPushButton *trustButton() const { return m_trust; }
    QToolButton *detailsToggle() const { return m_detailsToggle; }
    QWidget *card() const { return m_card; }

signals:
    void cancelRequested();
    void openExternallyRequested();
    void trustRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildDetails();
    // A tab too narrow for the card's margins and its row of buttons gets slimmer margins and
    // the buttons one above the other, so no choice is cut off.
    void fitToWidth();

    TLSFailureInfo m_failure;
    bool m_trustable = false;
    QWidget *m_card;
    QTextEdit *m_url;
    QWidget *m_details;
    QToolButton *m_detailsToggle;
    QLabel *m_underlying;
    QLabel *m_notice;
    QPushButton *m_cancel;
    QPushButton *m_openExternally;
    QPushButton *m_trust;
    QBoxLayout *m_outer = nullptr;
    QBoxLayout *m_buttons = nullptr;
};

} // namespace obre
