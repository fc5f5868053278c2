// The installer's command line: the manager's own text, other orders, and what is refused.
#include "companions/installer/installer_command.h"

#include <gtest/gtest.h>

#include "download_manager/update_rules.h"

TEST(InstallerCommand, ReadsTheManagersOwnParameterText) {
    // The parameter text is built by the manager's own function, so this test checks that what it
    // writes parses back.
    const std::string text = InstallerParameters("C:\\Program Files\\Vex Tools\\", "VexDownloadManager.exe");
    const auto r = ParseInstallerCommand(text);
    ASSERT_TRUE(r.Command) << r.Error;
    EXPECT_EQ(r.Command->PackagePath, "C:\\Program Files\\Vex Tools\\Update\\downloader.vexinstaller");
    EXPECT_EQ(r.Command->StartFile, "VexDownloadManager.exe");
    EXPECT_EQ(r.Command->WaitMs, 700u);
    // The closing \" of the last value is a backslash and the end of the quote.
    EXPECT_EQ(r.Command->ProgramFolder, "C:\\Program Files\\Vex Tools\\");
    EXPECT_TRUE(r.Command->Invisible);

    // As the system hands the whole line over, program name first.
    const std::string whole = "\"C:\\Program Files\\Vex Tools\\vexinstaller.exe\"" + text;
    EXPECT_EQ(ParametersOf(whole), text);
    // An unquoted name ends at the first blank, and that blank stays at the front of the result.
    EXPECT_EQ(ParametersOf("vexinstaller.exe -wait 1"), " -wait 1");
    EXPECT_EQ(ParametersOf("vexinstaller.exe"), "");
}

TEST(InstallerCommand, TakesOptionsInAnyOrderAndCase) {
    struct TCase {
        const char* Text;
        const char* Package;
        const char* StartFile;
        uint32_t Wait;
        const char* Folder;
        bool Invisible;
    } cases[] = {
        {R"(-vexpath "D:\V\" -wait 5 "D:\V\Update\p" -startfile "m.exe")", "D:\\V\\Update\\p", "m.exe", 5, "D:\\V\\",
         false},
        {R"(-STARTFILE m.exe -VexPath D:\V D:\p.zip -Invisible)", "D:\\p.zip", "m.exe", 0, "D:\\V\\", true},
        {"\t\"\\\\server\\share\\p\"\t-startfile m.exe -vexpath \\\\server\\share\\ -wait 0  ", "\\\\server\\share\\p",
         "m.exe", 0, "\\\\server\\share\\", false},
        {R"("C:\p" -startfile "-m.exe" -vexpath C:/V/)", "C:\\p", "-m.exe", 0, "C:/V/", false},
        {R"("C:\p" -startfile m -vexpath "C:\V\" -wait 4294967295)", "C:\\p", "m", 4294967295u, "C:\\V\\", false},
    };
    for (const auto& c : cases) {
        const auto r = ParseInstallerCommand(c.Text);
        ASSERT_TRUE(r.Command) << c.Text << ": " << r.Error;
        EXPECT_EQ(r.Command->PackagePath, c.Package) << c.Text;
        EXPECT_EQ(r.Command->StartFile, c.StartFile) << c.Text;
        EXPECT_EQ(r.Command->WaitMs, c.Wait) << c.Text;
        EXPECT_EQ(r.Command->ProgramFolder, c.Folder) << c.Text;
        EXPECT_EQ(r.Command->Invisible, c.Invisible) << c.Text;
    }
}

TEST(InstallerCommand, RefusesMalformedParametersWithAReason) {
    const std::string ok = R"( -startfile "m.exe" -wait 700 -vexpath "C:\V\")";
    struct TCase {
        std::string Text;
        const char* Reason;
    } cases[] = {
        {"", "no package"},
        {R"(-startfile m.exe -vexpath "C:\V\")", "no package"},
        {R"("C:\p" -vexpath "C:\V\")", "no -startfile"},
        {R"("C:\p" -startfile m.exe)", "no -vexpath"},
        {R"("C:\p")" + ok + " -quiet", "unknown option -quiet"},
        {R"("C:\p")" + ok + " -wait", "-wait given twice"},
        {R"("C:\p" -startfile m.exe -vexpath "C:\V\" -wait)", "-wait without a value"},
        {R"("C:\p" -startfile -wait 5 -vexpath "C:\V\")", "-startfile without a value"},
        {R"("C:\p" -startfile m.exe -wait 7s -vexpath "C:\V\")", "-wait 7s is not a number"},
        {R"("C:\p" -startfile m.exe -wait -1 -vexpath "C:\V\")", "-wait without a value"},
        {R"("C:\p" -startfile m.exe -wait 4294967296 -vexpath "C:\V\")", "is not a number"},
        {R"("C:\p" -startfile m.exe -wait +5 -vexpath "C:\V\")", "is not a number"},
        {R"("C:\p" "C:\q")" + ok, "more than one package"},
        {R"("Update\p")" + ok, "package path is not absolute"},
        {R"("\p")" + ok, "package path is not absolute"},
        {R"("C:p")" + ok, "package path is not absolute"},
        {R"("C:\p" -startfile m.exe -vexpath "V\")", "-vexpath is not absolute"},
        {R"("C:\p" -startfile "..\m.exe" -vexpath "C:\V\")", "not a bare file name"},
        {R"("C:\p" -startfile "sub/m.exe" -vexpath "C:\V\")", "not a bare file name"},
        {R"("C:\p" -startfile "C:m.exe" -vexpath "C:\V\")", "not a bare file name"},
        {R"("C:\p" -startfile ".." -vexpath "C:\V\")", "not a bare file name"},
        {R"("C:\p" -startfile "" -vexpath "C:\V\")", "not a bare file name"},
        {R"("C:\p)" + ok, "a quote left open"},
        {R"("C:\p"-startfile m.exe -vexpath "C:\V\")", "a quote left open"},
        {R"(C:\p"x" -startfile m.exe -vexpath "C:\V\")", "a quote left open"},
    };
    for (const auto& c : cases) {
        const auto r = ParseInstallerCommand(c.Text);
        EXPECT_FALSE(r.Command) << c.Text;
        EXPECT_EQ(r.Error.rfind("malformed parameters: ", 0), 0u) << c.Text << ": " << r.Error;
        EXPECT_NE(r.Error.find(c.Reason), std::string::npos) << c.Text << ": " << r.Error;
    }
}
