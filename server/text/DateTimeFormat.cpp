/*
 * Parses, formats and converts the journal's dates and times. A DateTimePattern splits a pattern
 * such as dd.MM.yyyy into tokens once. appendTo writes a value token by token, and parse reads
 * text back against the same tokens, then checks that the result is a real date and time.
 * ServerFormats holds the server's date and time patterns plus a display time short enough for a
 * list cell. The free functions provide the fixed ISO form, epoch seconds, the next day, and
 * conversions between UTC and the process's local time through the C library.
 */
#include "text/DateTimeFormat.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace journal {
namespace {

// month must be 1..12. For leap years, 2024 and 2000 have 29 days in February, while 1900 does
// not.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Years are kept to 1..9999, which keeps ISO and yyyy text at four digits.
bool isValidDate(const Date& date) {
    return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= daysInMonth(date.year, date.month);
}

bool isValidTime(const TimeOfDay& time) {
    return time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60 && time.second >= 0 &&
           time.second < 60;
}

// Appends rather than returns: the journal's list formats two times a record.
void appendPadded(std::string& text, int value, int width) {
    // Days, months and times, written for every record of a list.
    if (value >= 0 && value < 100 && width <= 2) {
        // This is the two-digit fast path: 7 gives "7" at width 1 and "07" at width 2, and 12
        // gives "12" at either width.
        const char digits[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
        if (value < 10 && width < 2)
            text += digits[1];
        else
            text.append(digits, 2);
        return;
    }
    // Other values, such as years, go through to_chars: 987 at width 4 gives "0987". Twelve chars
    // hold any int together with its sign.
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<int>(end - digits);
    if (length < width)
        text.append(static_cast<std::size_t>(width - length), '0');
    text.append(digits, static_cast<std::size_t>(length));
}

std::string padded(int value, int width) {
    std::string text;
    appendPadded(text, value, width);
    return text;
}

// Reads exactly `minDigits`..`maxDigits` ASCII digits at `pos`, as many as there are.
std::optional<int> readNumber(std::string_view text, std::size_t& pos, int minDigits, int maxDigits) {
    // The read is greedy up to maxDigits: with a range of 1..2, "7." reads 7 and "123" reads 12,
    // leaving the 3. Too few digits leaves pos unchanged. Patterns allow at most four digits, so
    // the value always fits an int.
    std::size_t end = pos;
    while (end < text.size() && end - pos < static_cast<std::size_t>(maxDigits) && text[end] >= '0' && text[end] <= '9')
        ++end;
    if (end - pos < static_cast<std::size_t>(minDigits))
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data() + pos, text.data() + end, value);
    pos = end;
    return value;
}

bool startsWithIgnoringCase(std::string_view text, std::size_t pos, std::string_view word) {
    // pos must not exceed text.size(), or the unsigned subtraction wraps. parse only moves pos
    // past text it has already matched.
    if (text.size() - pos < word.size())
        return false;
    // Case folding is ASCII-only, which is enough for am and pm.
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) !=
            std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

bool hasAmPmMarker(std::string_view pattern) {
    // The pattern is scanned before tokenising because an h that comes before the marker must
    // already know it is a 12-hour field. Letters inside quotes do not count, so 'at' is no
    // marker.
    bool quoted = false;
    for (const char c : pattern) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && (c == 'A' || c == 'a'))
            return true;
    }
    return false;
}

} // namespace

namespace {

DateTime fromTm(const std::tm& tm) {
    // tm counts years from 1900 and months from 0.
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, {tm.tm_hour, tm.tm_min, tm.tm_sec}};
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t daysSinceEpoch(const Date& date) {
    // The year is shifted to begin in March, so 29 February is the last day of the year. As a
    // check, 1970-01-01 gives year 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080,
    // and 4 * 146097 + 135080 - 719468 = 0.
    const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
    // This rounds the era down for negative years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

std::int64_t secondsSinceEpoch(const DateTime& value) {
    // No time zone is applied, so 1970-01-02 00:00:01 gives 86401.
    return daysSinceEpoch(value.date) * 86400 + value.time.hour * 3600 + value.time.minute * 60 + value.time.second;
}

Date nextDay(const Date& date) {
    // Going through sys_days rolls months and years over: 2024-02-28 gives 2024-02-29, and
    // 2023-12-31 gives 2024-01-01.
    const std::chrono::year_month_day next{
        std::chrono::sys_days{std::chrono::year{date.year} / std::chrono::month{static_cast<unsigned>(date.month)} /
                              std::chrono::day{static_cast<unsigned>(date.day)}} +
        std::chrono::days{1}};
    return {static_cast<int>(next.year()), static_cast<int>(static_cast<unsigned>(next.month())),
            static_cast<int>(static_cast<unsigned>(next.day()))};
}

DateTime currentUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // gmtime_r is the POSIX reentrant form, so concurrent calls do not share a buffer.
    gmtime_r(&now, &tm);
    return fromTm(tm);
}

namespace {

std::tm toTm(const DateTime& value) {
    // The tm is zeroed first, so tm_isdst and every other field not set here is 0.
    std::tm tm{};
    tm.tm_year = value.date.year - 1900;
    tm.tm_mon = value.date.month - 1;
    tm.tm_mday = value.date.day;
    tm.tm_hour = value.time.hour;
    tm.tm_min = value.time.minute;
    tm.tm_sec = value.time.second;
    return tm;
}

} // namespace

DateTime utcToLocal(const DateTime& utc) {
    std::tm tm = toTm(utc);
    // timegm reads the fields as UTC, and localtime_r then applies the process's time zone,
    // daylight saving included.
    const std::time_t moment = timegm(&tm);
    std::tm local{};
    localtime_r(&moment, &local);
    return fromTm(local);
}

DateTime localToUtc(const DateTime& local) {
    std::tm tm = toTm(local);
    // Setting -1 lets mktime work out whether daylight saving applies. The 0 left by toTm would
    // read every time as standard time, which is an hour off in summer.
    tm.tm_isdst = -1;
    const std::time_t moment = std::mktime(&tm);
    std::tm utc{};
    gmtime_r(&moment, &utc);
    return fromTm(utc);
}

std::string toIso(const Date& date) {
    // The widths are fixed, as in 2024-03-07, or 2024-03-07 14:05:09 with a time.
    return padded(date.year, 4) + '-' + padded(date.month, 2) + '-' + padded(date.day, 2);
}

std::string toIso(const DateTime& value) {
    return toIso(value.date) + ' ' + padded(value.time.hour, 2) + ':' + padded(value.time.minute, 2) + ':' +
           padded(value.time.second, 2);
}

std::optional<Date> dateFromIso(std::string_view text) {
    // The pattern is built once on first use, and function-local statics are initialised
    // thread-safely.
    static const DateTimePattern iso("yyyy-MM-dd", DateTimePattern::Kind::Date);
    const auto value = iso.parse(text);
    return value ? std::optional(value->date) : std::nullopt;
}

// Read by position rather than by pattern: every record of a list holds one or two.
std::optional<DateTime> dateTimeFromIso(std::string_view text) {
    // Each 0 in the form stands for one digit, and every other character must match exactly.
    constexpr std::string_view form = "0000-00-00 00:00:00";
    if (text.size() != form.size())
        return std::nullopt;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (form[i] == '0' ? !digit : text[i] != form[i])
            return std::nullopt;
    }
    const auto number = [text](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const DateTime value{{number(0, 4), number(5, 2), number(8, 2)}, {number(11, 2), number(14, 2), number(17, 2)}};
    // The shape check does not check ranges, so 2023-02-29 and 24:00:00 are refused here.
    if (!isValidDate(value.date) || !isValidTime(value.time))
        return std::nullopt;
    return value;
}

DateTimePattern::DateTimePattern(std::string_view pattern, Kind kind) {
    const bool hasAmPm = hasAmPmMarker(pattern);
    // A run of one letter forms one token: in dd.MM.yyyy, dd, MM and yyyy become fields and the
    // dots become literals.
    for (std::size_t i = 0; i < pattern.size();) {
        const char letter = pattern[i];
        if (letter == '\'') {
            const std::size_t close = pattern.find('\'', i + 1);
            if (close == std::string_view::npos)
                throw std::invalid_argument("unclosed quote in pattern");
            Token token;
            // A doubled quote '' writes one quote, and 'at' writes at.
            token.literal = close == i + 1 ? "'" : std::string(pattern.substr(i + 1, close - i - 1));
            tokens_.push_back(token);
            i = close + 1;
            continue;
        }
        std::size_t count = 1;
        while (i + count < pattern.size() && pattern[i + count] == letter)
            ++count;
        addToken(letter, static_cast<int>(count), hasAmPm);
        i += count;
    }
    auto has = [this](Field field) {
        for (const Token& token : tokens_)
            if (token.field == field)
                return true;
        return false;
    };
    const bool dateFields = has(Field::Day) || has(Field::Month) || has(Field::Year);
    const bool timeFields = has(Field::Hour24) || has(Field::Hour12) || has(Field::Minute) || has(Field::Second);
    // A date pattern needs all three date fields and no time fields. A time pattern needs an hour
    // and minutes, with seconds optional, and no date fields. Either kind rejects dd.MM.
    if (kind == Kind::Date && (timeFields || !has(Field::Day) || !has(Field::Month) || !has(Field::Year)))
        throw std::invalid_argument("a date pattern needs day, month and year and nothing else");
    if (kind == Kind::Time && (dateFields || !(has(Field::Hour24) || has(Field::Hour12)) || !has(Field::Minute)))
        throw std::invalid_argument("a time pattern needs hours and minutes and no date");
}

void DateTimePattern::addToken(char letter, int count, bool hasAmPm) {
    Token token;
    // width is the length of the run. It decides the padding on output and how many digits parse
    // reads.
    token.width = count;
    switch (letter) {
    case 'd':
        token.field = Field::Day;
        break;
    case 'M':
        token.field = Field::Month;
        break;
    case 'y':
        if (count != 2 && count != 4)
            throw std::invalid_argument("years are yy or yyyy");
        token.field = Field::Year;
        break;
    case 'H':
        token.field = Field::Hour24;
        break;
    case 'h':
        token.field = hasAmPm ? Field::Hour12 : Field::Hour24;
        break;
    case 'm':
        token.field = Field::Minute;
        break;
    case 's':
        token.field = Field::Second;
        break;
    case 'A':
    case 'a':
        // "AP", "ap", "A" and "a" all mean the AM/PM marker.
        for (int i = 0; i < count; ++i) {
            // Each letter of the run gives its own marker, so AA writes AMAM.
            Token marker;
            marker.field = Field::AmPm;
            marker.upperCase = letter == 'A';
            tokens_.push_back(marker);
        }
        return;
    case 'P':
    case 'p':
        // A P right after a marker is the marker's second letter and adds nothing, so AP and ap
        // are the same as A and a. Anywhere else it is a literal.
        if (!tokens_.empty() && tokens_.back().field == Field::AmPm)
            return;
        token.field = Field::Literal;
        token.literal.assign(count, letter);
        tokens_.push_back(token);
        return;
    default:
        // Any other letter or sign, such as '.', ':' or ' ', is written as it stands.
        token.field = Field::Literal;
        token.literal.assign(count, letter);
        tokens_.push_back(token);
        return;
    }
    // Only field letters reach this check: MMM or HHH throw, while yy and yyyy were already
    // checked above.
    if (token.field != Field::Year && count > 2)
        throw std::invalid_argument("names of days and months are not supported");
    tokens_.push_back(token);
}

std::string DateTimePattern::format(const DateTime& value) const {
    std::string text;
    appendTo(text, value);
    return text;
}

void DateTimePattern::appendTo(std::string& text, const DateTime& value) const {
    for (const Token& token : tokens_) {
        switch (token.field) {
        case Field::Literal:
            text += token.literal;
            break;
        case Field::Day:
            appendPadded(text, value.date.day, token.width);
            break;
        case Field::Month:
            appendPadded(text, value.date.month, token.width);
            break;
        case Field::Year:
            // yy writes the last two digits, so 2024 becomes 24; yyyy pads to four digits.
            appendPadded(text, token.width == 2 ? value.date.year % 100 : value.date.year, token.width == 2 ? 2 : 4);
            break;
        case Field::Hour24:
            appendPadded(text, value.time.hour, token.width);
            break;
        case Field::Hour12:
            // Hours 0 and 12 show as 12, and 13 shows as 1.
            appendPadded(text, value.time.hour % 12 == 0 ? 12 : value.time.hour % 12, token.width);
            break;
        case Field::Minute:
            appendPadded(text, value.time.minute, token.width);
            break;
        case Field::Second:
            appendPadded(text, value.time.second, token.width);
            break;
        case Field::AmPm:
            // Hours 0..11 are AM and hours 12..23 are PM.
            text += value.time.hour < 12 ? (token.upperCase ? "AM" : "am") : (token.upperCase ? "PM" : "pm");
            break;
        }
    }
}

std::optional<DateTime> DateTimePattern::parse(std::string_view text) const {
    DateTime value;
    std::optional<bool> afternoon;
    std::size_t pos = 0;
    for (const Token& token : tokens_) {
        // Literals must match exactly, case included.
        if (token.field == Field::Literal) {
            if (text.substr(pos, token.literal.size()) != token.literal)
                return std::nullopt;
            pos += token.literal.size();
            continue;
        }
        if (token.field == Field::AmPm) {
            // Markers are read in any case and always take two characters.
            if (startsWithIgnoringCase(text, pos, "am"))
                afternoon = false;
            else if (startsWithIgnoringCase(text, pos, "pm"))
                afternoon = true;
            else
                return std::nullopt;
            pos += 2;
            continue;
        }
        // A width of 1 reads one or two digits. Any other width reads exactly that many, so dd
        // refuses 7 and needs 07.
        const int minDigits = token.width == 1 ? 1 : token.width;
        const int maxDigits = token.width == 1 ? 2 : token.width;
        const auto number = readNumber(text, pos, minDigits, maxDigits);
        if (!number)
            return std::nullopt;
        switch (token.field) {
        case Field::Day:
            value.date.day = *number;
            break;
        case Field::Month:
            value.date.month = *number;
            break;
        case Field::Year:
            // Two-digit years fall in 2000..2099.
            value.date.year = token.width == 2 ? 2000 + *number : *number;
            break;
        case Field::Hour24:
            value.time.hour = *number;
            break;
        case Field::Hour12:
            if (*number < 1 || *number > 12)
                return std::nullopt;
            // 12 becomes 0, so 12 am is hour 0, and 12 pm becomes 12 once the marker adds 12.
            value.time.hour = *number % 12;
            break;
        case Field::Minute:
            value.time.minute = *number;
            break;
        case Field::Second:
            value.time.second = *number;
            break;
        default:
            break;
        }
    }
    // Text left over after the last token makes the whole input fail.
    if (pos != text.size())
        return std::nullopt;
    // The marker is applied after the loop because it may come before or after the hour.
    if (afternoon.value_or(false))
        value.time.hour += 12;
    // Fields are only checked for range here: 31.04.2024 or 25:00 parse as numbers but are
    // refused.
    if (!isValidDate(value.date) || !isValidTime(value.time))
        return std::nullopt;
    return value;
}

std::size_t DateTimePattern::maxLength() const {
    std::size_t length = 0;
    for (const Token& token : tokens_)
        length += token.field == Field::Literal ? token.literal.size() : token.field == Field::Year ? token.width : 2;
    return length;
}

namespace {

// The client's tables hold display texts of at most 20 characters.
constexpr std::size_t displayLimit = 20;

bool fitsDisplay(const DateTimePattern& date, const DateTimePattern& time) {
    // The 1 is the space that appendDateTime puts between the date and the time.
    return date.maxLength() + 1 + time.maxLength() <= displayLimit;
}

} // namespace

ServerFormats::ServerFormats(std::string_view datePattern, std::string_view timePattern)
    : date_(datePattern, DateTimePattern::Kind::Date)
    , time_(timePattern, DateTimePattern::Kind::Time)
    , displayTime_(fitsDisplay(date_, time_) ? time_ : DateTimePattern("HH:mm", DateTimePattern::Kind::Time)) {
    if (!fitsDisplay(date_, displayTime_))
        throw std::invalid_argument("the date format must leave room for a time within 20 characters");
}

std::optional<Date> ServerFormats::parseDate(std::string_view text) const {
    const auto value = date_.parse(text);
    return value ? std::optional(value->date) : std::nullopt;
}

std::optional<TimeOfDay> ServerFormats::parseTime(std::string_view text) const {
    const auto value = time_.parse(text);
    return value ? std::optional(value->time) : std::nullopt;
}

std::string ServerFormats::formatDate(const Date& date) const {
    // The date pattern has no time fields, so the empty time is never read.
    return date_.format({date, {}});
}

std::string ServerFormats::formatTime(const TimeOfDay& time) const {
    // The time pattern has no date fields, so the empty date is never written.
    return time_.format({{}, time});
}

std::string ServerFormats::formatDateTime(const DateTime& value) const {
    std::string text;
    appendDateTime(text, value);
    return text;
}

void ServerFormats::appendDateTime(std::string& text, const DateTime& value) const {
    date_.appendTo(text, value);
    text += ' ';
    // This uses displayTime_ rather than time_, so the list may show a shorter time than
    // formatTime gives.
    displayTime_.appendTo(text, value);
}

} // namespace journal
