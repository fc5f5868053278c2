/*
 * Parses the Content-Range and Retry-After headers of HTTP replies and holds the retry policy:
 * which statuses earn another try and how long to wait before it. ParseDecimal is the shared
 * number reader, so counts, byte positions and date fields accept only plain digits. Retry-After
 * dates become seconds against a caller-given now through a civil-date day count, which keeps
 * these functions free of clocks and time zones.
 */
#include "companions/download_engine/http_rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Spaces and tabs are stripped at the front; CR and LF are also stripped at the back, where a raw
// header line may still carry its line end.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that February, with any leap day, ends the year; eras are
    // 400-year cycles of 146097 days. Example: 1970-01-01 gives year 1969, era 4, year-of-era 369,
    // day-of-year 306 and day-of-era 135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

std::optional<int64_t> ParseDecimal(std::string_view text) {
    // At most 18 digits keeps the value below 10^18, so v*10 never overflows int64. Signs, spaces
    // and points are refused, so "-1" and "1.5" give nothing.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<TContentRange> ParseContentRange(std::string_view header) {
    header = Trim(header);
    if (header.size() < 6 || header.substr(0, 6) != "bytes ") return std::nullopt;
    header.remove_prefix(6);
    const size_t slash = header.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view range = Trim(header.substr(0, slash)), total = Trim(header.substr(slash + 1));
    TContentRange r;
    if (total != "*") {
        auto t = ParseDecimal(total);
        if (!t) return std::nullopt;
        r.Total = *t;
    }
    if (range == "*") {
        if (r.Total < 0) return std::nullopt;
        r.Satisfied = false;
        return r;
    }
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto first = ParseDecimal(range.substr(0, dash)), last = ParseDecimal(range.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    // Last is inclusive and must lie inside a known length. "bytes 0-10/10" is refused, while
    // "bytes 100-199/1000" gives First 100, Last 199 and Total 1000.
    if (r.Total >= 0 && *last >= r.Total) return std::nullopt;
    r.First = static_cast<uint64_t>(*first);
    r.Last = static_cast<uint64_t>(*last);
    return r;
}

std::optional<double> ParseRetryAfter(std::string_view header, std::time_t now) {
    header = Trim(header);
    if (auto seconds = ParseDecimal(header)) return static_cast<double>(*seconds);
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
    if (header.size() != 29 || header.substr(3, 2) != ", " || header.substr(25) != " GMT") return std::nullopt;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    unsigned month = 0;
    for (unsigned i = 0; i < 12; ++i)
        if (header.substr(8, 3) == months[i]) month = i + 1;
    auto day = ParseDecimal(header.substr(5, 2)), year = ParseDecimal(header.substr(12, 4));
    auto hh = ParseDecimal(header.substr(17, 2)), mm = ParseDecimal(header.substr(20, 2)),
         ss = ParseDecimal(header.substr(23, 2));
    if (!month || !day || !year || !hh || !mm || !ss || header[7] != ' ' || header[11] != ' ' || header[16] != ' ' ||
        header[19] != ':' || header[22] != ':')
        return std::nullopt;
    // Seconds up to 60 allow a leap second, and the day is not checked against the month's length.
    if (*day < 1 || *day > 31 || *hh > 23 || *mm > 59 || *ss > 60) return std::nullopt;
    const int64_t at = DaysFromCivil(*year, month, static_cast<unsigned>(*day)) * 86400 + *hh * 3600 + *mm * 60 + *ss;
    // A date already past gives 0 rather than a negative wait.
    return std::max(0.0, static_cast<double>(at - static_cast<int64_t>(now)));
}

bool IsTransientStatus(int status) {
    switch (status) {
        case 408:
        case 429:
        case 500:
        case 502:
        case 503:
        case 504:
            return true;
        default:
            return false;
    }
}

double RetryWaitSeconds(int retry, double jitter) {
    retry = std::clamp(retry, 1, 16);
    // Example: retry 3 has a base of 0.5*2^2 = 2 s, spread by jitter to between 1.6 and 2.4 s.
    // Retry 10 has a base of 256 s and is cut to MaxRetryWait. Retries outside 1..16 are clamped
    // first.
    const double base = 0.5 * std::ldexp(1.0, retry - 1);
    jitter = std::clamp(jitter, 0.0, 1.0);
    return std::min(MaxRetryWait, base * (0.8 + 0.4 * jitter));
}
