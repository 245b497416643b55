// SPDX-License-Identifier: MIT
// The exporter's outputs as a shell user meets them: redirections, closed
// streams, links planted by another user, owners and ACLs, hard links, long
// names, signals. Each case runs the real program in a fresh folder and then
// compares everything in that folder, so a file left behind shows too.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "support/export_run.h"
#include "support/temp_dir.h"

namespace qalix {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Needs::Nothing runs everywhere; TwoUsers and Acls skip the case unless test::AsOrdinaryUser
// gives a non-empty command prefix, and Acls also skips when setfacl is missing or when the setup
// fails.
enum class Needs { Nothing, TwoUsers, Acls };

// What a run leaves: its exit status, a text in its messages ("" for none
// expected) and every entry of the folder besides the capture pass.kss: "@dir",
// "@link:TARGET" or the content, in which "@CSV" stands for the CSV of pass.kss
// and "@capture" for the bytes of pass.kss.
struct Outcome {
    // Compared with the exit status of the bash step, which runs under pipefail, so a failing
    // exporter in front of `| cat` still sets it.
    int status;
    // An empty text means the messages must not contain "Cannot" at all; otherwise it only has to
    // occur somewhere in them.
    std::string message;
    // The test adds pass.kss as "@capture" by itself, so every case also checks that the capture
    // is left untouched.
    std::map<std::string, std::string> files;
};

struct OutputCase {
    std::string name;
    // Anything but Nothing fills AS_NOBODY for the setup and the command; it stays empty
    // otherwise, so $AS_NOBODY then expands to nothing.
    Needs needs;
    std::string setup;    // bash, in the folder: $AS_NOBODY runs a command as user nobody
    std::string command;  // bash, in the folder: $X is the program
    Outcome outcome;
    std::string check = {};  // bash, in the folder, afterwards: it must print `checked`
    // Compared exactly with what `check` prints; the exit status of `check` is not looked at.
    std::string checked = {};
    // Where this bash fails after the setup, the kernel refuses the shell's
    // redirection here (fs.protected_symlinks), and the run must give `refused`.
    std::string refusedWhenFails = {};
    // Used in place of `outcome` only when refusedWhenFails is non-empty and exits non-zero.
    Outcome refused = {};
};
// Lets gtest name a failing case by its name instead of dumping the whole struct.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

std::vector<OutputCase> OutputCases()
{
    const std::string longestName = std::string(251, 'n') + ".csv";  // 255 bytes leave no room for a suffix
    // The folder as the setup left it: the link is still in place and the target still holds
    // "secret", because the exporter could not open the path.
    const Outcome plantedLinkRefused{1,
                                     "Cannot open sticky/out.csv for writing: Permission denied",
                                     {{"sticky", "@dir"}, {"sticky/out.csv", "@link:../target"}, {"target", "secret"}}};
    // Several cases lean on the shell: in report_named_like_a_capture out.csv exists only because
    // bash opens the redirection before the exporter runs, so it stays empty when the run fails.
    // umask 027 turns 0666 into 640. The folder's default ACL makes the umask 077 not apply, so
    // the new file is compared with one made by touch. chmod 6640 is expected to come back without
    // its set-id bits.
    return {
        {"closed_standard_error", Needs::Nothing, "", "$X -o out.csv pass.kss 2>&-", {0, "", {{"out.csv", "@CSV"}}}},
        {"closed_standard_output", Needs::Nothing, "", "$X pass.kss >&-",
         {1, "Cannot write standard output: Bad file descriptor", {}}},
        {"standard_output_into_a_pipe", Needs::Nothing, "", "$X -o /dev/stdout pass.kss | cat > got.csv",
         {0, "", {{"got.csv", "@CSV"}}}},
        {"standard_output_appended", Needs::Nothing, "printf 'old\\n' > log.csv", "$X -o /dev/stdout pass.kss >> log.csv",
         {0, "", {{"log.csv", "old\n@CSV"}}}},
        {"standard_output_between_other_lines", Needs::Nothing, "",
         "{ echo head; $X -o /dev/stdout pass.kss; echo foot; } > c.txt", {0, "", {{"c.txt", "head\n@CSVfoot\n"}}}},
        {"descriptor_of_the_caller", Needs::Nothing, "", "$X -o /dev/fd/3 pass.kss 3> got.csv",
         {0, "", {{"got.csv", "@CSV"}}}},
        {"planted_link_in_a_sticky_folder", Needs::TwoUsers,
         "mkdir -m 1777 sticky && printf secret > target && $AS_NOBODY ln -s ../target sticky/out.csv",
         "$X -o sticky/out.csv pass.kss",
         {0, "", {{"sticky", "@dir"}, {"sticky/out.csv", "@link:../target"}, {"target", "@CSV"}}}, "", "",
         ": >> sticky/out.csv", plantedLinkRefused},
        {"file_of_another_user_not_writable", Needs::TwoUsers, "chmod 777 . && printf rootdata > f.csv && chmod 644 f.csv",
         "$AS_NOBODY $X -o f.csv pass.kss", {1, "Cannot open f.csv for writing: Permission denied", {{"f.csv", "rootdata"}}}},
        {"owner_that_cannot_be_kept", Needs::TwoUsers, "chmod 777 . && printf rootdata > f.csv && chmod 666 f.csv",
         "$AS_NOBODY $X -o f.csv pass.kss",
         {1, "Cannot replace f.csv: its owner and group cannot be kept: Operation not permitted", {{"f.csv", "rootdata"}}}},
        {"writable_file_in_a_locked_folder", Needs::TwoUsers, "printf old > f.csv && chown 65534 f.csv",
         "$AS_NOBODY $X -o f.csv pass.kss",
         {1, "Cannot open f.csv for writing: cannot create a temporary file in ", {{"f.csv", "old"}}}},
        {"link_loop", Needs::Nothing, "ln -s l2 l1 && ln -s l1 l2", "$X -o l1 pass.kss",
         {1, "Cannot open l1 for writing: Too many levels of symbolic links", {{"l1", "@link:l2"}, {"l2", "@link:l1"}}}},
        {"longest_name", Needs::Nothing, "", "$X -o " + longestName + " pass.kss", {0, "", {{longestName, "@CSV"}}}},
        {"report_named_like_the_csv", Needs::Nothing, "", "$X -o pass.tlm --report 1 pass.kss",
         {1, "Cannot write pass.tlm: it is also the output named by -o", {}}},
        {"report_named_like_a_capture", Needs::Nothing, "cp pass.kss b.tlm && cp pass.kss b.kss",
         "$X --report 1 b.tlm b.kss > out.csv",
         {1, "Cannot write b.tlm: it is one of the captures", {{"b.tlm", "@capture"}, {"b.kss", "@capture"}, {"out.csv", ""}}}},
        {"owner_mode_and_acl_kept", Needs::Acls,
         "printf old > f.csv && chown 65534:65534 f.csv && chmod 6640 f.csv && setfacl -m u:daemon:rw f.csv",
         "$X -o f.csv pass.kss", {0, "", {{"f.csv", "@CSV"}}}, "stat -c '%u:%g %A' f.csv && getfacl -cp f.csv",
         "65534:65534 -rw-rw----\nuser::rw-\nuser:daemon:rw-\ngroup::r--\nmask::rw-\nother::---\n\n"},
        {"new_file_takes_the_folders_default_acl", Needs::Acls, "mkdir d && setfacl -d -m u:daemon:rw d",
         "umask 077 && $X -o d/new.csv pass.kss && touch d/touched",
         {0, "", {{"d", "@dir"}, {"d/new.csv", "@CSV"}, {"d/touched", ""}}},
         "[ \"$(getfacl -cp d/new.csv)\" = \"$(getfacl -cp d/touched)\" ] && stat -c %a d/new.csv", "664\n"},
        {"new_file_follows_the_umask", Needs::Nothing, "", "umask 027 && $X -o new.csv pass.kss",
         {0, "", {{"new.csv", "@CSV"}}}, "stat -c %a new.csv", "640\n"},
        {"hard_links_all_see_the_new_content", Needs::Nothing, "printf old > f.csv && ln f.csv g.csv",
         "$X -o f.csv pass.kss",
         {0, "f.csv has other names (hard links): rewritten in place", {{"f.csv", "@CSV"}, {"g.csv", "@CSV"}}},
         "stat -c %h f.csv", "2\n"},
        {"option_value_that_looks_like_an_option", Needs::Nothing, "", "$X -o --version pass.kss",
         {0, "", {{"--version", "@CSV"}}}},
        {"null_device_read_and_written", Needs::Nothing, "", "$X -o /dev/null /dev/null",
         {0, "/dev/null: 0 frames", {}}},
    };
}

// Concatenates `count` KISS-encoded beacon frames: three make the capture for the table, and 4000
// keep the exporter busy in the interruption test.
test::Bytes Beacons(int count)
{
    test::Bytes capture;
    for (int i = 0; i < count; ++i)
        test::Append(capture, test::KissEncode(test::BeaconFrame()));
    return capture;
}

// Every entry below `folder`, links not followed, as Outcome::files spells it.
void ReadFolder(const fs::path& folder, const fs::path& top, std::map<std::string, std::string>& contents)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Names are relative to the top folder, so nested entries come out as "sticky/out.csv",
        // the same way the expected files are spelled.
        const std::string name = entry.path().lexically_relative(top).string();
        // symlink_status does not follow links, so the l1/l2 loop and a link that points out of
        // the folder are recorded as links rather than read through.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            contents[name] = "@link:" + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            contents[name] = "@dir";
            // Recursion uses the same `top`, which keeps every nested name relative to the folder
            // the test compares.
            ReadFolder(entry.path(), top, contents);
        } else {
            // Anything that is neither a link nor a folder is read as text, so a stray temporary
            // file shows up together with its content.
            contents[name] = test::ReadText(entry.path().string());
        }
    }
}

std::map<std::string, std::string> FolderContents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    ReadFolder(folder, folder, contents);
    return contents;
}

// `dir` holds the scripts and the message files, and `folder` is a subfolder of it, so only what
// the exporter and the case create gets compared.
class OutputPathTable : public testing::TestWithParam<OutputCase> {
protected:
    test::TempDir dir;
    // Depends on `dir` being declared first: members are built in declaration order, so dir.Path()
    // already exists here.
    fs::path folder = dir.Path() / "work";
    std::string asNobody;

    // Runs `body` with bash in the folder; returns its exit status.
    int Bash(const std::string& body)
    {
        // The same step.sh is overwritten on each call, so setup, probe, command and check each
        // run a fresh script.
        const std::string script = dir.File("step.sh");
        // The program path and the prefix are put inside single quotes; if cd fails the script
        // exits with 99, so no step can run outside the folder.
        std::ofstream(script) << "set -o pipefail\nX='" << QALIX_EXPORT_PROGRAM << "'\nAS_NOBODY='" << asNobody
                              << "'\ncd '" << folder.string() << "' || exit 99\n"
                              << body << "\n";
        // std::system returns a wait status, and WEXITSTATUS takes the script's exit code out of
        // it.
        return WEXITSTATUS(std::system(("bash '" + script + "'").c_str()));
    }
};

TEST_P(OutputPathTable, LeavesExactlyTheExpectedFiles)
{
    const OutputCase& c = GetParam();
    if (c.needs != Needs::Nothing) {
        const std::optional<std::string> prefix = test::AsOrdinaryUser();
        if (!prefix || prefix->empty())
            GTEST_SKIP() << "needs root and setpriv, to act as two users";
        asNobody = *prefix;
    }
    // The probe runs before any folder is made, so a skipped case leaves nothing behind.
    if (c.needs == Needs::Acls && std::system("setfacl --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs setfacl (package acl)";
    fs::create_directory(folder);
    // Sets the temporary folder to 0711 (owner_all is 0700, plus group and others exec 0011).
    // Another user can pass through it to reach work/ but cannot list it or write in it.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const test::Bytes capture = Beacons(3);
    test::WriteBytes((folder / "pass.kss").string(), capture);
    // The reference CSV comes from a plain export of the same capture before the setup runs;
    // "@CSV" in the expected contents is replaced by it.
    const std::string csv = test::Export({(folder / "pass.kss").string()}).out;

    // In an Acls case, a failing setup is taken to mean the file system refuses ACLs, so the case
    // is skipped instead of failed.
    if (Bash(c.setup) != 0) {
        if (c.needs == Needs::Acls)
            GTEST_SKIP() << "the file system here keeps no ACLs";
        FAIL() << "setup failed: " << c.setup;
    }
    // The probe runs after the setup and before the command, so it sees the link exactly as the
    // command will meet it.
    const bool refusedHere = !c.refusedWhenFails.empty() && Bash(c.refusedWhenFails) != 0;
    const Outcome& expected = refusedHere ? c.refused : c.outcome;
    const std::string messages = dir.File("messages");
    // The brace group sends the command's standard error to a file outside the folder. The newline
    // before `}` closes the group even when the command does not end in a semicolon.
    const int status = Bash("{ " + c.command + "\n} 2> '" + messages + "'");

    EXPECT_EQ(status, expected.status);
    if (expected.message.empty())
        EXPECT_EQ(test::ReadText(messages).find("Cannot"), std::string::npos) << test::ReadText(messages);
    else
        EXPECT_THAT(test::ReadText(messages), HasSubstr(expected.message));
    std::map<std::string, std::string> files{{"pass.kss", "@capture"}};
    files.insert(expected.files.begin(), expected.files.end());
    const std::string captureText(capture.begin(), capture.end());
    // Content is edited in place through the structured binding; only the first "@CSV" is
    // replaced, which is enough because every expected content holds at most one.
    for (auto& [name, content] : files) {
        if (content == "@capture")
            content = captureText;
        if (const std::size_t at = content.find("@CSV"); at != std::string::npos)
            content.replace(at, 4, csv);
    }
    EXPECT_EQ(FolderContents(folder), files);
    if (!c.check.empty()) {
        const std::string checked = dir.File("checked");
        Bash("{ " + c.check + "\n} > '" + checked + "'");
        EXPECT_EQ(test::ReadText(checked), c.checked);
    }
}

// The third argument names each instance after OutputCase::name, so filters and reports use
// readable names.
INSTANTIATE_TEST_SUITE_P(Outputs, OutputPathTable, testing::ValuesIn(OutputCases()),
                         [](const auto& info) { return info.param.name; });

// An interrupted export: the old output stays whole and nothing else is left,
// whether the new content had a name (no /proc to name an unnamed file by at
// the end) or none.
struct Interruption {
    const char* name;
    // The signal sent while the export is running; the process is expected to die of this same
    // signal.
    int signal;
    // Runs the exporter under `unshare -m` with an empty tmpfs mounted over /proc.
    bool withoutProc;
};
void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }

class InterruptedExport : public testing::TestWithParam<Interruption> {};

// Starts `args` with the signals the exporter handles at their defaults,
// as from an interactive shell, and standard error silenced.
pid_t Start(const std::vector<std::string>& args)
{
    // Handlers are reset to their defaults and the mask cleared in the child, so a signal that the
    // test runner ignores or blocks still reaches the exporter as it would from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 of the child is opened on /dev/null, so the exporter's messages do not mix into
    // the test output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp looks the program up in PATH, which the "unshare" prefix needs. On failure the
    // pid is set to -1 and the caller's ASSERT_GT stops the test.
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Polls with WNOHANG every 5 ms until `limit` has passed. It returns the raw wait status, or
// nullopt when the child is still running, in which case the child has not been reaped.
std::optional<int> WaitAtMost(pid_t pid, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

TEST_P(InterruptedExport, LeavesTheOldOutputAndNothingBesideIt)
{
    const Interruption& c = GetParam();
    // Checks first that a mount namespace with its own /proc can be made here; otherwise the
    // withoutProc cases are skipped.
    if (c.withoutProc && std::system("unshare -m sh -c 'mount -t tmpfs none /proc' 2>/dev/null") != 0)
        GTEST_SKIP() << "cannot hide /proc here (needs root and mount namespaces)";
    test::TempDir dir;
    const std::string output = dir.File("out.csv");
    const std::string capture = dir.File("live.kss");
    // The old output whose bytes must survive the interruption unchanged.
    test::WriteBytes(output, {'o', 'l', 'd'});
    // A FIFO in place of a capture file: the exporter blocks in its read for as long as the
    // writing end stays open, so the export cannot finish on its own.
    ASSERT_EQ(::mkfifo(capture.c_str(), 0600), 0);
    std::vector<std::string> args{QALIX_EXPORT_PROGRAM, "-o", output, capture};
    if (c.withoutProc)
        args.insert(args.begin(), {"unshare", "-m", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\""});
    const pid_t pid = Start(args);
    ASSERT_GT(pid, 0);

    // The capture comes through a pipe that stays open: the exporter is still
    // writing the CSV when the signal comes.
    const int feed = ::open(capture.c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    const test::Bytes beacons = Beacons(4000);  // about 800 KB of CSV
    // A blocking write to a pipe returns only once all the bytes are in; by then the exporter has
    // read everything except at most one pipe buffer.
    ASSERT_EQ(::write(feed, beacons.data(), beacons.size()), static_cast<ssize_t>(beacons.size()));
    // Lists the entry names in the temporary folder, not the full paths, for the checks below.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
            found.push_back(entry.path().filename().string());
        return found;
    };
    if (c.withoutProc) {
        // Three entries means out.csv, live.kss and one named temporary file, which shows the
        // named path is the one being tested.
        EXPECT_EQ(names().size(), 3u) << "a named temporary file while writing";
    }
    ::kill(pid, c.signal);
    std::optional<int> status = WaitAtMost(pid, std::chrono::seconds(20));
    ::close(feed);
    if (!status)
        status = WaitAtMost(pid, std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value());
    // The exporter must end by the signal itself rather than by an exit status, as an uncaught
    // signal would end it.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << "wait status " << *status;
    EXPECT_EQ(test::ReadText(output), "old");
    // Any leftover temporary file would appear as a third name here.
    EXPECT_THAT(names(), testing::UnorderedElementsAre("out.csv", "live.kss"));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedExport,
                         testing::Values(Interruption{"sigint", SIGINT, false}, Interruption{"sigterm", SIGTERM, false},
                                         Interruption{"sigint_without_proc", SIGINT, true},
                                         Interruption{"sigterm_without_proc", SIGTERM, true},
                                         Interruption{"sighup_without_proc", SIGHUP, true},
                                         Interruption{"sigpipe_without_proc", SIGPIPE, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qalix
