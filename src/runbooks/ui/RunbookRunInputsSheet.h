#pragma once

#include "runbooks/model/RunbookPipeline.h"

#include <QDialog>
#include <QMap>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace obre {

// The sheet that takes a run's input values before a review (or a dry run) starts: one field
// per declared input in the pipeline's order, a secret masked, a choice as its options, a
// boolean as a switch; a required input left empty, or a value of the wrong sort, keeps the
// run from starting and says why under its field.
class RunbookRunInputsSheet : public QDialog {
    Q_OBJECT
public:
    using Submit = std::function<void(const QMap<QString, QString> &values)>;

    RunbookRunInputsSheet(QList<RunbookInputVar> inputs, const QMap<QString, QString> &previous, bool dryRun,
                          Submit onSubmit, QWidget *parent = nullptr);

    // The values as the fields hold them now, by input key.
    QMap<QString, QString> values() const;
    QWidget *field(const QString &key) const { return m_fields.value(key); }
    QPushButton *startButton() const { return m_start; }
    // Checks the values; when they can start the run hands them over and closes.
    void submit();

private:
    void fitFields();

    QList<RunbookInputVar> m_inputs;
    Submit m_onSubmit;
    QMap<QString, QWidget *> m_fields;
    QMap<QString, QLabel *> m_problems;
    QPushButton *m_start = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace obre
