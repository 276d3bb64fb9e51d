// Date against times computed here from the calendar's rules (leap years,
// month lengths), with the local zone set by TZ.

#include <cmath>

#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

bool isLeap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 1970-01-01 to y-(m+1)-d, month possibly outside 0..11, counted year by year.
double referenceDays(long y, long m, long d) {
    y += static_cast<long>(std::floor(m / 12.0));
    m = ((m % 12) + 12) % 12;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    double days = 0;
    for (long year = 1970; year < y; ++year) days += isLeap(year) ? 366 : 365;
    for (long year = y; year < 1970; ++year) days -= isLeap(year) ? 366 : 365;
    for (long month = 0; month < m; ++month) days += lengths[month] + (month == 1 && isLeap(y) ? 1 : 0);
    return days + static_cast<double>(d - 1);
}

double referenceTime(long y, long m, long d, long h = 0, long mi = 0, long s = 0, long ms = 0) {
    return referenceDays(y, m, d) * 86400000.0 + static_cast<double>(h * 3600000 + mi * 60000 + s * 1000 + ms);
}

class DateTest : public ClassTest {
protected:
    TimeZone utc{"UTC0"};
    Value date(std::initializer_list<Value> args) { return make("Date", args); }
    double time(Value d) { return vm.toNumber(call(d, "getTime")); }
};

TEST_F(DateTest, ConstructorFieldsGiveTheReferenceTime) {
    struct Case { std::vector<double> args; double expected; };
    const Case cases[] = {
        {{2026, 11, 13, 1, 30}, referenceTime(2026, 11, 13, 1, 30)},
        {{2024, 1, 29}, referenceTime(2024, 1, 29)},               // leap day
        {{1900, 1, 29}, referenceTime(1900, 2, 1)},                // 1900 is not leap: rolls over
        {{2000, 1, 29, 23, 59, 59, 999}, referenceTime(2000, 1, 29, 23, 59, 59, 999)},
        {{99, 0}, referenceTime(1999, 0, 1)},                      // two-digit years are 19xx
        {{100, 0}, referenceTime(100, 0, 1)},
        {{2026, 13, 1}, referenceTime(2027, 1, 1)},                // month overflow
        {{2026, 0, 0}, referenceTime(2025, 11, 31)},               // day 0 is the last of the month before
        {{2026, -1, 15}, referenceTime(2025, 11, 15)},
        {{1969, 11, 31, 23, 59, 59, 999}, -1},
        {{1600, 1, 29, 12}, referenceTime(1600, 1, 29, 12)},
        {{2026, 5, 15, 10, 90}, referenceTime(2026, 5, 15, 11, 30)},  // minute overflow
    };
    for (const Case& c : cases) {
        std::vector<Value> args;
        for (double a : c.args) args.push_back(num(a));
        Value d = vm.construct(global("Date"), args);
        EXPECT_EQ(time(d), c.expected) << c.args[0] << "/" << c.args[1];
    }
}

TEST_F(DateTest, GettersSplitTheTimeIntoFields) {
    Value d = date({num(referenceTime(2026, 11, 13, 1, 30, 5, 250))});
    const std::pair<const char*, double> expected[] = {
        {"getFullYear", 2026}, {"getYear", 126}, {"getMonth", 11}, {"getDate", 13}, {"getDay", 0},
        {"getHours", 1}, {"getMinutes", 30}, {"getSeconds", 5}, {"getMilliseconds", 250},
        {"getUTCFullYear", 2026}, {"getUTCDay", 0}, {"getUTCHours", 1}, {"getTimezoneOffset", 0},
    };
    for (const auto& [method, value] : expected) EXPECT_EQ(vm.toNumber(call(d, method)), value) << method;
    // Before 1970 the weekday and fields still come out right: 1969-12-31 was a Wednesday.
    Value before = date({num(-1)});
    EXPECT_EQ(vm.toNumber(call(before, "getDay")), 3);
    EXPECT_EQ(vm.toNumber(call(before, "getMilliseconds")), 999);
    EXPECT_EQ(vm.toNumber(call(before, "getFullYear")), 1969);
}

TEST_F(DateTest, SettersChangeOnlyTheFieldsGiven) {
    const double start = referenceTime(2026, 11, 13, 1, 30, 5, 250);
    struct Case { const char* method; std::vector<double> args; double expected; };
    const Case cases[] = {
        {"setFullYear", {2020}, referenceTime(2020, 11, 13, 1, 30, 5, 250)},
        {"setFullYear", {2020, 1, 29}, referenceTime(2020, 1, 29, 1, 30, 5, 250)},
        {"setYear", {95}, referenceTime(1995, 11, 13, 1, 30, 5, 250)},
        {"setMonth", {1}, referenceTime(2026, 1, 13, 1, 30, 5, 250)},
        {"setMonth", {1, 30}, referenceTime(2026, 2, 2, 1, 30, 5, 250)},
        {"setDate", {40}, referenceTime(2027, 0, 9, 1, 30, 5, 250)},
        {"setHours", {25}, referenceTime(2026, 11, 14, 1, 30, 5, 250)},
        {"setHours", {3, 4, 5, 6}, referenceTime(2026, 11, 13, 3, 4, 5, 6)},
        {"setMinutes", {-1}, referenceTime(2026, 11, 13, 0, 59, 5, 250)},
        {"setSeconds", {7, 8}, referenceTime(2026, 11, 13, 1, 30, 7, 8)},
        {"setMilliseconds", {1000}, referenceTime(2026, 11, 13, 1, 30, 6, 0)},
        {"setUTCHours", {0}, referenceTime(2026, 11, 13, 0, 30, 5, 250)},
        {"setUTCDate", {1}, referenceTime(2026, 11, 1, 1, 30, 5, 250)},
        {"setTime", {0}, 0},
    };
    for (const Case& c : cases) {
        Value d = date({num(start)});
        std::vector<Value> args;
        for (double a : c.args) args.push_back(num(a));
        Value r = vm.callMethod(d, vm.atom(c.method), args);
        EXPECT_EQ(vm.toNumber(r), c.expected) << c.method;
        EXPECT_EQ(time(d), c.expected) << c.method;
    }
}

TEST_F(DateTest, ToStringUsesThePlayersFormat) {
    EXPECT_EQ(text(call(date({num(2026), num(11), num(13), num(1), num(30)}), "toString")),
              "Sun Dec 13 01:30:00 GMT+0000 2026");
    EXPECT_EQ(text(call(date({num(1999), num(0), num(1)}), "toString")), "Fri Jan 1 00:00:00 GMT+0000 1999");
    // Conversion to a string goes through toString; to a number through valueOf.
    Value d = date({num(86400000)});
    EXPECT_EQ(vm.toUtf8(d), "Fri Jan 2 00:00:00 GMT+0000 1970");
    EXPECT_EQ(vm.toNumber(d), 86400000);
}

TEST_F(DateTest, InvalidDates) {
    Value d = date({num(NAN)});
    EXPECT_EQ(text(call(d, "toString")), "Invalid Date");
    EXPECT_TRUE(std::isnan(vm.toNumber(call(d, "getMonth"))));
    EXPECT_TRUE(std::isnan(vm.toNumber(call(d, "setDate", {num(3)}))));
    // setFullYear revives an invalid date from time 0.
    EXPECT_EQ(vm.toNumber(call(d, "setFullYear", {num(2001)})), referenceTime(2001, 0, 1));
    // Out of range (beyond 100 million days) is invalid.
    EXPECT_TRUE(std::isnan(time(date({num(8.64e15 + 1)}))));
    EXPECT_TRUE(std::isnan(vm.toNumber(call(date({num(0)}), "setMonth"))));
    // Methods on something that is not a date do nothing.
    EXPECT_TRUE(call(Value::object(vm.newObject()), "getTime").isUndefined());
    Value getTime = get(get(global("Date"), "prototype"), "getTime");
    EXPECT_TRUE(vm.call(getTime, Value::object(vm.newObject()), {}).isUndefined());
}

TEST_F(DateTest, UtcBuildsTimesWithoutTheLocalZone) {
    Value utcFn = get(global("Date"), "UTC");
    auto utc = [&](std::vector<double> a) {
        std::vector<Value> args;
        for (double x : a) args.push_back(num(x));
        return vm.toNumber(vm.call(utcFn, global("Date"), args));
    };
    EXPECT_EQ(utc({2026, 11, 13, 1, 30}), referenceTime(2026, 11, 13, 1, 30));
    EXPECT_EQ(utc({70, 0}), 0);
    EXPECT_TRUE(std::isnan(utc({})));
}

TEST_F(DateTest, WithoutArgumentsItIsNow) {
    double before = static_cast<double>(std::time(nullptr)) * 1000;
    double t = time(date({}));
    EXPECT_GE(t, before - 1000);
    EXPECT_LE(t, before + 5000);
    // Called as a function it is a string of the current time.
    EXPECT_NE(text(vm.call(global("Date"), Value(), {})).find("GMT+0000"), std::string::npos);
}

TEST_F(DateTest, SubclassesGetADateThroughSuper) {
    // A subclass made the AS2 way: prototype chained to Date's; the constructor calls Date on `this`.
    Object* subProto = vm.newObject(get(global("Date"), "prototype").asObject());
    Object* instance = vm.newObject(subProto);
    vm.extraRoots.push_back(Value::object(instance));
    Value a[1] = {num(1000)};
    vm.call(global("Date"), Value::object(instance), a);
    EXPECT_EQ(time(Value::object(instance)), 1000);
    // A plain call with some other `this` does not turn it into a date.
    vm.call(global("Date"), Value::object(vm.global), a);
    EXPECT_TRUE(call(Value::object(vm.global), "getTime").isUndefined());
}

struct ZoneCase { const char* tz; double utcTime; const char* text; double offsetMinutes; double localHours; };

class DateZoneTest : public ClassTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(DateZoneTest, LocalFieldsFollowTheZone) {
    const ZoneCase& c = GetParam();
    TimeZone zone(c.tz);
    Value d = make("Date", {num(c.utcTime)});
    EXPECT_EQ(text(call(d, "toString")), c.text);
    EXPECT_EQ(vm.toNumber(call(d, "getTimezoneOffset")), c.offsetMinutes);
    EXPECT_EQ(vm.toNumber(call(d, "getHours")), c.localHours);
    EXPECT_EQ(vm.toNumber(call(d, "getUTCHours")), 12);
    // Local fields given to the constructor come back as the same instant.
    Value again = make("Date", {call(d, "getFullYear"), call(d, "getMonth"), call(d, "getDate"),
                                call(d, "getHours"), call(d, "getMinutes")});
    EXPECT_EQ(vm.toNumber(call(again, "getTime")), c.utcTime);
}

// POSIX zone rules, so the test needs no time zone database.
INSTANTIATE_TEST_SUITE_P(
    Zones, DateZoneTest,
    ::testing::Values(
        ZoneCase{"XST-2", referenceTime(2026, 11, 13, 12), "Sun Dec 13 14:00:00 GMT+0200 2026", -120, 14},
        ZoneCase{"YST5", referenceTime(2026, 11, 13, 12), "Sun Dec 13 07:00:00 GMT-0500 2026", 300, 7},
        ZoneCase{"ZST-5:30", referenceTime(2026, 11, 13, 12), "Sun Dec 13 17:30:00 GMT+0530 2026", -330, 17},
        // Daylight saving: one hour more in summer.
        ZoneCase{"CET-1CEST,M3.5.0,M10.5.0/3", referenceTime(2026, 0, 15, 12), "Thu Jan 15 13:00:00 GMT+0100 2026",
                 -60, 13},
        ZoneCase{"CET-1CEST,M3.5.0,M10.5.0/3", referenceTime(2026, 6, 1, 12), "Wed Jul 1 14:00:00 GMT+0200 2026",
                 -120, 14}));

}  // namespace
}  // namespace swftest
