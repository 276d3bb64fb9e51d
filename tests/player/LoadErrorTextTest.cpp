/*
 * Checks that each load error kind becomes a Russian message naming the file. An empty file name
 * drops the colon and the name, and LoadErrorKind::None gives an empty string.
 */
#include <gtest/gtest.h>

#include "player/LoadErrorText.h"

namespace {

using swf::LoadErrorKind;

TEST(LoadErrorText, NamesTheReasonAndTheFile) {
    struct Case {
        LoadErrorKind kind;
        const char* fileName;
        const char* expected;
    };
    const Case cases[] = {
        {LoadErrorKind::FileNotFound, "intro.swf", "Файл не найден: intro.swf"},
        {LoadErrorKind::Unreadable, "intro.swf", "Не удалось прочитать файл: intro.swf"},
        {LoadErrorKind::NotSwf, "notes.txt", "Это не SWF-файл: notes.txt"},
        {LoadErrorKind::Corrupt, "broken.swf", "Файл повреждён: broken.swf"},
        {LoadErrorKind::TooLarge, "huge.swf", "Файл слишком большой: huge.swf"},
        {LoadErrorKind::FileNotFound, "", "Файл не найден"},  // empty path from the command line
        {LoadErrorKind::None, "intro.swf", ""},
    };
    // The expected text doubles as the failure label.
    for (const Case& c : cases)
        EXPECT_EQ(player::loadErrorMessage(c.kind, QString::fromUtf8(c.fileName)), QString::fromUtf8(c.expected))
            << c.expected;
}

}  // namespace
