/*
 * Checks the helpers that move between a Qt dialog and the fixed-size, nul-separated record. Bar
 * filters become nul lists ending in two nuls, and strings are padded with nuls to 255 characters
 * or cut to that length. Results are read up to the first nul, and nul lists turn back into Qt
 * name filters.
 */
#include <gtest/gtest.h>

#include "dialogs/OpenFileRecord.h"

namespace {

using namespace mdlDlgBox;

// fromUtf8 with an explicit length keeps embedded nuls, where a plain C string would end.
QString withNuls(const char* text, int length) { return QString::fromUtf8(text, length); }

TEST(OpenFileRecord, FilterBarsBecomeNulsAndTwoNulsEndIt) {
    const QString converted = nulSeparatedFilter(QStringLiteral("SWF Movie (*.SWF)|*.swf"));
    EXPECT_EQ(converted.size(), 25);
    EXPECT_EQ(converted, withNuls("SWF Movie (*.SWF)\0*.swf\0\0", 25));
    // Every bar becomes a nul and ";" inside a pattern stays, giving 1+1+3+1+1+1+7+1+1 = 17.
    EXPECT_EQ(nulSeparatedFilter(QStringLiteral("A|*.a|B|*.b;*.c")), withNuls("A\0*.a\0B\0*.b;*.c\0\0", 17));
    EXPECT_EQ(nulSeparatedFilter(QString()), withNuls("\0\0", 2));
}

TEST(OpenFileRecord, BuffersAreTwoHundredFiftyFiveCharacters) {
    const QString initial = nulPaddedBuffer(QStringLiteral("*.swf"));
    ASSERT_EQ(initial.size(), 255);
    EXPECT_TRUE(initial.startsWith(QStringLiteral("*.swf")));
    // 255 − 5 = 250 nuls of padding follow the text.
    EXPECT_EQ(initial.count(QChar(0)), 250);
    EXPECT_EQ(nulPaddedBuffer(QString()), QString(255, QChar(0)));
    EXPECT_EQ(nulPaddedBuffer(QString(300, QLatin1Char('x'))).size(), 255);
}

TEST(OpenFileRecord, ResultIsTheTextBeforeTheFirstNul) {
    EXPECT_EQ(textBeforeNul(withNuls("/m/intro.swf\0\0junk", 19)), QStringLiteral("/m/intro.swf"));
    EXPECT_EQ(textBeforeNul(QString(255, QChar(0))), QString());
    EXPECT_EQ(textBeforeNul(QStringLiteral("no nul")), QStringLiteral("no nul"));
}

TEST(OpenFileRecord, QtFiltersFromTheNulList) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"SWF Movie (*.SWF)|*.swf", {QStringLiteral("SWF Movie (*.SWF) (*.swf)")}},
        {"Movies|*.swf;*.spl|All files|*.*",
         {QStringLiteral("Movies (*.swf *.spl)"), QStringLiteral("All files (*.*)")}},
        {"Lonely description", {}},
        {"", {}},
    };
    // A description without a pattern gives no filter, and ";" between patterns becomes a space.
    for (const Case& c : cases)
        EXPECT_EQ(qtNameFilters(nulSeparatedFilter(QString::fromUtf8(c.filter))), c.expected) << c.filter;
}

}  // namespace
