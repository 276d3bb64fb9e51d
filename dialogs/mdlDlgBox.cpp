/*
 * Keeps the module's one record and its two result strings. ShowOpenDialog fills the record and
 * calls RunOpenDialog. That builds a dialog, configures it from the record, runs it through the
 * installed runner or exec, and writes the chosen path back. ShowAboutBox runs the About box the
 * same way. Results last until the next run.
 */
#include "dialogs/mdlDlgBox.h"

#include <QFileInfo>

#include "dialogs/AboutBox.h"
#include "dialogs/OpenFileDialog.h"

namespace mdlDlgBox {

QString DlgFileName;
QString DlgFileTitle;

namespace {

// Lives for the whole program, so a title set once stays for later calls that pass none.
OpenFileRecord dlgOfn;
OpenDialogRunner openDialogRunner;
AboutBoxRunner aboutBoxRunner;

}  // namespace

const OpenFileRecord& DlgOfn() { return dlgOfn; }

void setOpenDialogRunner(OpenDialogRunner runner) { openDialogRunner = std::move(runner); }
void setAboutBoxRunner(AboutBoxRunner runner) { aboutBoxRunner = std::move(runner); }

void ShowOpenDialog(QWidget* owner, const QString& filter, const QString& initialText, const QString& title) {
    dlgOfn.owner = owner;
    dlgOfn.flags = kOpenDialogFlags;
    // Text is cut to 255 characters and padded: three characters get 252 NULs.
    dlgOfn.file = nulPaddedBuffer(initialText);
    dlgOfn.maxFile = kFileBufferLength;
    dlgOfn.fileTitle = nulPaddedBuffer(QString());
    dlgOfn.maxFileTitle = kFileBufferLength;
    dlgOfn.filter = nulSeparatedFilter(filter);
    dlgOfn.filterIndex = 0;
    if (!title.isEmpty()) dlgOfn.title = title;
    RunOpenDialog();
}

void RunOpenDialog() {
    std::optional<QString> chosen;
    {
        OpenFileDialog dialog(dlgOfn.owner);
        dialog.configure(dlgOfn);
        chosen = openDialogRunner ? openDialogRunner(dialog) : execOpenFileDialog(dialog);
    }
    // A cancel or an empty path clears both outputs.
    if (!chosen || chosen->isEmpty()) {
        DlgFileName.clear();
        DlgFileTitle.clear();
        return;
    }
    // The buffers take the whole path: no length limit beyond the system's own.
    dlgOfn.file = *chosen + QChar(0);
    // "/tmp/a.swf" gives "a.swf".
    dlgOfn.fileTitle = QFileInfo(*chosen).fileName() + QChar(0);
    // Reading back through textBeforeNul drops the appended NUL.
    DlgFileName = textBeforeNul(dlgOfn.file);
    DlgFileTitle = textBeforeNul(dlgOfn.fileTitle);
}

void ShowAboutBox(QWidget* owner, const QString& title, const QString& otherText) {
    AboutBox box(owner, title, otherText);
    // An installed runner replaces exec, so the box only appears if the runner shows it.
    if (aboutBoxRunner)
        aboutBoxRunner(box);
    else
        box.exec();
}

}  // namespace mdlDlgBox
