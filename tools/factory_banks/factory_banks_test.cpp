// The committed factory bank files: readable as version-2 banks, every patch named and in
// range, laid out as the plug-in expects, and still what the generator designs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "drum_plugin/param_model.h"
#include "drum_plugin/plug_state.h"
#include "tools/factory_banks/factory_banks.h"

namespace {

// Reads the whole file and parses it with LoadState; failures are EXPECTs, not ASSERTs, so the
// test goes on with whatever set was filled and reports every mismatch that follows.
TPatchSet LoadBank(const std::string& name) {
    std::ifstream f(std::string(FACTORY_DATA_DIR) + "/" + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << name;
    // The first byte is the format version; a file of four bytes or fewer compares 0 against 2 and
    // fails.
    EXPECT_EQ(bytes.size() > 4 ? bytes[0] : 0, 2) << name;  // version 2
    TMemorySource source(bytes.data(), bytes.size());
    TPatchSet set;
    EXPECT_EQ(LoadState(source, set), TStateLoad::Loaded) << name;
    return set;
}

TEST(FactoryBanks, CommittedFilesHoldTheGeneratorsPatchesLaidOutForThePlugIn) {
    std::set<std::string> allNames;
    for (const TFactoryBank& bank : FactoryBanks()) {
        SCOPED_TRACE(bank.FileName);
        const TPatchSet set = LoadBank(bank.FileName);
        // Checked before Patches is indexed by note below.
        ASSERT_EQ(bank.Patches.size(), static_cast<size_t>(kNoteCount));
        std::set<std::string> names;
        for (int note = 0; note < kNoteCount; ++note) {
            const TFactoryPatch& design = bank.Patches[static_cast<size_t>(note)];
            // Names are stored by slot, so the note goes through SlotOfNote, as it does when main
            // writes the file.
            const std::string& name = set.Names[static_cast<size_t>(SlotOfNote(note))];
            EXPECT_EQ(name, design.Name) << note;
            EXPECT_LE(name.size(), 12u) << name;  // the patch combo is 70 pixels wide
            names.insert(name);
            // Reads one local of this note through the same flat ParamIndex layout that main
            // fills.
            auto param = [&](int local) { return set.Params[static_cast<size_t>(ParamIndex(local, note))]; };
            EXPECT_GE(param(kParamLevel), 75) << name;
            EXPECT_LE(param(kParamLevel), 100) << name;
            EXPECT_EQ(param(kParamPan), 0);
            EXPECT_EQ(param(kParamMorphTo), note);
            EXPECT_EQ(param(kParamSendLevel), 0);
            EXPECT_EQ(param(kParamSendTrack), 0);
            EXPECT_EQ(param(kParamMorphAmount), 64);
            // Locals 2..33 come straight from the design; the rest are set by main and checked
            // against fixed values above.
            for (int k = 2; k <= 33; ++k) {
                EXPECT_EQ(param(k), design.P[static_cast<size_t>(k)]) << name << " local " << k;
                EXPECT_GE(param(k), ParamInfo(k).Min) << name << " local " << k;
                EXPECT_LE(param(k), ParamInfo(k).Max) << name << " local " << k;
            }
        }
        EXPECT_EQ(names.size(), static_cast<size_t>(kNoteCount)) << "names repeat";
        allNames.insert(names.begin(), names.end());
    }
    // Three banks hold at most 360 names, so more than 300 distinct ones means few are shared
    // between banks.
    EXPECT_GT(allNames.size(), 300u);  // the banks are different sounds, not copies
}

}  // namespace
