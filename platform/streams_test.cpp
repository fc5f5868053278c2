/*
 * Exercises the streams through their public calls. It covers memory-stream growth, overwrite,
 * seek and truncation, and exact-count read failures. It also covers a file round trip with its
 * open-failure message, move-only ownership of a memory stream's bytes, and CopyFrom with count
 * zero and with too few bytes. On Windows it checks the lock count held by a global-memory stream.
 */
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

TEST(Streams, MemoryStreamWritesGrowsSeeksAndReadsBack) {
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.Size(), 6);
    EXPECT_EQ(m.Position(), 6);
    m.SetPosition(4);
    m.WriteBuffer("XYZ", 3);  // overwrites two bytes and grows by one
    EXPECT_EQ(m.Size(), 7);
    m.Seek(-3, TSeekOrigin::soEnd);
    char b[8] = {};
    // Seeking -3 from the end of 7 bytes lands at 4, so asking for 8 returns only 3.
    EXPECT_EQ(m.Read(b, 8), 3);
    EXPECT_EQ(std::string(b), "XYZ");
    EXPECT_EQ(m.Read(b, 1), 0);
    m.SetSize(2);
    // Shrinking to 2 pulls the position back from 7 to 2.
    EXPECT_EQ(m.Position(), 2);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 2), "ab");
}

TEST(Streams, ShortReadBufferRaisesReadErrorAndLeavesNothingBehind) {
    TMemoryStream m;
    m.WriteBuffer("abc", 3);
    m.SetPosition(1);
    char b[4];
    try {
        // From position 1 of 3 only 2 bytes remain, so the 4-byte request throws.
        m.ReadBuffer(b, 4);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    m.SetPosition(0);
    EXPECT_NO_THROW(m.ReadBuffer(b, 3));
    // A zero count never calls Read, so it succeeds even at the end.
    EXPECT_NO_THROW(m.ReadBuffer(b, 0));
}

TEST(Streams, FileStreamRoundTripAndMissingFileText) {
    // The random seed keeps runs from sharing one temporary file.
    const std::string name = testing::TempDir() + "streams_test_" +
                             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".bin";
    {
        // The block scope closes the file before it is loaded again, so the written bytes reach it
        // first.
        TFileStream f(name, fmCreate);
        f.WriteBuffer("0123456789", 10);
        EXPECT_EQ(f.Size(), 10);
    }
    TMemoryStream m;
    m.LoadFromFile(name);
    EXPECT_EQ(m.Size(), 10);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 10), "0123456789");
    {
        TFileStream f(name, fmOpenRead);
        f.SetPosition(7);
        char b[3];
        f.ReadBuffer(b, 3);
        EXPECT_EQ(std::string(b, 3), "789");
        EXPECT_EQ(f.Write("x", 1), 0);  // opened for reading only
    }
    std::remove(name.c_str());
    // With the file removed, opening it for reading must fail and name the file in the message.
    try {
        TFileStream f(name, fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + name + "\"");
    }
}

TEST(Streams, AMovedMemoryStreamTakesItsBytesAlong) {
    static_assert(!std::is_copy_constructible_v<TMemoryStream> && !std::is_copy_assignable_v<TMemoryStream>);
    TMemoryStream a;
    a.WriteBuffer("abc", 3);
    TMemoryStream b(std::move(a));
    // Writing to the moved-from stream must leave the bytes now owned by b untouched.
    a.WriteBuffer("xyz", 3);
    TMemoryStream c;
    c = std::move(b);
    c.SetPosition(0);
    char got[3];
    c.ReadBuffer(got, 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    // Memory still points into the moved buffer, because moving a vector keeps its allocation.
    EXPECT_EQ(static_cast<const char*>(c.Memory())[1], 'b');
}

TEST(Streams, CopyFromCopiesTheWholeSourceForCountZero) {
    TMemoryStream a, b;
    a.WriteBuffer("hello", 5);
    EXPECT_EQ(b.CopyFrom(a, 0), 5);
    EXPECT_EQ(std::string(static_cast<char*>(b.Memory()), 5), "hello");
    a.SetPosition(3);
    // From position 3 of 5 only 2 bytes remain, and a nonzero count does not rewind, so asking for
    // 4 throws.
    EXPECT_THROW(b.CopyFrom(a, 4), EReadError);
}

#if defined(_WIN32)
TEST(Streams, GlobalMemoryStreamKeepsTheBlockLockedWhileAlive) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(h, nullptr);
    std::memcpy(GlobalLock(h), "wxyz", 4);
    GlobalUnlock(h);
    {
        TGlobalMemoryStream s(h);
        EXPECT_EQ(s.Size(), 4);
        // The constructor's lock raises the count to 1 while the stream is alive.
        EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
        char b[4];
        s.ReadBuffer(b, 4);
        EXPECT_EQ(std::string(b, 4), "wxyz");
    }
    // The destructor's unlock brings the count back to 0 before the block is freed.
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(h);
}
#endif
