#pragma once
// mdlDlgBox: the open-file dialog and the About box for the rest of the
// program. The open-file dialog leaves its outcome in DlgFileName and
// DlgFileTitle, which the caller reads right after ShowOpenDialog returns.

#include <QString>
#include <functional>
#include <optional>

#include "dialogs/OpenFileRecord.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace mdlDlgBox {

// Full path and bare file name of the last run; empty at start and after a
// run without a choice.
extern QString DlgFileName;
extern QString DlgFileTitle;

// Fills the record from the arguments and runs the dialog modally over the
// owner. `filter` holds "description|pattern" pairs separated by "|"; an
// empty title keeps the earlier one, or the standard title when none was set.
void ShowOpenDialog(QWidget* owner, const QString& filter, const QString& initialText, const QString& title);

// Runs the dialog on the record and sets DlgFileName and DlgFileTitle.
void RunOpenDialog();

// Shows the About box modally over the owner; returns when it is closed.
void ShowAboutBox(QWidget* owner, const QString& title, const QString& otherText);

// The record as the last ShowOpenDialog filled it (and the last run left it).
const OpenFileRecord& DlgOfn();

// How the dialogs are run: the default shows them modally. Tests put their
// own in place to inspect the set-up dialog and decide the outcome; an empty
// function restores the default.
using OpenDialogRunner = std::function<std::optional<QString>(QFileDialog&)>;
using AboutBoxRunner = std::function<void(QMessageBox&)>;
void setOpenDialogRunner(OpenDialogRunner runner);
void setAboutBoxRunner(AboutBoxRunner runner);

}  // namespace mdlDlgBox
