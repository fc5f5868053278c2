/*
 * Tests the zip reader in two layers: SafeEntryPath on bare names, then whole archives made by
 * MakeTestZip run through Open and an Extract of every entry. ExtractAll drives each archive case
 * and returns the first error from either stage, so a case passes only when the expected error is
 * the one that stops the run. The hostile cases each forge one field of an otherwise valid
 * archive. The last test cuts or flips every byte of a small archive: every cut must be refused,
 * and a flip may be accepted but must not crash or read out of bounds.
 */
#include "companions/download_engine/zip_reader.h"

#include <gtest/gtest.h>

#include "companions/download_engine/zip_test_archive.h"

namespace {

// Extracts entries in directory order and stops at the first error. When out is given, it gets one
// "Path=data" string per entry, so a folder or an empty file shows as "docs=" or "empty=".
TZipError ExtractAll(const std::string& zip, std::vector<std::string>* out = nullptr, TZipLimits limits = {}) {
    TMemoryZipSource source(zip.data(), zip.size());
    TZipArchive archive(source, limits);
    TZipError e = archive.Open();
    if (e != TZipError::None) return e;
    for (const auto& entry : archive.Entries()) {
        std::string data;
        // The sink always accepts, so TZipError::Sink never comes out of this driver.
        e = archive.Extract(entry, [&](const uint8_t* p, size_t n) {
            data.append(reinterpret_cast<const char*>(p), n);
            return true;
        });
        if (e != TZipError::None) return e;
        // Pushed only after Extract returned None, so out never holds data whose size or CRC
        // failed.
        if (out) out->push_back(entry.Path + "=" + data);
    }
    return TZipError::None;
}

TEST(ZipPath, AcceptsRelativeNamesAndRefusesEverythingThatLeavesOrRedirects) {
    // Backslashes become '/', and one trailing separator is dropped ("dir/" gives "dir"). Empty
    // and "." components are refused, not collapsed. A device name is refused as a whole component
    // or stem ("dir/con.txt") but not as a prefix ("console.txt").
    struct Case {
        const char* Name;
        const char* Path;  // nullptr = refused
    } cases[] = {
        {"a.txt", "a.txt"},
        {"dir/sub/b.bin", "dir/sub/b.bin"},
        {"dir\\sub\\c", "dir/sub/c"},
        {"dir/", "dir"},
        {".hidden", ".hidden"},
        {"console.txt", "console.txt"},
        {"../evil", nullptr},
        {"a/../../evil", nullptr},
        {"a\\..\\..\\evil", nullptr},
        {"a/.. /evil", nullptr},
        {"a/./b", nullptr},
        {"/etc/passwd", nullptr},
        {"\\Windows\\x", nullptr},
        {"\\\\server\\share\\x", nullptr},
        {"C:evil", nullptr},
        {"C:/evil", nullptr},
        {"a/b:stream", nullptr},
        {"a//b", nullptr},
        {"", nullptr},
        {"/", nullptr},
        {"NUL", nullptr},
        {"dir/con.txt", nullptr},
        {"COM1", nullptr},
        {"name.", nullptr},
        {"a\x01"
         "b",
         nullptr},
        {"wild*", nullptr},
    };
    for (const auto& c : cases) {
        auto got = SafeEntryPath(c.Name);
        if (c.Path) {
            ASSERT_TRUE(got.has_value()) << c.Name;
            EXPECT_EQ(*got, c.Path) << c.Name;
        } else {
            // value_or shows what a name that should have been refused was turned into.
            EXPECT_FALSE(got.has_value()) << c.Name << " -> " << got.value_or("");
        }
    }
}

TEST(ZipArchive, StoredDeflatedAndFolderEntriesComeOutWhole) {
    std::string big(300000, '\0');
    // Non-repeating bytes, so the 300000-byte entry is a real deflate stream rather than a trivial
    // run.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    const std::string zip =
        MakeTestZip({{"docs/", ""}, {"docs/readme.txt", "hello", false}, {"data/big.bin", big}, {"empty", ""}});
    std::vector<std::string> out;
    ASSERT_EQ(ExtractAll(zip, &out), TZipError::None);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "docs=");
    EXPECT_EQ(out[1], "docs/readme.txt=hello");
    EXPECT_EQ(out[2], "data/big.bin=" + big);
    EXPECT_EQ(out[3], "empty=");

    TMemoryZipSource source(zip.data(), zip.size());
    TZipArchive archive(source);
    ASSERT_EQ(archive.Open(), TZipError::None);
    EXPECT_TRUE(archive.Entries()[0].Directory);
    // The sum of declared sizes: 0 + 5 + 300000 + 0 = 300005.
    EXPECT_EQ(archive.TotalSize(), big.size() + 5);
}

TEST(ZipArchive, RefusesHostileAndDamagedArchives) {
    const std::string payload(100000, 'z');
    // Offset 42 in a central record is its local-header offset field. Copying the first record's
    // value into the second makes both entries claim the same local header.
    auto swapCentralOffset = [](std::string zip) {  // second entry points at the first one's header
        size_t cd = zip.find("PK\x01\x02");
        size_t second = zip.find("PK\x01\x02", cd + 4);
        for (int i = 0; i < 4; ++i) zip[second + 42 + i] = zip[cd + 42 + i];
        return zip;
    };
    struct Case {
        const char* What;
        std::string Zip;
        TZipError Expected;
        // Fields after Expected keep their defaults when a case omits them.
        TZipLimits Limits = {};
    } cases[] = {
        {"zip-slip", MakeTestZip({{"ok.txt", "x"}, {"../../evil.txt", "x"}}), TZipError::UnsafePath},
        {"absolute", MakeTestZip({{"/tmp/evil.txt", "x"}}), TZipError::UnsafePath},
        {"drive", MakeTestZip({{"D:\\evil.txt", "x"}}), TZipError::UnsafePath},
        {"same name twice", MakeTestZip({{"Read.me", "a"}, {"READ.ME", "b"}}), TZipError::Duplicate},
        {"inflates past its declared size", MakeTestZip({{"bomb", payload, true, 1000}}), TZipError::TooLarge},
        {"declared sizes beyond the bound", MakeTestZip({{"a", payload}, {"b", payload}}), TZipError::TooLarge,
         TZipLimits{150000, 100}},
        {"more entries than the bound", MakeTestZip({{"a", "1"}, {"b", "2"}, {"c", "3"}}), TZipError::TooLarge,
         TZipLimits{1 << 20, 2}},
        {"directory larger than the bound", MakeTestZip({{std::string(300, 'n'), "1"}}), TZipError::TooLarge,
         TZipLimits{1 << 20, 100, 200}},
        {"declared ratio impossible for deflate", MakeTestZip({{"a", "abc", true, 50000000}}), TZipError::TooLarge},
        {"bad crc", MakeTestZip({{"a", "abc", true, -1, 0x12345678}}), TZipError::BadCrc},
        {"bad crc stored", MakeTestZip({{"a", "abc", false, -1, 0x12345678}}), TZipError::BadCrc},
        {"stops short of its declared size", MakeTestZip({{"a", "abc", true, 4}}), TZipError::Corrupt},
        {"encrypted", MakeTestZip({{"a", "abc", true, -1, -1, 1}}), TZipError::Unsupported},
        {"overlapping entries", swapCentralOffset(MakeTestZip({{"a", payload}, {"b", payload}})), TZipError::Corrupt},
        {"not a zip", std::string(1000, 'x'), TZipError::NotZip},
        {"empty file", std::string(), TZipError::NotZip},
    };
    // The error may come from Open (limits, paths, duplicates, overlap) or from Extract (CRC,
    // inflation). Only the final value is compared.
    for (const auto& c : cases) EXPECT_EQ(ExtractAll(c.Zip, nullptr, c.Limits), c.Expected) << c.What;
}

TEST(ZipArchive, EveryTruncationAndEveryFlippedByteIsRefusedOrReadWithinBounds) {
    const std::string zip =
        MakeTestZip({{"d/", ""}, {"d/one.txt", "first file"}, {"two", std::string(5000, 'q'), false}});
    // Every prefix, including the empty one, must fail. An archive that still opens and extracts
    // cleanly after losing bytes would fail the test.
    for (size_t n = 0; n < zip.size(); ++n) {
        std::string cut = zip.substr(0, n);
        EXPECT_NE(ExtractAll(cut), TZipError::None) << "prefix " << n;
    }
    // A flipped byte may leave a readable archive (a name letter), but never a crash or overread:
    // the sanitizers of the native tree watch this loop.
    for (size_t i = 0; i < zip.size(); ++i) {
        std::string bad = zip;
        // XOR with 0xA5 always changes the byte (four of its bits). The result is ignored, because
        // only a crash or an overread counts as failure here.
        bad[i] = static_cast<char>(bad[i] ^ 0xA5);
        ExtractAll(bad);
    }
}

}  // namespace
