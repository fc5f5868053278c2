/*
 * Checks the header parsers and the retry policy on fixed inputs, with no network and no clock.
 */
#include "companions/download_engine/http_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpRules, ContentRangeFormsAndNonsense) {
    auto r = ParseContentRange("bytes 100-199/1000");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Satisfied);
    EXPECT_EQ(r->First, 100u);
    EXPECT_EQ(r->Last, 199u);
    EXPECT_EQ(r->Total, 1000);

    r = ParseContentRange("bytes 0-0/*");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Total, -1);

    r = ParseContentRange("bytes */4096");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->Satisfied);
    EXPECT_EQ(r->Total, 4096);

    // Each bad form hits a different refusal: a missing prefix or slash, a reversed or
    // out-of-length range, an unknown unit, an empty first position, "*" on both sides, a
    // non-numeric total, and a position longer than 18 digits.
    for (const char* bad : {"", "bytes", "bytes 5-4/10", "bytes 0-10/10", "items 0-1/2", "bytes -1/2", "bytes */*",
                            "bytes 1-2", "bytes 1-2/x", "bytes 99999999999999999999-1/2"})
        EXPECT_FALSE(ParseContentRange(bad)) << bad;
}

TEST(HttpRules, RetryAfterInSecondsOrAsADate) {
    const std::time_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    EXPECT_EQ(ParseRetryAfter("3", now), 3.0);
    EXPECT_EQ(ParseRetryAfter(" 120 ", now), 120.0);
    EXPECT_EQ(ParseRetryAfter("Sun, 06 Nov 1994 08:49:47 GMT", now), 10.0);
    EXPECT_EQ(ParseRetryAfter("Sun, 06 Nov 1994 08:49:00 GMT", now), 0.0);  // already past
    for (const char* bad : {"", "-1", "soon", "1.5", "Sun, 06 Nov 1994 08:49:47 UTC", "Sun, 06 Foo 1994 08:49:47 GMT"})
        EXPECT_FALSE(ParseRetryAfter(bad, now)) << bad;
}

TEST(HttpRules, TransientStatusesAndGrowingCappedWaits) {
    for (int s : {408, 429, 500, 502, 503, 504}) EXPECT_TRUE(IsTransientStatus(s)) << s;
    for (int s : {200, 206, 301, 400, 401, 403, 404, 416, 501, 505}) EXPECT_FALSE(IsTransientStatus(s)) << s;

    double previous = 0;
    for (int retry = 1; retry <= MaxRetries; ++retry) {
        const double low = RetryWaitSeconds(retry, 0.0), high = RetryWaitSeconds(retry, 0.999);
        // Jitter 0.5 scales by 0.8+0.4*0.5 = 1, so the wait is exactly the doubling base: 0.5, 1,
        // 2, 4 and 8 s.
        EXPECT_NEAR(RetryWaitSeconds(retry, 0.5), 0.5 * (1 << (retry - 1)), 1e-9);
        EXPECT_LT(low, high);
        // Each retry's shortest wait exceeds the previous retry's longest, since 0.8*2b is greater
        // than 1.2*b.
        EXPECT_GT(low, previous);
        previous = high;
    }
    // Retry 10 has a base of 256 s, well over the cap.
    EXPECT_EQ(RetryWaitSeconds(10, 1.0), MaxRetryWait);
}

}  // namespace
