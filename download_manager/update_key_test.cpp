#include "download_manager/update_key.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(UpdateKey, StoredValueWinsAndBlankOrMissingFallsBackToTheBuiltInKey) {
    ASSERT_EQ(std::strlen(kDefaultUpdatePublicKey), 128u);
    EXPECT_EQ(std::string(kDefaultUpdatePublicKey).find_first_not_of("0123456789ABCDEF"), std::string::npos);

    EXPECT_EQ(UpdatePublicKey(std::nullopt), kDefaultUpdatePublicKey);
    EXPECT_EQ(UpdatePublicKey(std::string()), kDefaultUpdatePublicKey);
    EXPECT_EQ(UpdatePublicKey(std::string(" \t\r\n")), kDefaultUpdatePublicKey);
    // A wrong stored key is kept, so that it refuses rather than falls back.
    EXPECT_EQ(UpdatePublicKey(std::string("not a key")), "not a key");
    EXPECT_EQ(UpdatePublicKey(std::string(" AB12 ")), " AB12 ");
}
