// ShowOpenDialog end to end: how the dialog is set up, and the two result
// strings for every outcome. Most cases decide the outcome with an injected
// runner; two drive the real modal dialog.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "dialogs/OpenFileDialog.h"
#include "dialogs/RussianFileTypes.h"
#include "dialogs/mdlDlgBox.h"

namespace {

using namespace mdlDlgBox;

// The filter in the bar-separated form that ShowOpenDialog takes: a description, a bar, then the
// pattern. It becomes one Qt name filter and a 25-character nul list, as the first test checks.
const QString kFilter = QStringLiteral("SWF Movie (*.SWF)|*.swf");

// Fixture for the injected-runner cases; each run() overwrites `seen` with how the dialog was set
// up when the runner was called.
class OpenDialogTest : public ::testing::Test {
protected:
    // Clears the runner after each test, since the installed lambda captures this fixture's `this`
    // and must not outlive it.
    void TearDown() override { setOpenDialogRunner({}); }

    // Runs ShowOpenDialog with a runner that records the dialog and returns `outcome`.
    void run(std::optional<QString> outcome, const QString& title = QString()) {
        // The runner replaces showing the dialog: it copies the dialog's state at that moment and
        // returns the outcome. nullopt plays a cancel, and a string plays a chosen path.
        setOpenDialogRunner([this, outcome](QFileDialog& dialog) {
            seen.parent = dialog.parentWidget();
            seen.title = dialog.windowTitle();
            seen.filters = dialog.nameFilters();
            seen.selectedFilter = dialog.selectedNameFilter();
            // The name box text is only reachable on OpenFileDialog, so this cast relies on
            // ShowOpenDialog handing the runner that subclass.
            seen.nameText = static_cast<OpenFileDialog&>(dialog).fileNameText();
            seen.fileMode = dialog.fileMode();
            seen.acceptMode = dialog.acceptMode();
            seen.modality = dialog.windowModality();
            return outcome;
        });
        // "*.swf" is the initial name. The results are read back from DlgFileName and
        // DlgFileTitle, and the record from DlgOfn().
        ShowOpenDialog(&owner, kFilter, QStringLiteral("*.swf"), title);
    }

    struct Seen {
        QWidget* parent = nullptr;
        QString title, selectedFilter, nameText;
        QStringList filters;
        QFileDialog::FileMode fileMode{};
        QFileDialog::AcceptMode acceptMode{};
        Qt::WindowModality modality{};
    } seen;
    QWidget owner;
};

TEST_F(OpenDialogTest, DialogIsSetUpFromTheArguments) {
    run(std::nullopt);
    EXPECT_EQ(seen.parent, &owner);
    EXPECT_EQ(seen.title, standardOpenDialogTitle());
    // "SWF Movie (*.SWF)|*.swf" becomes the description followed by its pattern in parentheses,
    // and that lone filter is also the selected one.
    EXPECT_EQ(seen.filters, QStringList{QStringLiteral("SWF Movie (*.SWF) (*.swf)")});
    EXPECT_EQ(seen.selectedFilter, QStringLiteral("SWF Movie (*.SWF) (*.swf)"));
    EXPECT_EQ(seen.nameText, QStringLiteral("*.swf"));
    EXPECT_EQ(seen.fileMode, QFileDialog::AnyFile);  // a typed new name is allowed
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.modality, Qt::WindowModal);

    const OpenFileRecord& record = DlgOfn();
    // 25 is "SWF Movie (*.SWF)" (17) plus a nul, "*.swf" (5) plus a nul, and the closing nul. 255
    // is the length of the nul-padded buffers.
    EXPECT_EQ(record.flags, 0x80806u);
    EXPECT_EQ(record.filter.size(), 25);
    EXPECT_EQ(record.maxFile, 255);
    EXPECT_EQ(record.maxFileTitle, 255);
    EXPECT_EQ(record.filterIndex, 0);
}

TEST_F(OpenDialogTest, ChoiceGivesPathAndNameAndCancelEmptiesBoth) {
    // The path comes back unchanged, and the title is its last component.
    run(QStringLiteral("/home/user/Movies/intro.swf"));
    EXPECT_EQ(DlgFileName, QStringLiteral("/home/user/Movies/intro.swf"));
    EXPECT_EQ(DlgFileTitle, QStringLiteral("intro.swf"));

    // A cancel after a choice must empty both strings, so nothing from the earlier run survives.
    run(std::nullopt);
    EXPECT_TRUE(DlgFileName.isEmpty());
    EXPECT_TRUE(DlgFileTitle.isEmpty());
}

TEST_F(OpenDialogTest, LongPathsAreReturnedWhole) {
    // 6 + 300 + 10 = 316 characters, longer than the record's 255-character buffers, yet both
    // results come back uncut.
    const QString path = QStringLiteral("/deep/") + QString(300, QLatin1Char('d')) + QStringLiteral("/movie.swf");
    run(path);
    EXPECT_EQ(DlgFileName, path);
    EXPECT_EQ(DlgFileTitle, QStringLiteral("movie.swf"));
}

TEST_F(OpenDialogTest, GivenTitleIsKeptUntilAnotherIsGiven) {
    run(std::nullopt, QStringLiteral("Выбор фильма"));
    EXPECT_EQ(seen.title, QStringLiteral("Выбор фильма"));
    // An empty title argument does not reset the record's title to the standard one; only a
    // non-empty title replaces it.
    run(std::nullopt);  // empty: the earlier title stays in the record
    EXPECT_EQ(seen.title, QStringLiteral("Выбор фильма"));
    run(std::nullopt, QStringLiteral("Другой"));
    EXPECT_EQ(seen.title, QStringLiteral("Другой"));
}

// The real modal dialog, driven from a timer inside its event loop.
class RealOpenDialogTest : public ::testing::Test {
protected:
    // The typed names are resolved inside this folder, so the test stops if it could not be made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Types `name` into the open dialog's name box and presses Open; then
    // cancels whatever is still open.
    void typeAndAccept(const QString& name) {
        // A zero timer fires once ShowOpenDialog's modal loop is running, when the dialog is the
        // active modal widget. Without such a dialog the callback does nothing.
        QTimer::singleShot(0, [this, name] {
            auto* dialog = qobject_cast<OpenFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Read before anything is typed, to check the initial name passed to ShowOpenDialog.
            nameBoxBefore = dialog->fileNameText();
            // The typed name is relative, so it is resolved against this folder.
            dialog->setDirectory(folder.path());
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            dialog->accept();
            // If accept() refused the name, the dialog is still shown; that is the only sign of a
            // refusal here.
            stayedOpen = dialog->isVisible();
            if (stayedOpen) {
                // A refusal must come with the message box named "dlgFolderMissing" as a child of
                // the dialog.
                warned = dialog->findChild<QMessageBox*>(QStringLiteral("dlgFolderMissing")) != nullptr;
                // Rejecting ends the modal loop, so ShowOpenDialog returns and the test goes on.
                dialog->reject();
            }
        });
        ShowOpenDialog(&owner, kFilter, QStringLiteral("*.swf"), QString());
    }

    QTemporaryDir folder;
    QWidget owner;
    QString nameBoxBefore;
    bool stayedOpen = false;
    bool warned = false;
};

TEST_F(RealOpenDialogTest, TypedNameOfAMissingFileInAnExistingFolderIsReturned) {
    typeAndAccept(QStringLiteral("not yet.swf"));
    EXPECT_EQ(nameBoxBefore, QStringLiteral("*.swf"));
    EXPECT_FALSE(stayedOpen);
    // The file does not exist, but AnyFile mode lets the name through because its folder does.
    EXPECT_EQ(DlgFileName, QDir(folder.path()).filePath(QStringLiteral("not yet.swf")));
    EXPECT_EQ(DlgFileTitle, QStringLiteral("not yet.swf"));
}

TEST_F(RealOpenDialogTest, MissingFolderKeepsTheDialogOpenAndCancelGivesNothing) {
    // The folder part of this name does not exist under the temporary folder.
    typeAndAccept(QStringLiteral("no such folder/intro.swf"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(warned);
    // Cancel after the refusal leaves both results empty.
    EXPECT_TRUE(DlgFileName.isEmpty());
    EXPECT_TRUE(DlgFileTitle.isEmpty());
}

}  // namespace

namespace {

// Qt's own Russian translation, loaded at start-up, speaks for every part of
// the dialog that the program does not label by hand.
TEST(OpenDialogLanguageTest, EveryTextOfTheDialogIsRussian) {
    // The dialog has no parent. Showing it and processing events fills the view models and the
    // sidebar before their texts are read.
    mdlDlgBox::OpenFileDialog dialog(nullptr);
    dialog.show();
    QApplication::processEvents();

    auto texts = QStringList{};
    for (const auto* label : dialog.findChildren<QLabel*>()) texts << label->text();
    for (const auto* button : dialog.findChildren<QAbstractButton*>()) {
        texts << button->text();
        texts << button->toolTip();
    }
    // Column headers come from the tree view's model, not from labels, so they are collected
    // separately.
    const auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    for (int column = 0; column < tree->model()->columnCount(); ++column)
        texts << tree->model()->headerData(column, Qt::Horizontal).toString();
    const auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    for (int row = 0; row < sidebar->model()->rowCount(); ++row)
        texts << sidebar->model()->index(row, 0).data().toString();

    // Both sides are compared with '&' removed, so a mnemonic marker such as "&Open" cannot hide
    // an untranslated word.
    const QStringList english{"Computer", "Name", "Size", "Type", "Date Modified", "Look in:", "File name:",
                              "Files of type:", "&Open", "Cancel", "Back", "Forward", "Parent Directory",
                              "Create New Folder", "List View", "Detail View"};
    for (const QString& text : texts)
        for (const QString& word : english) EXPECT_NE(QString(text).remove(QLatin1Char('&')), QString(word).remove(QLatin1Char('&'))) << text.toStdString();
    // These positive checks show that headers and sidebar entries were really gathered, not just
    // free of English.
    EXPECT_TRUE(texts.contains(QStringLiteral("Имя")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Компьютер")));
}

TEST(OpenDialogLanguageTest, FileTypesAreNamedInRussian) {
    // A folder is named "Папка". A file is named by its upper-cased extension in quotes, so
    // intro.swf gives Файл "SWF".
    const mdlDlgBox::RussianFileTypes types;
    QTemporaryDir dir;
    QFile movie(dir.filePath(QStringLiteral("intro.swf")));
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.close();
    EXPECT_EQ(types.type(QFileInfo(dir.path())), QStringLiteral("Папка"));
    EXPECT_EQ(types.type(QFileInfo(movie.fileName())), QStringLiteral("Файл \"SWF\""));
}

}  // namespace
