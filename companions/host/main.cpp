// velvo_host: a command-line host of Velvo plug-ins. Loads a plug-in, creates instances and
// runs the commands given, in order, on the current instance.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "companions/host/editor_driver.h"
#include "companions/host/host_core.h"
#include "companions/host/play_commands.h"

namespace {

// The three %s take, in order, the play options, the play commands and the pattern format. The
// editor commands' usage is printed after this text.
const char kUsage[] =
    "usage: velvo_host PLUGIN.dll [options] [command ...]\n"
    "\n"
    "Loads a Velvo plug-in, creates its instances and runs the commands in order on the\n"
    "current instance. Hint texts the plug-in shows are printed as \"hint: ...\".\n"
    "\n"
    "options:\n"
    "  --folder DIR       folder answered to host message 29 (default: this program's folder)\n"
    "  --sends N          send tracks the host offers (default 4)\n"
    "  --instances N      instances created at the start (default 1)\n"
    "  --quiet            do not print hint texts\n"
    "  --help             this text\n"
    "%s"
    "\n"
    "commands (PARAM is an index or a name such as \"C4 - Patch Level\"):\n"
    "  info                      the plug-in's info record\n"
    "  list [FIRST [COUNT]]      parameters with names, values and value texts (all by default)\n"
    "  get PARAM                 one parameter's value and value text\n"
    "  set PARAM VALUE           stores a value\n"
    "  access INDEX VALUE FLAGS  a raw ParamAccess call; prints its answer\n"
    "  message ID INDEX VALUE    a HandleMessage call; prints its answer\n"
    "  name SECTION INDEX        a QueryName call\n"
    "  menu                      the menu entries this host answers to message 18\n"
    "  save FILE                 writes the instance's state to FILE\n"
    "  restore FILE              reads the instance's state from FILE (a version-2 bank file is one)\n"
    "  idle                      one idle tick\n"
    "  create                    one more instance, which becomes the current one\n"
    "  use N                     makes instance N (from 0) the current one\n"
    "  destroy                   destroys the current instance; the first left becomes current\n"
    "%s"
    "\n"
    "Each instance is sent message 10 (the rate) and message 17 (the send tracks) after creation.\n"
    "\n"
    "%s"
    "\n"
    "Exit status: 0 when all went well, 1 on a usage or host error, 2 when the plug-in reported a failure,\n"
    "3 when the plug-in crashed (the slot is named on the error output).\n";

// The exception filter gets no context of its own, so it reads the slot through this pointer. main
// sets it once the runner exists.
TVelvoHostProgram* gProgram = nullptr;

// A plug-in that faults inside a slot takes the process down; say where before it goes.
LONG WINAPI PluginCrashed(EXCEPTION_POINTERS* e) {
    // CallingSlot -1 means no plug-in call, and kVelvoPlugSlots means the factory. Any other value
    // indexes kPlugSlotNames.
    const int slot = gProgram ? gProgram->CallingSlot : -1;
    std::string where = slot < 0                  ? std::string("the host itself")
                        : slot == kVelvoPlugSlots ? std::string("the plug-in's CreatePlugInstance")
                                                  : "slot " + std::to_string(slot) + " (" + kPlugSlotNames[slot] + ")";
    // stdout is flushed first, so the output printed so far comes before the report.
    std::fflush(stdout);
    std::fprintf(stderr, "velvo_host: crashed in %s with exception 0x%08lX\n", where.c_str(),
                 static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode));
    std::fflush(stderr);
    // The process ends here with status 3 and does not return to the faulting code.
    ExitProcess(3);
}

// Thrown by Fail and caught only in main, which prints it and exits with 1.
struct TFail {
    std::string Message;
};

[[noreturn]] void Fail(const std::string& message) { throw TFail{message}; }

// Base 0 accepts "0x10" and "010" (octal, 8). The whole string must be consumed, so "12abc" and ""
// are refused.
bool ParseInt(const std::string& s, long long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtoll(s.c_str(), &end, 0);
    return *end == 0;
}

int32_t IntArg(const std::string& s, const char* what) {
    long long v;
    // A number too large for long long is clamped by strtoll to a value outside the int32 range,
    // so it is refused here too.
    if (!ParseInt(s, v) || v < INT32_MIN || v > INT32_MAX)
        Fail(std::string(what) + " must be a number, not \"" + s + "\"");
    return static_cast<int32_t>(v);
}

// Editor is declared after Program because it is built from it, and members are built in
// declaration order. A destroyed instance leaves nullptr in its place in Instances, so numbers
// given to "use" keep pointing at the same instances.
class TRunner {
public:
    TVelvoHostProgram Program;
    TEditorDriver Editor{Program};
    std::vector<TVelvoPlug*> Instances;
    size_t Current = 0;
    bool Quiet = false;
    bool PluginFailed = false;
    int32_t NextTag = 1;
    std::string LastText;
    bool Capturing = false;
    bool Creating = false;  // a failed creation is told once, by Create's own error
    TPlaySettings Play;

    TRunner(int sends) : Program(sends) {
        // While Capturing, a hint is stored as LastText instead of printed; this is how ValueText
        // reads the plug-in's value text. The last text shown wins.
        Program.OnHint = [this](int32_t tag, const std::string& text) {
            if (Capturing) {
                LastText = text;
                return;
            }
            if (!Quiet) std::printf("hint [%d]: %s\n", tag, text.c_str());
        };
        Program.OnError = [this](int32_t tag, const std::string& text) {
            // Any other error sets PluginFailed, which makes the exit status 2. The text "<slot
            // name>: <message>" is split: "ParamAccess: bad index" becomes "slot 6 (ParamAccess)"
            // and "bad index". Without ": " the whole text is the message.
            if (Creating) return;
            PluginFailed = true;
            std::string slot = text.substr(0, text.find(':'));
            std::string where = slot;
            for (int i = 0; i < kVelvoPlugSlots; ++i)
                if (slot == kPlugSlotNames[i]) where = "slot " + std::to_string(i) + " (" + slot + ")";
            std::string message = text.find(": ") == std::string::npos ? text : text.substr(text.find(": ") + 2);
            std::fprintf(stderr, "velvo_host: plug-in error in %s of instance %d: %s\n", where.c_str(), tag,
                         message.c_str());
            std::fflush(stderr);
        };
    }

    ~TRunner() {
        // This body runs before Program is destroyed and unloads the library, so the instances are
        // destroyed while their code is still loaded.
        for (TVelvoPlug* p : Instances)
            if (p) Program.DestroyInstance(p);
    }

    TVelvoPlug* Plug() {
        // This fails when there is no instance, or when the current one was destroyed.
        if (Current >= Instances.size() || !Instances[Current]) Fail("no instance to run the command on");
        return Instances[Current];
    }

    void Create() {
        std::string error;
        // The tag is used up even when creation fails, so tags are never handed out twice.
        int32_t tag = NextTag++;
        Creating = true;
        TVelvoPlug* p = Program.CreateInstance(tag, error);
        Creating = false;
        if (!p) Fail(error);
        // The rate and the send tracks are sent before the instance joins Instances and becomes
        // current.
        Program.HandleMessage(p, kMsgSampleRate, 0, Play.Rate);
        Program.HandleMessage(p, kMsgSendTracks, 0, Program.SendTracks);
        Instances.push_back(p);
        Current = Instances.size() - 1;
    }

    int32_t Param(const std::string& s) {
        long long v;
        // Anything that parses as a number is used as an index without a range check, so a
        // parameter whose name is a number cannot be found by name.
        if (ParseInt(s, v)) return static_cast<int32_t>(v);
        int32_t i = Program.FindParam(Plug(), s);
        if (i < 0) Fail("the plug-in has no parameter named \"" + s + "\"");
        return i;
    }

    // The value's text, as the plug-in shows it with flags get and show.
    std::string ValueText(int32_t index, int32_t& value) {
        Capturing = true;
        // Cleared first so that a plug-in that shows no text gives "".
        LastText.clear();
        value = Program.SetParam(Plug(), index, 0, 0x02 | 0x04);
        Capturing = false;
        return LastText;
    }

    void PrintParam(int32_t index) {
        int32_t value;
        std::string text = ValueText(index, value);
        std::printf("%5d  %-44s %6d  %s\n", index, Program.ParamName(Plug(), index).c_str(), value, text.c_str());
    }

    // Answers the index of the next command. need(n) fails unless n arguments follow: with
    // {"set","3","100"} and i = 0, 0 + 2 < 3 passes.
    size_t Run(const std::vector<std::string>& a, size_t i) {
        const std::string& c = a[i];
        auto need = [&](size_t n) {
            if (i + n >= a.size()) Fail("\"" + c + "\" needs " + std::to_string(n) + " argument(s)");
        };
        if (c == "info") {
            const TVelvoPlugInfo* info = Plug()->Info;
            if (!info) Fail("the plug-in has no info record");
            std::printf(
                "interface version %d\nlong name         %s\nshort name        %s\nflags             0x%08X\n"
                "parameters        %d\nengine value      %d\n",
                info->InterfaceVersion, info->LongName ? info->LongName : "", info->ShortName ? info->ShortName : "",
                static_cast<unsigned>(info->Flags), info->ParamCount, info->EngineValue);
            return i + 1;
        }
        if (c == "list") {
            int32_t count = Plug()->Info ? Plug()->Info->ParamCount : 0;
            int32_t first = 0, n = count;
            size_t next = i + 1;
            long long v;
            // Only arguments that parse as numbers are taken, so in "list get 3" the word get
            // starts the next command. The range is cut at the parameter count.
            if (next < a.size() && ParseInt(a[next], v)) first = IntArg(a[next++], "FIRST");
            if (next < a.size() && ParseInt(a[next], v)) n = IntArg(a[next++], "COUNT");
            for (int32_t k = first; k < std::min(count, first + n); ++k) PrintParam(k);
            return next;
        }
        if (c == "get") {
            need(1);
            PrintParam(Param(a[i + 1]));
            return i + 2;
        }
        if (c == "set") {
            need(2);
            int32_t index = Param(a[i + 1]);
            Program.SetParam(Plug(), index, IntArg(a[i + 2], "VALUE"), 0x11);
            return i + 3;
        }
        if (c == "access") {
            need(3);
            int32_t r = Program.SetParam(Plug(), IntArg(a[i + 1], "INDEX"), IntArg(a[i + 2], "VALUE"),
                                         IntArg(a[i + 3], "FLAGS"));
            std::printf("ParamAccess answered %d\n", r);
            return i + 4;
        }
        if (c == "message") {
            need(3);
            int32_t r = Program.HandleMessage(Plug(), IntArg(a[i + 1], "ID"), IntArg(a[i + 2], "INDEX"),
                                              IntArg(a[i + 3], "VALUE"));
            std::printf("HandleMessage answered %d\n", r);
            return i + 4;
        }
        if (c == "name") {
            need(2);
            std::printf("%s\n",
                        Program.QueryName(Plug(), IntArg(a[i + 1], "SECTION"), IntArg(a[i + 2], "INDEX")).c_str());
            return i + 3;
        }
        if (c == "menu") {
            for (int k = 0; k < TVelvoHostProgram::kMenuEntryCount; ++k) {
                const TVelvoMenuEntry& e = TVelvoHostProgram::kMenuEntries[k];
                std::printf("%d  %s%s%s\n", k, e.Text, e.Flags & kMenuDisabled ? " (disabled)" : "",
                            e.Flags & kMenuChecked ? " (checked)" : "");
            }
            return i + 1;
        }
        if (c == "save") {
            need(1);
            std::vector<uint8_t> bytes = Program.SaveState(Plug());
            std::ofstream out(a[i + 1], std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) Fail("cannot write " + a[i + 1]);
            std::printf("saved %zu bytes to %s\n", bytes.size(), a[i + 1].c_str());
            return i + 2;
        }
        if (c == "restore") {
            need(1);
            std::ifstream in(a[i + 1], std::ios::binary);
            if (!in) Fail("cannot read " + a[i + 1]);
            TByteStream stream(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
            bool failedBefore = PluginFailed;
            // The flag is cleared so that only an error during this load suppresses the "restored"
            // line. An earlier failure is put back afterwards, so the exit status still says 2.
            PluginFailed = false;
            Program.LoadState(Plug(), stream);
            // Position reports the bytes the plug-in read, which may be fewer than the file holds.
            if (!PluginFailed) std::printf("restored %zu bytes from %s\n", stream.Position, a[i + 1].c_str());
            PluginFailed = PluginFailed || failedBefore;
            return i + 2;
        }
        if (c == "idle") {
            Program.IdleTick(Plug());
            return i + 1;
        }
        if (c == "create") {
            Create();
            return i + 1;
        }
        if (c == "use") {
            need(1);
            int32_t n = IntArg(a[i + 1], "N");
            if (n < 0 || static_cast<size_t>(n) >= Instances.size() || !Instances[n])
                Fail("there is no instance " + a[i + 1]);
            Current = static_cast<size_t>(n);
            return i + 2;
        }
        if (c == "destroy") {
            Program.DestroyInstance(Plug());
            // The slot is nulled, not erased, so other instances keep their numbers. Current then
            // moves to the first live instance, or past the end when none is left, which Plug
            // refuses.
            Instances[Current] = nullptr;
            Current = 0;
            while (Current < Instances.size() && !Instances[Current]) ++Current;
            return i + 1;
        }
        // Editor commands are tried before play commands. A driver error becomes a TFail, so it
        // exits with 1.
        try {
            if (size_t next = RunEditorCommand(Editor, a, i, [this] { return Plug(); })) return next;
        } catch (const EEditorDriver& e) {
            Fail(e.what());
        }
        bool handled = false;
        std::string error;
        size_t next = i;
        // Plug() is evaluated here, so with no current instance an unknown word fails with the
        // no-instance message. handled stays false when the word is no play command.
        if (!RunPlayCommand(Program, Plug(), a, next, Play, handled, error)) Fail(error);
        if (handled) return next;
        Fail("unknown command \"" + c + "\" (see --help)");
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fprintf(stderr, "velvo_host: no plug-in given (see --help)\n");
        return 1;
    }
    // --help anywhere among the arguments wins, even after the plug-in or among the commands.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::printf(kUsage, kPlayOptionsUsage, kPlayCommandsUsage, kPatternFormat);
            std::fputs(kEditorCommandsUsage, stdout);
            return 0;
        }
    try {
        std::string plugin = args[0];
        std::string folder;
        int sends = 4, instances = 1;
        bool quiet = false;
        TPlaySettings play;
        size_t i = 1;
        // Options are read only while arguments start with "--". The first other argument begins
        // the commands.
        for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
            const std::string& o = args[i];
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size()) Fail(o + " needs a value");
                return args[++i];
            };
            if (o == "--folder") {
                folder = value();
                // The trailing separator matches the form that Folder is documented to have.
                if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
            } else if (o == "--sends") {
                sends = IntArg(value(), "--sends");
                if (sends < 0 || sends > 64) Fail("--sends must lie in 0..64");
            } else if (o == "--instances") {
                instances = IntArg(value(), "--instances");
                if (instances < 0 || instances > 64) Fail("--instances must lie in 0..64");
            } else if (o == "--rate") {
                play.Rate = IntArg(value(), "--rate");
                if (play.Rate < 8000 || play.Rate > 768000) Fail("--rate must lie in 8000..768000");
            } else if (o == "--block") {
                play.Block = IntArg(value(), "--block");
                // The upper bound is the size of the host's render buffer.
                if (play.Block < 1 || play.Block > TVelvoHostProgram::kBlockFrames) Fail("--block must lie in 1..4096");
            } else if (o == "--tail") {
                char* end = nullptr;
                const std::string& t = value();
                play.Tail = std::strtod(t.c_str(), &end);
                // The negated test also refuses NaN, which fails every comparison.
                if (t.empty() || *end || !(play.Tail >= 0 && play.Tail <= 3600))
                    Fail("--tail must lie in 0..3600 seconds");
            } else if (o == "--quiet") {
                quiet = true;
            } else {
                Fail("unknown option " + o + " (see --help)");
            }
        }
        // The runner is built only after options are parsed, because the send count is fixed at
        // construction. The filter is installed before the library loads, so crashes in the
        // factory are named too.
        TRunner r(sends);
        gProgram = &r.Program;
        SetUnhandledExceptionFilter(PluginCrashed);
        r.Quiet = quiet;
        r.Play = play;
        if (!folder.empty()) r.Program.Folder = folder;
        std::string error;
        if (!r.Program.LoadPlugin(plugin, error)) Fail(error);
        // With --instances 0 no instance exists, and any command that needs one fails.
        for (int k = 0; k < instances; ++k) r.Create();
        // Create leaves the last new instance current; this makes the first one current instead.
        if (!r.Instances.empty()) r.Current = 0;
        while (i < args.size()) i = r.Run(args, i);
        std::fflush(stdout);
        // Status 2 when the plug-in reported a failure at any point, even if later commands went
        // well.
        return r.PluginFailed ? 2 : 0;
    } catch (const TFail& f) {
        std::fflush(stdout);
        std::fprintf(stderr, "velvo_host: %s\n", f.Message.c_str());
        return 1;
    }
}
