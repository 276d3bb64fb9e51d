// Date: a time value in ms since 1970 UTC, read and set in local time or UTC.
// Calendar arithmetic is done here on the proleptic Gregorian calendar; the C
// library only supplies the local time zone's offset at a given instant.

#include <chrono>
#include <cmath>
#include <ctime>

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/DateObjects.h"

namespace swf::avm1 {

namespace {

// One day in milliseconds: days times this, plus the time within the day, gives the time value.
constexpr double kMsPerDay = 86400000;
// This is 100,000,000 days on either side of 1970. timeClip turns any time beyond it into NaN.
constexpr double kMaxTime = 8.64e15;

// Holds the time value in ms since 1970 UTC, or NaN for an invalid date. Every getter and setter
// reads or replaces it.
struct DatePart final : NativePart {
    explicit DatePart(double t) : time(t) {}
    double time;
};

// Days since 1970-01-01 of a civil date (month 1..12), any year.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so the leap day falls at the end of a year and January and
    // February belong to the previous one. For 1970-01-01: y=1969, era=4, yoe=369, doy=306,
    // doe=135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    // C++ division truncates toward zero, so negative years are shifted down by 399 first to get
    // floor division by 400.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Gives the day of the March-based year: March 1 is 0 and January 1 is 306.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int month;  // 0..11
    int day;    // 1..31
};

// This is the inverse of daysFromCivil. z=0 gives era 4, doe 135080, yoe 369, doy 306, mp 10, so
// the result is year 1970, month 0, day 1.
Civil civilFromDays(int64_t z) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // For January and February (m <= 2), one is added back to the year, and the month is returned
    // 0-based.
    return {yoe + era * 400 + (m <= 2), m - 1, d};
}

double makeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return NAN;
    year = std::trunc(year), month = std::trunc(month), date = std::trunc(date);
    // Month overflow carries into the year. Month 13 gives year+1 and February; month -1 gives
    // year-1 and December.
    double ym = year + std::floor(month / 12);
    // Bounding the year keeps the int64 casts and daysFromCivil's arithmetic in range; larger
    // years become NaN.
    if (std::fabs(ym) > 400000) return NAN;
    double mn = month - std::floor(month / 12) * 12;
    // The date is added as a day offset from the first of the month, so date 0 is the last day of
    // the previous month and date 32 runs into the next month.
    return static_cast<double>(daysFromCivil(static_cast<int64_t>(ym), static_cast<int64_t>(mn) + 1, 1)) + date - 1;
}

double makeTime(double h, double m, double s, double ms) {
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms)) return NAN;
    // No field is range-checked. For example, makeTime(25,0,0,0) is 90000000 ms, more than a day,
    // and makeDate carries the excess into the next day.
    return std::trunc(h) * 3600000 + std::trunc(m) * 60000 + std::trunc(s) * 1000 + std::trunc(ms);
}

double makeDate(double day, double time) {
    if (!std::isfinite(day) || !std::isfinite(time)) return NAN;
    return day * kMsPerDay + time;
}

double timeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return NAN;
    // Adding 0.0 turns a -0 result into +0.
    return std::trunc(t) + 0.0;
}

// Local time minus UTC in ms at the UTC instant t (daylight saving included).
double localOffset(double t) {
    // A NaN time gets offset 0, so it is read as UTC.
    if (!std::isfinite(t)) return 0;
    double seconds = std::floor(t / 1000);
    // Outside time_t's comfortable range, use the offset of a nearby year with the same calendar.
    seconds = std::clamp(seconds, -2147483648.0 * 16, 2147483647.0 * 16);
    auto tt = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // When localtime_r fails, the offset is 0. tm_gmtoff is in seconds east of UTC, so 3600 gives
    // 3600000 ms.
    if (!localtime_r(&tt, &tm)) return 0;
    return static_cast<double>(tm.tm_gmtoff) * 1000;
}

double localTime(double t) { return t + localOffset(t); }
// The UTC instant of a local time (the offset in force just before it, as clocks go forward).
double utcOf(double local) {
    if (!std::isfinite(local)) return NAN;
    // The first pass guesses the UTC instant using the offset at local read as UTC, and the second
    // pass takes the offset at that guess. With a steady +1h offset, local 12:00 gives a guess of
    // 11:00 UTC, and the result is 11:00 UTC.
    return local - localOffset(local - localOffset(local));
}

struct Fields {
    double year, month, date, hours, minutes, seconds, ms, day;
};

Fields split(double t) {
    // floor keeps within in [0, kMsPerDay) for times before 1970. For example, t=-1 gives day -1
    // and 23:59:59.999 on 1969-12-31.
    double day = std::floor(t / kMsPerDay);
    double within = t - day * kMsPerDay;
    Civil c = civilFromDays(static_cast<int64_t>(day));
    // Day 0 (1970-01-01) gives 4, which matches "Thu" in formatDate's table. For day -5, fmod
    // gives -1, and the correction below turns it into 6.
    double weekday = std::fmod(day + 4, 7);
    if (weekday < 0) weekday += 7;
    return {static_cast<double>(c.year), static_cast<double>(c.month), static_cast<double>(c.day),
            std::floor(within / 3600000), std::fmod(std::floor(within / 60000), 60),
            std::fmod(std::floor(within / 1000), 60), std::fmod(within, 1000), weekday};
}

double nowMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string twoDigits(double v) {
    int i = static_cast<int>(v);
    // This only handles 0..99; 7 gives "07".
    return std::string(1, static_cast<char>('0' + i / 10)) + static_cast<char>('0' + i % 10);
}

std::string formatDate(double t) {
    if (std::isnan(t)) return "Invalid Date";
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    double offset = localOffset(t);
    // The offset is taken at the UTC instant, and the fields come from the shifted time. An offset
    // of -18000000 gives offMin -300, which prints as "GMT-0500".
    Fields f = split(t + offset);
    int offMin = static_cast<int>(offset / 60000);
    int absMin = std::abs(offMin);
    std::string out = std::string(days[static_cast<int>(f.day)]) + " " + months[static_cast<int>(f.month)] + " " +
                      std::to_string(static_cast<int>(f.date)) + " " + twoDigits(f.hours) + ":" +
                      twoDigits(f.minutes) + ":" + twoDigits(f.seconds) + " GMT" + (offMin < 0 ? "-" : "+") +
                      twoDigits(absMin / 60) + twoDigits(absMin % 60) + " " +
                      std::to_string(static_cast<long long>(f.year));
    return out;
}

// Time from constructor-style fields: year, month [, date, hours, minutes, seconds, ms].
double timeFromFields(Vm& vm, std::span<const Value> args) {
    // Callers must pass at least one argument. Missing fields default to month 0, date 1, and
    // midnight.
    double year = vm.toNumber(args[0]);
    double fields[7] = {year, 0, 1, 0, 0, 0, 0};
    for (size_t i = 1; i < args.size() && i < 7; ++i) fields[i] = vm.toNumber(args[i]);
    // Years 0..99 become 1900..1999 (95 gives 1995). This is checked after the loop, using the
    // original year.
    if (std::isfinite(year) && std::trunc(year) >= 0 && std::trunc(year) <= 99) fields[0] = 1900 + std::trunc(year);
    return makeDate(makeDay(fields[0], fields[1], fields[2]), makeTime(fields[3], fields[4], fields[5], fields[6]));
}

Value dateCall(Vm& vm, Value, std::span<const Value>) { return vm.str(formatDate(nowMs())); }

Value dateConstruct(Vm& vm, Value self, std::span<const Value> args) {
    double t;
    // With no arguments, or a single undefined one, the time is now. A single other argument is a
    // time value in ms. Two or more arguments are fields in local time.
    if (args.empty() || (args.size() == 1 && args[0].isUndefined())) t = nowMs();
    else if (args.size() == 1) t = timeClip(vm.toNumber(args[0]));
    else t = timeClip(utcOf(timeFromFields(vm, args)));
    attachPart<DatePart>(self, t);
    return self;
}

// Super calls and Date() on an instance also attach the part.
Value dateSuperCall(Vm& vm, Value self, std::span<const Value> args) {
    // Only an object that inherits from Date and has no DatePart yet is constructed in place.
    // Every other call returns the current time as text and ignores the arguments.
    if (!partOf<DatePart>(self) && inheritsFrom(vm, self, "Date")) return dateConstruct(vm, self, args);
    return dateCall(vm, self, args);
}

Value utc(Vm& vm, Value, std::span<const Value> args) {
    // The fields are read as UTC: there is no utcOf here, unlike the constructor.
    if (args.empty()) return Value::number(NAN);
    return Value::number(timeClip(timeFromFields(vm, args)));
}

enum class Field { FullYear, Year, Month, Date, Day, Hours, Minutes, Seconds, Milliseconds };

template <Field F, bool Utc>
Value getter(Vm&, Value self, std::span<const Value>) {
    DatePart* d = partOf<DatePart>(self);
    if (!d) return Value();
    if (std::isnan(d->time)) return Value::number(NAN);
    // The local getters split the time shifted by the local offset, and the UTC getters split the
    // stored time as is.
    Fields f = split(Utc ? d->time : localTime(d->time));
    switch (F) {
    case Field::FullYear: return Value::number(f.year);
    // For 2024 this gives 124.
    case Field::Year: return Value::number(f.year - 1900);
    case Field::Month: return Value::number(f.month);
    case Field::Date: return Value::number(f.date);
    case Field::Day: return Value::number(f.day);
    case Field::Hours: return Value::number(f.hours);
    case Field::Minutes: return Value::number(f.minutes);
    case Field::Seconds: return Value::number(f.seconds);
    case Field::Milliseconds: return Value::number(f.ms);
    }
    return Value();
}

Value getTime(Vm&, Value self, std::span<const Value>) {
    DatePart* d = partOf<DatePart>(self);
    return d ? Value::number(d->time) : Value();
}

Value getTimezoneOffset(Vm&, Value self, std::span<const Value>) {
    DatePart* d = partOf<DatePart>(self);
    if (!d) return Value();
    if (std::isnan(d->time)) return Value::number(NAN);
    // The sign is flipped and the value is in minutes, so a zone at UTC+2 gives -120.
    return Value::number(-localOffset(d->time) / 60000);
}

Value setTime(Vm& vm, Value self, std::span<const Value> args) {
    DatePart* d = partOf<DatePart>(self);
    if (!d) return Value();
    // With no argument, the time becomes NaN, making the date invalid.
    d->time = timeClip(argNumber(vm, args, 0, NAN));
    return Value::number(d->time);
}

// Setters change the fields from F on, as many as were given; the rest keep their values.
template <Field F, bool Utc>
Value setter(Vm& vm, Value self, std::span<const Value> args) {
    DatePart* d = partOf<DatePart>(self);
    if (!d) return Value();
    double t = d->time;
    bool yearSetter = F == Field::FullYear || F == Field::Year;
    if (std::isnan(t)) {
        // Only the year setters can revive an invalid date; they start from time 0 (1970-01-01
        // UTC, seen in local time for the local setters).
        if (!yearSetter) return Value::number(NAN);
        t = 0;
    }
    double base = Utc ? t : localTime(t);
    Fields f = split(base);
    // Reads argument i into the field only when it was passed, so the fields that follow keep the
    // split values.
    auto given = [&](size_t i, double& field) {
        if (i < args.size()) field = vm.toNumber(args[i]);
    };
    switch (F) {
    case Field::Year:
        given(0, f.year);
        // Only setYear maps 0..99 to the 1900s; setFullYear(95) means the year 95.
        if (std::isfinite(f.year) && std::trunc(f.year) >= 0 && std::trunc(f.year) <= 99) f.year = 1900 + std::trunc(f.year);
        given(1, f.month);
        given(2, f.date);
        break;
    case Field::FullYear: given(0, f.year); given(1, f.month); given(2, f.date); break;
    case Field::Month: given(0, f.month); given(1, f.date); break;
    case Field::Date: given(0, f.date); break;
    case Field::Hours: given(0, f.hours); given(1, f.minutes); given(2, f.seconds); given(3, f.ms); break;
    case Field::Minutes: given(0, f.minutes); given(1, f.seconds); given(2, f.ms); break;
    case Field::Seconds: given(0, f.seconds); given(1, f.ms); break;
    case Field::Milliseconds: given(0, f.ms); break;
    case Field::Day: break;
    }
    if (args.empty()) f.year = NAN;  // a setter without its value makes an invalid date
    // Fields are not range-checked, and makeDay and makeTime carry any overflow. On January 31,
    // setMonth(13) gives February 31 of the next year, which becomes March 3 when that year is not
    // a leap year.
    double local = makeDate(makeDay(f.year, f.month, f.date), makeTime(f.hours, f.minutes, f.seconds, f.ms));
    // The local setters convert the rebuilt local time back to UTC, and the UTC setters store it
    // directly.
    d->time = timeClip(Utc ? local : utcOf(local));
    return Value::number(d->time);
}

Value toStringFn(Vm& vm, Value self, std::span<const Value>) {
    DatePart* d = partOf<DatePart>(self);
    // A non-Date self prints as a plain object instead of a date.
    if (!d) return vm.str("[object Object]");
    return vm.str(formatDate(d->time));
}

}  // namespace

void registerDateClass(Vm& vm) {
    Object* p = vm.newObject();
    FunctionObject* ctor = vm.newNative(dateSuperCall, p);
    // Calling Date as a function goes through dateSuperCall, while new Date goes through
    // dateConstruct.
    ctor->constructor = dateConstruct;
    vm.defineNative(ctor, "UTC", utc);
    struct Entry { const char* name; NativeFn fn; };
    const Entry methods[] = {
        {"getFullYear", getter<Field::FullYear, false>}, {"getUTCFullYear", getter<Field::FullYear, true>},
        {"getYear", getter<Field::Year, false>}, {"getUTCYear", getter<Field::Year, true>},
        {"getMonth", getter<Field::Month, false>}, {"getUTCMonth", getter<Field::Month, true>},
        {"getDate", getter<Field::Date, false>}, {"getUTCDate", getter<Field::Date, true>},
        {"getDay", getter<Field::Day, false>}, {"getUTCDay", getter<Field::Day, true>},
        {"getHours", getter<Field::Hours, false>}, {"getUTCHours", getter<Field::Hours, true>},
        {"getMinutes", getter<Field::Minutes, false>}, {"getUTCMinutes", getter<Field::Minutes, true>},
        {"getSeconds", getter<Field::Seconds, false>}, {"getUTCSeconds", getter<Field::Seconds, true>},
        {"getMilliseconds", getter<Field::Milliseconds, false>},
        {"getUTCMilliseconds", getter<Field::Milliseconds, true>},
        {"setFullYear", setter<Field::FullYear, false>}, {"setUTCFullYear", setter<Field::FullYear, true>},
        {"setYear", setter<Field::Year, false>},
        {"setMonth", setter<Field::Month, false>}, {"setUTCMonth", setter<Field::Month, true>},
        {"setDate", setter<Field::Date, false>}, {"setUTCDate", setter<Field::Date, true>},
        {"setHours", setter<Field::Hours, false>}, {"setUTCHours", setter<Field::Hours, true>},
        {"setMinutes", setter<Field::Minutes, false>}, {"setUTCMinutes", setter<Field::Minutes, true>},
        {"setSeconds", setter<Field::Seconds, false>}, {"setUTCSeconds", setter<Field::Seconds, true>},
        {"setMilliseconds", setter<Field::Milliseconds, false>},
        {"setUTCMilliseconds", setter<Field::Milliseconds, true>},
        {"getTime", getTime}, {"valueOf", getTime}, {"setTime", setTime},
        {"getTimezoneOffset", getTimezoneOffset}, {"toString", toStringFn},
    };
    // valueOf shares getTime, so arithmetic on a Date uses its millisecond time value.
    for (const Entry& e : methods) vm.defineNative(p, e.name, e.fn);
    vm.define(vm.global, "Date", Value::object(ctor));
}

std::optional<double> dateTimeOf(Value v) {
    if (const DatePart* d = partOf<DatePart>(v)) return d->time;
    return std::nullopt;
}

Object* newDateObject(Vm& vm, double time) {
    // Date.prototype as _global.Date has it, read without running any getter a script set.
    Object* proto = vm.objectProto;
    Property* ctor = vm.global->props.find(vm.atom("Date"));
    // If Date or its prototype was replaced by an accessor or a non-object, the new object falls
    // back to vm.objectProto. It still holds a DatePart, so dateTimeOf reads it.
    if (ctor && !(ctor->flags & IsAccessor) && ctor->value.isObject()) {
        Property* p = ctor->value.asObject()->props.find(vm.names().prototype);
        if (p && !(p->flags & IsAccessor) && p->value.isObject()) proto = p->value.asObject();
    }
    Object* date = vm.newObject(proto);
    attachPart<DatePart>(Value::object(date), timeClip(time));
    return date;
}

}  // namespace swf::avm1
