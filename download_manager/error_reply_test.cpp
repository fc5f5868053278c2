/*
 * Tests the parsing of error replies, the cut at the first line, how a failed item is filled, and
 * reading from a file. Case tables cover key case, numbers that are bad or out of range, repeated
 * and malformed pairs, and the limits on pair count and length. A fixture writes each test's
 * content to a temporary file named after the test and removes it afterwards.
 */
#include "download_manager/error_reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

TEST(ErrorReply, ParsesCodeAndMessagePairs) {
    struct Case {
        std::string line;
        int32_t code;
        std::optional<std::string> message;
    };
    // Fifteen filler pairs make ERRCODE the 16th pair, which is still read; one more filler pushes
    // it to the 17th, which is dropped.
    std::string sixteenth, seventeenth;
    for (int i = 0; i < 15; ++i) sixteenth += "X=1&";
    seventeenth = sixteenth + "X=1&";
    // Cases with length limits: Max − 10 x's plus the 10-byte "&ERRCODE=5" fill exactly
    // MaxErrorReplyLength bytes. With Max − 1 x's the cut falls right after "&", and the code is
    // lost.
    const Case cases[] = {
        {"ERRCODE=503&ERRMSG=Service+temporarily+down", 503, "Service temporarily down"},
        {"errcode=12&ErrMsg=a+b", 12, "a b"},  // keys in any case
        {"ERRCODE=-7", -7, std::nullopt},
        {"ERRCODE=abc&ERRMSG=x", 0, "x"},          // not a number
        {"ERRCODE=99999999999", 0, std::nullopt},  // out of range
        {"ERRCODE= 5", 0, std::nullopt},
        {"ERRCODE=1&ERRMSG=x&ERRCODE=2&ERRMSG=y", 2, "y"},  // later pairs win
        {"ERRMSG=", 0, ""},
        {"ERRMSG=a=b%41", 0, "a=b%41"},  // split at the first "=", nothing decoded
        {"ERRMSG&ERRMSG =x&=5&&", 0, std::nullopt},
        {"", 0, std::nullopt},
        {sixteenth + "ERRCODE=5", 5, std::nullopt},
        {seventeenth + "ERRCODE=5", 0, std::nullopt},                                  // past the 16th pair
        {std::string(MaxErrorReplyLength - 10, 'x') + "&ERRCODE=5", 5, std::nullopt},  // up to the length cut
        {std::string(MaxErrorReplyLength - 1, 'x') + "&ERRCODE=5", 0, std::nullopt},   // past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 80));
        const TErrorReply reply = ParseErrorReply(c.line);
        EXPECT_EQ(reply.Code, c.code);
        EXPECT_EQ(reply.Message, c.message);
    }
}

TEST(ErrorReply, StopsAtTheEndOfItsInput) {
    // No terminator after the text: reading one byte too far is caught by the address checker.
    const char text[] = "ERRCODE=12&ERRMSG=ab";
    // Buffers of exactly length bytes with no terminator; 10 covers "ERRCODE=12" only, the full
    // length adds the message.
    for (size_t length : {size_t{10}, sizeof text - 1}) {
        auto exact = std::make_unique<char[]>(length);
        std::memcpy(exact.get(), text, length);
        const TErrorReply reply = ParseErrorReply(std::string_view(exact.get(), length));
        EXPECT_EQ(reply.Code, 12);
        EXPECT_EQ(reply.Message, length == 10 ? std::nullopt : std::optional<std::string>("ab"));
        // Without a line break the whole input is the first line.
        EXPECT_EQ(FirstReplyLine(std::string_view(exact.get(), length)).size(), length);
    }
    EXPECT_EQ(FirstReplyLine("a&b\r\nc"), "a&b");
    EXPECT_EQ(FirstReplyLine("a\nb"), "a");
    EXPECT_EQ(FirstReplyLine(std::string(MaxErrorReplyLength + 10, 'x')).size(), MaxErrorReplyLength);
}

TEST(ErrorReply, FillsAFailedItem) {
    struct Case {
        const char* error;
        std::optional<std::string> line;
        const char* newError;
        int32_t newCode;
    };
    // Each case gives the existing Error, the reply line, and the expected Error and ErrorCode.
    const Case cases[] = {
        {"ERROR: server timeout", "ERRCODE=503&ERRMSG=x", "ERROR: server timeout", 9},  // has its text already
        {"", std::nullopt, "ERROR: Something went wrong", -1},                          // no reply
        {"", "ERRCODE=503&ERRMSG=Busy+now", "ERROR: Busy now", 503},
        {"", "ERRCODE=7", "", 7},  // a reply without a message leaves the text empty
        {"", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.value_or("(none)"));
        TDownload item;
        item.Status = dsFailed;
        item.Error = c.error;
        // Starts at 9 so the test can tell whether ApplyErrorReply wrote ErrorCode.
        item.ErrorCode = 9;
        ApplyErrorReply(item, c.line);
        EXPECT_EQ(item.Error, c.newError);
        EXPECT_EQ(item.ErrorCode, c.newCode);
    }
}

class ErrorReplyFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A file name per test keeps the tests from sharing one file.
        FPath = std::filesystem::temp_directory_path() / (std::string("vex_reply_") + info->name());
    }
    void TearDown() override { std::filesystem::remove(FPath); }
    std::string Write(const std::string& content) {
        std::ofstream(FPath, std::ios::binary) << content;
        return FPath.string();
    }
    std::filesystem::path FPath;
};

TEST_F(ErrorReplyFile, ReadsTheFirstLineOnly) {
    EXPECT_EQ(ReadErrorReplyLine(FPath.string() + ".missing"), std::nullopt);
    EXPECT_EQ(ReadErrorReplyLine(Write("")), std::nullopt);
    EXPECT_EQ(ReadErrorReplyLine(Write("ERRCODE=1&ERRMSG=a\r\nsecond")), "ERRCODE=1&ERRMSG=a");
    // A file that starts with a line break gives an empty line, not nullopt, because the file
    // itself is not empty.
    EXPECT_EQ(ReadErrorReplyLine(Write("\r\nsecond")), "");
    // Three times the limit with no line break; only MaxErrorReplyLength bytes are read and kept.
    std::string package(3 * MaxErrorReplyLength, '\0');
    package[0] = 'P';
    EXPECT_EQ(ReadErrorReplyLine(Write(package))->size(), MaxErrorReplyLength);
}

}  // namespace
