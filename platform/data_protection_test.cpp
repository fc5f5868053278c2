/*
 * Checks that protection round-trips plain text, binary data with an embedded zero byte and a
 * 5000-byte value without the plain bytes showing in the blob. It also checks that a damaged,
 * empty or foreign blob is refused and that a refusal leaves the output string as it was.
 */
#include "platform/data_protection.h"

#include <gtest/gtest.h>

TEST(DataProtection, RoundTripsWithoutKeepingThePlainText) {
    for (const std::string& plain :
         {std::string("s3cret-pass"), std::string("\0binary\xff", 8), std::string(5000, 'x')}) {
        std::string blob, back;
        ASSERT_TRUE(ProtectForUser(plain, blob, L"test"));
        EXPECT_EQ(blob.find(plain), std::string::npos);
        ASSERT_TRUE(UnprotectForUser(blob, back));
        EXPECT_EQ(back, plain);
    }
}

TEST(DataProtection, RefusesDamagedOrEmptyBlobs) {
    std::string blob, back = "untouched";
    ASSERT_TRUE(ProtectForUser("value", blob));
    // Changing a single byte of the blob is enough to make unprotection fail.
    blob[blob.size() - 1] ^= 0x5a;
    EXPECT_FALSE(UnprotectForUser(blob, back));
    EXPECT_FALSE(UnprotectForUser("", back));
    EXPECT_FALSE(UnprotectForUser("not a blob at all", back));
    EXPECT_EQ(back, "untouched");
}
