/*
 * Converts between a day count with a fractional time of day and calendar fields, and reads and
 * writes the text forms. Encode turns date and time fields into days since 1899-12-30 plus the
 * fraction of the day. Decode rounds to the millisecond and splits the value back; both go through
 * the day counts from 1970. Now encodes the local clock, the text functions decode for printing,
 * and TextToDateTime parses and validates before encoding.
 */
#include "platform/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr long long kMsPerDay = 86'400'000;

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil algorithms).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Counting years from March puts any leap day at the end of the year, so January and February
    // belong to the year before.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days; subtracting 399 makes the division round
    // down for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 1899-12-30 lies 25569 days before 1970-01-01, so this is -25569, and subtracting it moves a
// 1970-based count to this type's day 0.
const long long kEpochShift = DaysFromCivil(1899, 12, 30);  // our day 0 in days from 1970

TDateTime Encode(int y, int m, int d, int h, int n, int s, int ms) {
    const long long day = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kEpochShift;
    // The time of day is added as a fraction of 86400000 ms, so 12:00 adds exactly 0.5.
    return static_cast<double>(day) + (((h * 60 + n) * 60 + s) * 1000.0 + ms) / kMsPerDay;
}

struct Parts {
    int y, m, d, h, n, s, ms;
};

Parts Decode(TDateTime t) {
    const long long total = std::llround(t * kMsPerDay);  // to the millisecond, so 23:59:59.9999 is no trap
    long long day = total / kMsPerDay;
    long long rest = total % kMsPerDay;
    // Division truncates toward zero, so a negative total leaves a negative remainder, and
    // borrowing a day makes the time non-negative: -0.25 gives day 0 and rest -21600000, then day
    // -1 and rest 64800000, which is 1899-12-29 18:00.
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    Parts p{};
    CivilFromDays(day + kEpochShift, p.y, p.m, p.d);
    p.ms = static_cast<int>(rest % 1000);
    p.s = static_cast<int>(rest / 1000 % 60);
    p.n = static_cast<int>(rest / 60000 % 60);
    p.h = static_cast<int>(rest / 3600000);
    return p;
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// Reads an unsigned number of 1 to maxDigits digits at text[i].
bool Number(const std::string& text, size_t& i, int maxDigits, int& out) {
    int digits = 0;
    out = 0;
    // Stops at maxDigits, so a year written "20245" reads 2024 and leaves the '5', which then
    // fails the expected '-'.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < maxDigits) {
        out = out * 10 + (text[i++] - '0');
        ++digits;
    }
    return digits > 0;
}

bool Expect(const std::string& text, size_t& i, char c) {
    if (i < text.size() && text[i] == c) {
        ++i;
        return true;
    }
    return false;
}

}  // namespace

TDateTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // Milliseconds come from the same clock reading as the seconds, so the two agree.
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return Encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
}

// Goes through Decode's rounding, so 23:59:59.9996 becomes midnight of the next day.
TDateTime DateOf(TDateTime t) {
    const Parts p = Decode(t);
    return Encode(p.y, p.m, p.d, 0, 0, 0, 0);
}

std::string FormatLogTime(TDateTime t) {
    const Parts p = Decode(t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.y, p.m, p.d, p.h, p.n, p.s);
    return buf;
}

std::string DateTimeToText(TDateTime t) {
    const Parts p = Decode(t);
    char buf[48];
    // Exactly midnight prints the date alone, which TextToDateTime reads back as midnight;
    // milliseconds are never printed, so 00:00:00.500 prints in the long form as 00:00:00.
    if (p.h == 0 && p.n == 0 && p.s == 0 && p.ms == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.y, p.m, p.d);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.y, p.m, p.d, p.h, p.n, p.s);
    return buf;
}

bool TextToDateTime(const std::string& raw, TDateTime& out) {
    size_t begin = raw.find_first_not_of(" \t");
    size_t end = raw.find_last_not_of(" \t");
    if (begin == std::string::npos) return false;
    const std::string text = raw.substr(begin, end + 1 - begin);

    size_t i = 0;
    int y, m, d, h = 0, n = 0, s = 0;
    if (!Number(text, i, 4, y) || !Expect(text, i, '-') || !Number(text, i, 2, m) || !Expect(text, i, '-') ||
        !Number(text, i, 2, d))
        return false;
    // Anything after the date must be a blank and then a time; a date alone means midnight.
    if (i < text.size()) {
        if (!Expect(text, i, ' ')) return false;
        while (i < text.size() && text[i] == ' ') ++i;
        if (!Number(text, i, 2, h) || !Expect(text, i, ':') || !Number(text, i, 2, n)) return false;
        // Seconds are optional: "10:30" reads as 10:30:00, but a colon with no digits after it
        // fails.
        if (Expect(text, i, ':') && !Number(text, i, 2, s)) return false;
        if (i != text.size()) return false;
    }
    // The month is checked before DaysInMonth, which indexes its table by m - 1; 2023-02-29 fails,
    // 2024-02-29 passes.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || h > 23 || n > 59 || s > 59) return false;
    out = Encode(y, m, d, h, n, s, 0);
    return true;
}
