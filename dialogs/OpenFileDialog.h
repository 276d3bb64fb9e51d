#pragma once
// The modal open-file dialog that stands in for the system's one: a Qt file
// dialog set up from the module's record, which returns a typed name of a file
// that does not exist as long as its folder does.

#include <QFileDialog>
#include <QString>
#include <optional>

#include "dialogs/OpenFileRecord.h"

namespace mdlDlgBox {

// The title shown when the caller gives none.
QString standardOpenDialogTitle();

class OpenFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit OpenFileDialog(QWidget* owner);

    // Owner, filters, initial file text and title from the record.
    void configure(const OpenFileRecord& record);

    // The text in the file-name box.
    QString fileNameText() const;

public Q_SLOTS:
    // Refuses a typed path whose folder does not exist, and a wildcard (the
    // listing is filtered already); everything else is returned as typed.
    void accept() override;
};

// Runs the dialog modally: the chosen path, or nothing after a cancel.
std::optional<QString> execOpenFileDialog(QFileDialog& dialog);

}  // namespace mdlDlgBox
