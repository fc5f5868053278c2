#pragma once
// The engine's HTTP decisions that need no network: header parsing, which failures are worth
// another try, and how long to wait before it.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

struct TContentRange {
    bool Satisfied = true;  // false for "bytes */N", the answer to a range beyond the end
    uint64_t First = 0;
    uint64_t Last = 0;
    int64_t Total = -1;  // -1 = "*", not known
};

std::optional<TContentRange> ParseContentRange(std::string_view header);

// Non-negative decimal, at most 18 digits; nothing for anything else.
std::optional<int64_t> ParseDecimal(std::string_view text);

// Seconds to wait: delta-seconds or an HTTP date (IMF-fixdate) against now.
std::optional<double> ParseRetryAfter(std::string_view header, std::time_t now);

// 408, 429, 500, 502, 503 and 504: the server may answer otherwise a little later.
bool IsTransientStatus(int status);

constexpr int MaxRetries = 5;
constexpr double MaxRetryWait = 30.0;

// Wait before retry number 1..MaxRetries: 0.5 s doubling, spread by jitter in [0, 1) to within
// 20 % either way, never above MaxRetryWait.
double RetryWaitSeconds(int retry, double jitter);
