#pragma once

#include "terminal/ITermProfileImport.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace obre {

// The sheet in which the user picks one iTerm2 profile to import as a terminal theme. It reads
// the profiles each time it is shown (the default iTerm2 preferences file, or one the user
// chooses) and preselects the first; an empty read reports the unreadable message.
class ITermProfilePickerSheet : public QDialog {
    Q_OBJECT
public:
    explicit ITermProfilePickerSheet(QWidget *parent = nullptr,
                                     const QString &preferencesPath = defaultITermPreferencesPath());

    // Reads the file again; called when the sheet is shown.
    void loadProfiles();
    const QList<ITermProfileSummary> &profiles() const { return m_profiles; }
    QString selectedId() const;
    void setSelectedId(const QString &id);
    QString preferencesPath() const { return m_path; }
    void setPreferencesPath(const QString &path);

    void importSelected();
    void importProfile(const ITermProfileSummary &profile);

signals:
    void profileImported(const obre::ITermProfileSummary &profile);
    void errorReported(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseFile();
    void updateImportButton();

    QString m_path;
    QList<ITermProfileSummary> m_profiles;
    QListWidget *m_list;
    // Shown instead of the list while there are no profiles; as tall as its text.
    QWidget *m_empty;
    QPushButton *m_import;
};

} // namespace obre
