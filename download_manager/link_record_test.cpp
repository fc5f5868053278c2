/*
 * Pins the slot byte layout and its text rules by writing and reading requests and proxy settings
 * through raw byte buffers. It checks that texts are clamped to and bounded by their fields, and
 * that "::" joins and splits agree with FirstPartJoinable. It also checks heartbeat freshness
 * around the window edge and the 2^32 wrap, and -HANDLE parsing with repeated, missing and bad
 * values.
 */
#include "download_manager/link_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(LinkRecord, RequestRoundTripsThroughTheSlotBytes) {
    // The buffer starts as 0xEE in every byte, so any byte the writer fails to zero or set shows
    // up in the checks below.
    std::vector<uint8_t> slot(LinkSlotSize, 0xEE);
    TDownloadRequest r;
    r.RequestTag = -7;
    r.Flags = 0x80000005u;
    r.URL = "http://h/p?a=1";
    r.Destination = "C:\\dl\\p.zip";
    r.EngineExtra = "key";
    r.Info = "Pack one";
    r.VexPath = "";
    r.SubPath = "Samples\\Drums";
    WriteRequestSlot(slot.data(), r);
    // -7 is 0xFFFFFFF9, so its lowest byte, 0xF9, comes first.
    EXPECT_EQ(slot[0], 0xF9);  // little-endian -7
    // Byte 7 is the highest byte of the flags field at offset 4, which holds the 0x80 from
    // 0x80000005.
    EXPECT_EQ(slot[7], 0x80);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&slot[SlotInfoOffset])), "key::Pack one");
    // VexPath is empty and SubPath has no "::", so SubPath is written alone without a separator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&slot[SlotSubPathOffset])), "Samples\\Drums");
    EXPECT_EQ(slot[LinkSlotSize - 1], 0);  // padding zeroed

    TDownloadRequest back = ReadRequestSlot(slot.data());
    EXPECT_EQ(back.RequestTag, -7);
    EXPECT_EQ(back.Flags, 0x80000005u);
    EXPECT_EQ(back.URL, r.URL);
    EXPECT_EQ(back.Destination, r.Destination);
    EXPECT_EQ(back.EngineExtra, "key");
    EXPECT_EQ(back.Info, "Pack one");
    EXPECT_EQ(back.VexPath, "");
    EXPECT_EQ(back.SubPath, "Samples\\Drums");
}

TEST(LinkRecord, TextWithoutNulIsTakenWholeAndNothingBeyond) {
    std::vector<uint8_t> slot(LinkSlotSize, 0);
    // The URL field is filled completely with no NUL. Because Destination starts right after it
    // with its own text, reading the URL must stop at the field's end.
    std::memset(&slot[SlotUrlOffset], 'u', LinkTextSize);
    std::memcpy(&slot[SlotDestinationOffset], "next", 5);
    std::memset(&slot[SlotSubPathOffset], 's', LinkTextSize);
    std::memset(&slot[LinkSlotSize - 4], 'p', 4);  // padding must not leak into the text
    TDownloadRequest r = ReadRequestSlot(slot.data());
    EXPECT_EQ(r.URL, std::string(LinkTextSize, 'u'));
    EXPECT_EQ(r.Destination, "next");
    EXPECT_EQ(r.SubPath, std::string(LinkTextSize, 's'));
}

// ":::" splits at its first two colons, leaving ":" as the second part. "x::" gives an empty
// second part.
TEST(LinkRecord, SplitAtTheFirstDoubleColon) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {
        {"a::b::c", "a", "b::c"}, {"plain", "", "plain"}, {"::x", "", "x"}, {"x::", "x", ""},
        {"a:b", "", "a:b"},       {":::", "", ":"},       {"", "", ""},
    };
    for (auto& c : cases) {
        std::string f, s;
        SplitAtDoubleColon(c.text, f, s);
        EXPECT_EQ(f, c.first) << c.text;
        EXPECT_EQ(s, c.second) << c.text;
    }
}

// An empty first part with a second part that holds "::" gets a leading "::". Without it, reading
// "a::b" back would wrongly give "a" as the first part.
TEST(LinkRecord, JoinedTextsSplitBackIntoTheSameParts) {
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    } cases[] = {
        {"", "plain", "plain"},   {"x", "y", "x::y"}, {"", "a::b", "::a::b"},
        {"x", "a::b", "x::a::b"}, {"x", "", "x::"},   {"", "", ""},
    };
    for (auto& c : cases) {
        std::string joined = JoinWithDoubleColon(c.first, c.second), f, s;
        EXPECT_EQ(joined, c.joined);
        SplitAtDoubleColon(joined, f, s);
        EXPECT_EQ(f, c.first) << c.joined;
        EXPECT_EQ(s, c.second) << c.joined;
    }
}

// "D:" joined with "x" gives "D:::x", which reads back as "D" and ":x". A first part that starts
// with ':' or holds a single ':' survives.
TEST(LinkRecord, FirstPartsThatCannotSurviveTheJoin) {
    struct Case {
        const char* first;
        bool joinable;
    } cases[] = {
        {"", true},    {"C:\\Vex", true}, {":x", true},    {"a:b", true},
        {"D:", false}, {"C:", false},     {"a::b", false}, {":", false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(FirstPartJoinable(c.first), c.joinable) << c.first;
        // Whatever the rule says must match what a reader makes of the joined text.
        std::string f, s;
        SplitAtDoubleColon(JoinWithDoubleColon(c.first, "x"), f, s);
        EXPECT_EQ(f == c.first && s == "x", c.joinable) << c.first;
    }
}

TEST(LinkRecord, WritingClampsTextsAndZeroFillsTheProxySlot) {
    std::vector<uint8_t> slot(LinkSlotSize, 0xAA);
    // A 2000-character host is cut to 1024 characters, followed by a zero byte at the end of the
    // field.
    WriteProxySlot(slot.data(), std::string(2000, 'h'), 3128);
    TProxySettings p = ReadProxySlot(slot.data());
    EXPECT_EQ(p.Port, 3128);
    EXPECT_EQ(p.Host, std::string(LinkTextMax, 'h'));
    EXPECT_EQ(slot[SlotUrlOffset + LinkTextMax], 0);
    // Bytes 4 to 15, the flags and the gap before the URL field, must be zero after a proxy write.
    for (size_t i = 4; i < SlotUrlOffset; ++i) EXPECT_EQ(slot[i], 0) << i;
    // ASSERT stops at the first bad byte instead of reporting each of about 3000.
    for (size_t i = SlotDestinationOffset; i < LinkSlotSize; ++i) ASSERT_EQ(slot[i], 0) << i;
}

// 6000 against 5000 is exactly the 1000 ms window, so it counts as stale. In the wrapped row,
// 0xFFFFFF00 to 0x100 is a difference of 0x200 = 512 ms.
TEST(LinkRecord, HeartbeatFreshness) {
    struct Case {
        int32_t last;
        uint32_t now;
        bool fresh;
    } cases[] = {
        {5000, 5500, true},
        {5000, 5999, true},
        {5000, 6000, false},  // stale
        {6000, 5500, true},   // written just after the reader's tick
        {0, 500, false},      // "no manager" marks
        {-1, 0xFFFFFFFFu, false},
        {-5, 6000, false},                                       // negative and stale
        {static_cast<int32_t>(0x80000100u), 0x80000200u, true},  // tick past 2^31 reads negative
        {static_cast<int32_t>(0xFFFFFF00u), 0x00000100u, true},  // tick wrapped
    };
    for (auto& c : cases) EXPECT_EQ(HeartbeatIsFresh(c.last, c.now), c.fresh) << c.last << " " << c.now;
}

// With "-HANDLE" followed by "-HANDLE" and "8", the first name takes the second "-HANDLE" as its
// value, which reads as 0. The second name then gives 8.
TEST(LinkRecord, HandleArgument) {
    struct Case {
        std::vector<const char*> args;
        uintptr_t value;
    } cases[] = {
        {{"m", "-HANDLE", "1234"}, 1234},
        {{"m", "-handle", "77"}, 77},
        {{"m", "-HANDLE"}, 0},
        {{"m"}, 0},
        {{"m", "-HANDLE", "12x"}, 0},
        {{"m", "-HANDLE", "-5"}, 0},
        {{"m", "--x", "-HANDLE", "9"}, 9},
        {{"m", "-HANDLES", "9"}, 0},
        {{"m", "-HANDLE", "5", "-HANDLE", "6"}, 6},  // the last occurrence counts
        {{"m", "-HANDLE", "x", "-HANDLE", "6"}, 6},  // a bad value does not end the scan
        {{"m", "-HANDLE", "5", "-HANDLE", "x"}, 0},
        {{"m", "-HANDLE", "-HANDLE", "8"}, 8},
        {{"m", "-HANDLE", "5", "-HANDLE"}, 5},  // a trailing name has no value to read
    };
    for (auto& c : cases)
        EXPECT_EQ(ParseHandleArgument(static_cast<int>(c.args.size()), c.args.data()), c.value) << c.args.size();
}

}  // namespace
