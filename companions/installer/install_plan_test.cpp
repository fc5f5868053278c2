// The all-or-nothing placing of a staged package, with a file system that fails on request.
#include "companions/installer/install_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Paths are whole; a folder holds "" and is marked in Folders.
class TFakeFiles : public TInstallFileSystem {
public:
    // Keyed by whole path; a folder is a member of Folders and has no entry here.
    std::map<std::string, std::string> Files;
    std::set<std::string> Folders;
    // Only MakeFolder, Rename, RemoveFile and RemoveFolder call Fails, so Exists and IsFolder
    // never fail and are never counted.
    int FailAt = -1;  // the n-th changing call fails (0 = the first)
    // Counts every changing call even when FailAt is -1; this is how a passing run learns how many
    // calls there are to fail.
    int Calls = 0;
    std::set<std::string> Locked;  // files that can be neither moved nor deleted

    bool Exists(const std::string& p) override { return Files.count(p) || Folders.count(p); }
    bool IsFolder(const std::string& p) override { return Folders.count(p) != 0; }
    bool MakeFolder(const std::string& p) override {
        // Fails() is checked first, so a call is counted even when it would have failed for
        // another reason.
        if (Fails() || Exists(p) || !Folders.count(Parent(p))) return false;
        Folders.insert(p);
        return true;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        // Like the real interface, the rename needs an existing, unlocked source file, a free
        // destination and an existing parent folder for it.
        if (Fails() || !Files.count(from) || Locked.count(from) || Exists(to) || !Folders.count(Parent(to)))
            return false;
        Files[to] = Files[from];
        Files.erase(from);
        return true;
    }
    bool RemoveFile(const std::string& p) override {
        if (Fails() || Locked.count(p)) return false;
        return Files.erase(p) != 0;
    }
    bool RemoveFolder(const std::string& p) override {
        if (Fails() || !Folders.count(p)) return false;
        // Any file or folder under p refuses the removal, so only empty folders go, as the
        // interface requires.
        for (const auto& [f, _] : Files)
            if (f.rfind(p + "\\", 0) == 0) return false;
        for (const auto& d : Folders)
            if (d.rfind(p + "\\", 0) == 0) return false;
        Folders.erase(p);
        return true;
    }
    // The tree under root, relative, folders ending in '\'.
    std::map<std::string, std::string> Tree(const std::string& root) const {
        std::map<std::string, std::string> out;
        for (const auto& [f, d] : Files)
            if (f.rfind(root, 0) == 0) out[f.substr(root.size())] = d;
        for (const auto& d : Folders)
            if (d.rfind(root, 0) == 0 && d.size() > root.size()) out[d.substr(root.size()) + "\\"] = "";
        return out;
    }

private:
    // Compares the count from before the increment, so FailAt 0 fails the very first changing call
    // and every later call succeeds.
    bool Fails() { return Calls++ == FailAt; }
    // With no backslash, find_last_of gives npos and the whole path comes back; Parent("C:\Vex")
    // is "C:".
    static std::string Parent(const std::string& p) { return p.substr(0, p.find_last_of('\\')); }
};

const std::string P = "C:\\Vex\\";
const std::string Stage = "C:\\Vex\\Update\\staging\\";
const std::string Backup = "C:\\Vex\\Update\\backup\\";

// A program folder with a file to replace, one to keep, a subfolder, and a staged package
// with a new folder, a new nested folder and two replaced files.
TFakeFiles Fixture() {
    TFakeFiles fs;
    // Every ancestor, down to "C:", is listed because MakeFolder and Rename both require the
    // parent to be in Folders.
    for (const char* d : {"C:", "C:\\Vex", "C:\\Vex\\Sub", "C:\\Vex\\Folder", "C:\\Vex\\Update",
                          "C:\\Vex\\Update\\staging", "C:\\Vex\\Update\\staging\\new", "C:\\Vex\\Update\\staging\\Sub",
                          "C:\\Vex\\Update\\staging\\Sub\\Deep", "C:\\Vex\\Update\\backup"})
        fs.Folders.insert(d);
    fs.Files = {{P + "old.txt", "old"},
                {P + "keep.txt", "keep"},
                {P + "Sub\\x.dll", "old x"},
                {Stage + "new\\a.txt", "new a"},
                {Stage + "old.txt", "new old"},
                {Stage + "Sub\\x.dll", "new x"},
                {Stage + "Sub\\Deep\\y.txt", "new y"}};
    return fs;
}

// A folder entry "new" and its file, then two files that replace old ones, then "Sub\Deep\y.txt",
// whose Deep folder only MakeFolders can make; the result is 2 added and 2 replaced.
const std::vector<TPackageEntry> kEntries = {
    {"new", true}, {"new\\a.txt"}, {"old.txt"}, {"Sub\\x.dll"}, {"Sub\\Deep\\y.txt"}};

// Drops every key that starts with prefix; here it hides the Update tree (staging and backup) so
// that only the program folder is compared.
std::map<std::string, std::string> Without(std::map<std::string, std::string> tree, const std::string& prefix) {
    // erase returns the iterator after the erased one, so the loop moves forward only when nothing
    // was erased.
    for (auto it = tree.begin(); it != tree.end();) it = it->first.rfind(prefix, 0) == 0 ? tree.erase(it) : ++it;
    return tree;
}

}  // namespace

TEST(PlaceStagedFiles, PlacesNewAndReplacedFilesAndKeepsTheOldOnesInTheBackup) {
    TFakeFiles fs = Fixture();
    const TPlaceResult r = PlaceStagedFiles(fs, kEntries, Stage, Backup, P);
    ASSERT_TRUE(r.Ok) << r.Failure;
    EXPECT_EQ(r.Added, 2u);
    EXPECT_EQ(r.Replaced, 2u);
    const std::map<std::string, std::string> expected = {
        {"Folder\\", ""},        {"keep.txt", "keep"},          {"new\\", ""},
        {"new\\a.txt", "new a"}, {"old.txt", "new old"},        {"Sub\\", ""},
        {"Sub\\Deep\\", ""},     {"Sub\\Deep\\y.txt", "new y"}, {"Sub\\x.dll", "new x"}};
    EXPECT_EQ(Without(fs.Tree(P), "Update\\"), expected);
    // Only the two replaced files went to the backup, along with the Sub folder made for
    // Sub\x.dll.
    EXPECT_EQ(fs.Tree(Backup),
              (std::map<std::string, std::string>{{"old.txt", "old"}, {"Sub\\", ""}, {"Sub\\x.dll", "old x"}}));
}

// Whichever call fails, the program folder ends exactly as it was.
TEST(PlaceStagedFiles, AFailureAtAnyStepLeavesTheProgramFolderAsItWas) {
    // The successful run counts its changing calls: making new, placing new\a.txt, moving aside
    // and placing old.txt, making backup Sub, moving aside and placing Sub\x.dll, making Sub\Deep
    // and placing y.txt. That is 9 calls.
    TFakeFiles probe = Fixture();
    ASSERT_TRUE(PlaceStagedFiles(probe, kEntries, Stage, Backup, P).Ok);
    const int calls = probe.Calls;
    ASSERT_GT(calls, 8);
    for (int n = 0; n < calls; ++n) {
        TFakeFiles fs = Fixture();
        const auto before = Without(fs.Tree(P), "Update\\");
        // Only call n fails; the calls of the undo that follows all succeed, so UndoFailures must
        // stay empty.
        fs.FailAt = n;
        const TPlaceResult r = PlaceStagedFiles(fs, kEntries, Stage, Backup, P);
        EXPECT_FALSE(r.Ok) << n;
        EXPECT_FALSE(r.Failure.empty());
        EXPECT_TRUE(r.UndoFailures.empty()) << n;
        EXPECT_EQ(Without(fs.Tree(P), "Update\\"), before) << "failing call " << n << ": " << r.Failure;
    }
}

TEST(PlaceStagedFiles, EntriesThatClashWithWhatIsThereUndoTheEntriesBefore) {
    struct TCase {
        const char* Name;
        std::vector<TPackageEntry> Entries;
        const char* Failure;
    } cases[] = {
        {"file over a folder", {{"new\\a.txt"}, {"old.txt"}, {"Folder"}}, "a folder stands where the file goes"},
        {"folder over a file", {{"new\\a.txt"}, {"old.txt"}, {"keep.txt", true}}, "cannot make the folder"},
        {"folder under a file", {{"new\\a.txt"}, {"old.txt"}, {"keep.txt\\z", true}}, "cannot make the folder"},
        {"staged file missing", {{"new\\a.txt"}, {"old.txt"}, {"missing.txt"}}, "cannot move in"},
    };
    for (const auto& c : cases) {
        TFakeFiles fs = Fixture();
        const auto before = Without(fs.Tree(P), "Update\\");
        const TPlaceResult r = PlaceStagedFiles(fs, c.Entries, Stage, Backup, P);
        EXPECT_FALSE(r.Ok) << c.Name;
        EXPECT_NE(r.Failure.find(c.Failure), std::string::npos) << c.Name << ": " << r.Failure;
        EXPECT_EQ(Without(fs.Tree(P), "Update\\"), before) << c.Name;
    }
}

TEST(PlaceStagedFiles, AnUndoThatCannotRemoveAPlacedFileSaysWhereTheOldOneIs) {
    TFakeFiles fs = Fixture();
    // old.txt is placed, then locked by someone, then Folder fails.
    struct TLocking : TFakeFiles {
        bool Rename(const std::string& from, const std::string& to) override {
            const bool ok = TFakeFiles::Rename(from, to);
            if (ok && to == P + "old.txt") Locked.insert(to);
            return ok;
        }
    } locking;
    // Copies the fixture's state into the derived object through its base part, so the overriding
    // Rename works on the same files.
    static_cast<TFakeFiles&>(locking) = fs;
    // Folder is not marked as a folder entry, so it fails after old.txt was moved aside and
    // placed.
    const TPlaceResult r = PlaceStagedFiles(locking, {{"old.txt"}, {"Folder"}}, Stage, Backup, P);
    EXPECT_FALSE(r.Ok);
    ASSERT_EQ(r.UndoFailures.size(), 2u);
    EXPECT_EQ(r.UndoFailures[0], "cannot remove C:\\Vex\\old.txt");
    EXPECT_EQ(r.UndoFailures[1], "cannot put back C:\\Vex\\old.txt from C:\\Vex\\Update\\backup\\old.txt");
    // The old contents stay in the backup, as the second undo failure reports.
    EXPECT_EQ(locking.Files[Backup + "old.txt"], "old");
}
