/*
 * Sets up a Qt widget file dialog from an OpenFileRecord and guards its accept step. The caller
 * constructs the dialog, calls configure with the record, then runs it through execOpenFileDialog.
 * configure sets the filters, title and initial name. accept keeps the dialog open on wildcard
 * text or on a path whose folder is missing. Otherwise it closes with Accepted, and the first
 * selected path becomes the result.
 */
#include "dialogs/OpenFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include "dialogs/RussianFileTypes.h"

namespace mdlDlgBox {

// configure falls back to this whenever the record's title is null or empty.
QString standardOpenDialogTitle() { return QStringLiteral("Открыть"); }

OpenFileDialog::OpenFileDialog(QWidget* owner) : QFileDialog(owner) {
    setObjectName(QStringLiteral("dlgOpenFile"));
    // The widget dialog everywhere, so the folder check below always applies.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile);  // the file need not exist
    // Shared by every dialog and never destroyed before them.
    static RussianFileTypes fileTypes;
    setIconProvider(&fileTypes);
    // With an owner only that window is blocked. Without one, exec still runs the dialog modally
    // for the whole application.
    if (owner) setWindowModality(Qt::WindowModal);
}

void OpenFileDialog::configure(const OpenFileRecord& record) {
    // An empty list leaves Qt's default filter in place.
    const QStringList filters = qtNameFilters(record.filter);
    if (!filters.isEmpty()) {
        setNameFilters(filters);
        // Index 0 and 1 both mean the first pair.
        const int index = record.filterIndex > 0 ? record.filterIndex - 1 : 0;
        // value falls back to the first filter when the index is past the end. With two filters
        // and filterIndex 5, index 4 is absent, so the first filter is selected.
        selectNameFilter(filters.value(index, filters.first()));
    }
    setWindowTitle(record.title.isEmpty() ? standardOpenDialogTitle() : record.title);
    // The padded buffer is cut at its first NUL, so "a.swf" followed by NULs gives "a.swf".
    // Without the line edit the name stays unset.
    if (auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        nameBox->setText(textBeforeNul(record.file));
}

QString OpenFileDialog::fileNameText() const {
    const auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return nameBox ? nameBox->text() : QString();
}

void OpenFileDialog::accept() {
    const QString typed = fileNameText();
    // Returning without the base accept keeps the dialog open.
    if (typed.contains(QLatin1Char('*')) || typed.contains(QLatin1Char('?'))) return;

    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.first());
        // A directory is passed on to the base accept. For anything else only the parent folder
        // must exist, not the file.
        if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
            // Shown modal to this dialog without a nested event loop; the dialog stays open.
            auto* warning = new QMessageBox(
                QMessageBox::Warning, windowTitle(),
                QStringLiteral("Папка не найдена:\n%1\nПроверьте правильность пути.").arg(chosen.absolutePath()),
                QMessageBox::Ok, this);
            warning->setObjectName(QStringLiteral("dlgFolderMissing"));
            warning->setAttribute(Qt::WA_DeleteOnClose);
            warning->open();
            return;
        }
    }
    QFileDialog::accept();
}

std::optional<QString> execOpenFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An empty first entry is treated the same as a cancel.
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    return files.first();
}

}  // namespace mdlDlgBox
