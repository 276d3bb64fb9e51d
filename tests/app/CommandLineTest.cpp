/*
 * Tests for argumentText and movieFromArgumentText. argumentText wraps each argument in double
 * quotes and joins them with single spaces. movieFromArgumentText drops the first and last
 * character, whether they are quotes or not, and takes the file name from after the last slash or
 * backslash. The table-driven cases print the input text when a check fails.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

TEST(CommandLine, ArgumentTextQuotesEachArgumentAndJoinsWithBlanks) {
    // An empty list gives an empty string, not a pair of quotes.
    EXPECT_EQ(app::argumentText({}), QString());
    EXPECT_TRUE(app::argumentText({}).isEmpty());
    EXPECT_EQ(app::argumentText({QStringLiteral("/m/intro.swf")}), QStringLiteral("\"/m/intro.swf\""));
    EXPECT_EQ(app::argumentText({QStringLiteral("/My Movies/first movie.swf")}),
              QStringLiteral("\"/My Movies/first movie.swf\""));
    EXPECT_EQ(app::argumentText({QStringLiteral("/a.swf"), QStringLiteral("/b.swf")}),
              QStringLiteral("\"/a.swf\" \"/b.swf\""));
    // An empty argument still gets its quotes.
    EXPECT_EQ(app::argumentText({QString()}), QStringLiteral("\"\""));
}

TEST(CommandLine, PathAndFileNameFromTheArgumentText) {
    struct Case {
        const char* text;
        const char* path;
        const char* fileName;
    };
    // A name without any separator gives an empty file name, as does a trailing separator. Several
    // quoted arguments come back as one path that keeps the inner quotes.
    const Case cases[] = {
        {R"("C:\Movies\intro.swf")", R"(C:\Movies\intro.swf)", "intro.swf"},
        {R"("C:\My Movies\first movie.swf")", R"(C:\My Movies\first movie.swf)", "first movie.swf"},
        // Without quotes the first and last characters go all the same.
        {R"(C:\Movies\intro.swf)", R"(:\Movies\intro.sw)", "intro.sw"},
        {R"("intro.swf")", "intro.swf", ""},
        {R"("C:\Movies\")", R"(C:\Movies\)", ""},
        {R"("")", "", ""},
        {R"("C:\a.swf" "D:\b.swf")", R"(C:\a.swf" "D:\b.swf)", "b.swf"},
        // Linux paths: "/" separates as well.
        {R"("/home/user/Movies/intro.swf")", "/home/user/Movies/intro.swf", "intro.swf"},
        {R"("/home/user/My Movies/first movie.swf")", "/home/user/My Movies/first movie.swf", "first movie.swf"},
        {R"("/home/user/Movies/")", "/home/user/Movies/", ""},
        {R"("/mixed\dir/name.swf")", R"(/mixed\dir/name.swf)", "name.swf"},
        {R"("C:\dir/name.swf")", R"(C:\dir/name.swf)", "name.swf"},
        {R"("/a.swf" "/b.swf")", R"(/a.swf" "/b.swf)", "b.swf"},
    };
    for (const Case& c : cases) {
        const auto movie = app::movieFromArgumentText(QString::fromUtf8(c.text));
        ASSERT_TRUE(movie.has_value()) << c.text;
        EXPECT_EQ(movie->path, QString::fromUtf8(c.path)) << c.text;
        EXPECT_EQ(movie->fileName, QString::fromUtf8(c.fileName)) << c.text;
    }
}

TEST(CommandLine, EmptyOrOneCharacterNamesNoMovie) {
    // Fewer than two characters name no movie, while two quotes give an empty path.
    EXPECT_FALSE(app::movieFromArgumentText(QString()).has_value());
    EXPECT_FALSE(app::movieFromArgumentText(QStringLiteral("x")).has_value());
    EXPECT_FALSE(app::movieFromArgumentText(QStringLiteral("\"")).has_value());
}

TEST(CommandLine, LinuxArgumentsRoundTrip) {
    // Characters outside ASCII and a space must survive quoting and unquoting.
    const QStringList argv{QStringLiteral("/srv/films/é кино.swf")};
    const auto movie = app::movieFromArgumentText(app::argumentText(argv));
    ASSERT_TRUE(movie.has_value());
    EXPECT_EQ(movie->path, argv.first());
    EXPECT_EQ(movie->fileName, QStringLiteral("é кино.swf"));
}

}  // namespace
