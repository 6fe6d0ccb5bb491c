#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QLabel;
class QMimeData;

namespace obre {

class SSHImageImportState;

// The first step of the screenshot import: the session type and the picture, dropped,
// chosen or pasted. A picture that reads moves the wizard on; anything else is ignored.
class ImageUploadStepView : public QWidget {
    Q_OBJECT
public:
    using ImageTaken = std::function<void(const QImage &image, const QString &name)>;

    // `preview`: the picture already loaded (when coming back), else a null image.
    ImageUploadStepView(SSHImageImportState &state, const QImage &preview, ImageTaken onImage,
                        QWidget *parent = nullptr);

    // The clipboard's picture, or the notice that it holds none.
    void paste();
    // A drop of files or a picture: the first usable item; true when one was taken.
    bool takeDrop(const QMimeData *data);
    QString pasteNotice() const;
    // The types the open panel offers.
    static QString openPanelFilter();
    // Chooses a file with the system panel (replaceable in tests).
    std::function<QString(QWidget *parent)> chooseFile;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void accept(const QImage &image, const QString &name);
    bool loadFile(const QString &path);
    void choose();
    void refresh();

    SSHImageImportState &m_state;
    ImageTaken m_onImage;
    QWidget *m_dropZone;
    QLabel *m_dropSymbol;
    QLabel *m_dropTitle;
    QLabel *m_notice;
    QLabel *m_plan;
    QButtonGroup *m_types;
};

} // namespace obre
