// The settings file as processes meet it: types, case, several processes, killed writers,
// damaged files and folders that cannot be written.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "SettingsFile.h"
#include "TestSupport.h"
#include "platform/posix/Folders.h"
#include "platform/posix/RegFileStore.h"
#include "settings/Profile.h"
#include "settings/RegText.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Checks the settings store against a real file in a temporary folder, mostly from forked
// children, because a value still held in one process's memory would prove nothing about the disk.
// A child builds its own store on the shared path, does its reads and writes, and reports through
// its exit status, with a pipe or a file added where more must be told. The parent then reads
// again through a store, or parses the raw text, and compares. Tests that need a damaged, linked
// or locked file prepare it before a store opens the path.
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config";

// Runs body in a child process and returns its exit status.
template <typename Body>
int InChild(Body body) {
    // The child starts with a copy of the test's memory, so body can use captured variables, but
    // what it changes there never reaches the parent. A gtest failure recorded in the child would
    // be lost too, which is why bodies fold their checks into one bool and exit with it.
    pid_t pid = fork();
    if (pid == 0) {
        body();
        // _exit runs no destructors and no exit handlers, so the child does not unwind its copies
        // of the fixture and the test runner.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, such as a crash or an alarm, gives -1, which no exit status can
    // equal, so comparing with 0 catches it as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SettingsFile : public ::testing::Test {
  protected:
    // The file sits one folder below the temporary one. A test that places the file by hand makes
    // RQZ first; the others leave that to whatever writes the file.
    std::string Path() const { return dir / "RQZ/user.reg"; }
    TempDir dir;
};

TEST_F(SettingsFile, TypesCaseAndEmptyValuesSurviveANewProcess) {
    {
        RegFileStore store(Path());
        CProfile profile(store, kAppName);
        profile.SetRegistryKey(kRegistryCompany);
        profile.WriteProfileInt(kConfigSection, "NumFiles", 2);
        // A negative number has to survive an unsigned 32-bit field: -1 is stored as dword
        // ffffffff, and the child must get -1 back.
        profile.WriteProfileInt(kConfigSection, "Volume", -1);
        profile.WriteProfileString(kConfigSection, "FileName0", "/media/clip \"one\".mp4");
        profile.WriteProfileString(kConfigSection, "FileName1", "");
        // The length 3 is given because the data starts with a zero byte; built from the bare
        // literal, the string would be empty.
        store.SetValue("HKEY_CURRENT_USER\\Software\\RQZ\\Proxy", "ProxyPassword",
                       RegValue::Binary(std::string("\0\x01\xff", 3)));
    }
    struct stat st {};
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the file holds credentials

    EXPECT_EQ(0, InChild([&] {
                  RegFileStore store(Path());
                  CProfile profile(store, kAppName);
                  profile.SetRegistryKey(kRegistryCompany);
                  // Names are asked for in another case than they were written in. FileName1 was
                  // stored empty and must come back empty, while FileName2 was never stored and
                  // must give the caller's default, so the two states stay distinct.
                  bool ok =
                      profile.GetProfileInt(kConfigSection, "Numfiles", 1) == 2 &&
                      ReadConfigInt(profile, "VOLUME", 5) == -1 &&
                      profile.GetProfileString(kConfigSection, "filename0", "") ==
                          "/media/clip \"one\".mp4" &&
                      profile.GetProfileString(kConfigSection, "FileName1", "missing").empty() &&
                      profile.GetProfileString(kConfigSection, "FileName2", "missing") ==
                          "missing" &&
                      store.GetValue("hkey_current_user\\software\\rqz\\proxy", "proxypassword") ==
                          RegValue::Binary(std::string("\0\x01\xff", 3));
                  _exit(ok ? 0 : 1);
              }));
    const std::string text = ReadFile(Path());
    EXPECT_NE(text.find("\"NumFiles\"=dword:00000002"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Volume\"=dword:ffffffff"), std::string::npos) << text;
    EXPECT_NE(text.find("\"ProxyPassword\"=hex:00,01,ff"), std::string::npos) << text;
}

// The settings file the tests and benches write is the one the program reads, whatever the
// paths hold: backslashes and quotes are escaped, not cut or taken for the end of the text.
TEST_F(SettingsFile, TheTestsWriterKeepsPathsWithBackslashesAndQuotes) {
    // The second path ends in a backslash, the hardest case for quoting: written unescaped, that
    // backslash would escape the closing quote and the text would run on.
    const std::vector<std::string> files = {"/media/a\\b \"c\".mp4", "Z:\\clips\\\"q\"\\",
                                            "/plain.mp4"};
    const test::ConfigSettings settings{files, {{"Volume", 7000}, {"PasswordDelay", 0}}};
    test::WriteSettingsFile(Path(), settings);
    RegFileStore store(Path());
    CProfile profile(store, kAppName);
    profile.SetRegistryKey(kRegistryCompany);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadListEntry(profile, i, Reader::kPlayer), files[i]);
    // The writer ends the list with an empty entry: three files fill FileName0 to FileName2, and
    // FileName3 exists but is empty, so the default "missing" must not appear.
    EXPECT_EQ(profile.GetProfileString(kConfigSection, "FileName3", "missing"), "");
    // NumFiles is not among the settings handed over above; the writer derives it from the length
    // of the list.
    EXPECT_EQ(ReadConfigInt(profile, {Setting::kNumFiles, Reader::kPlayer}), 3);
    EXPECT_EQ(ReadConfigInt(profile, {Setting::kVolume, Reader::kPlayer}), 7000);
    EXPECT_EQ(ReadConfigInt(profile, {Setting::kPasswordDelay, Reader::kPlayer}), 0);

    // The registry editor's form carries the same values.
    const RegDocument imported =
        RegDocument::Parse("REGEDIT4\n\n" + test::SettingsImportText(settings)).document;
    for (int i = 0; i < 3; ++i) {
        const RegValue* entry = imported.Find(kKey, FileNameKey(i));
        // ASSERT leaves the test here, so the dereference below never meets a null entry.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(*entry, RegValue::String(files[i]));
    }
}

TEST_F(SettingsFile, AWriteInOneProcessIsTheNextReadInAnother) {
    // This store is opened before the first write and kept for the whole loop, so it has to notice
    // each change made behind its back. A fresh store per read would pass even if contents were
    // cached for good.
    RegFileStore reader(Path());
    // Same-sized values in quick succession: a change check by size or coarse time would
    // miss them.
    for (int i = 0; i < 100; ++i) {
        // The values run from 1000 to 1099 and are stored as eight hex digits, 000003e8 to
        // 0000044b, so the file keeps its length from one write to the next.
        const int value = 1000 + i;
        ASSERT_EQ(0, InChild([&] {
                      RegFileStore writer(Path());
                      _exit(writer.SetValue(kKey, "Volume", RegValue::Dword(value)) ? 0 : 1);
                  }));
        ASSERT_EQ(reader.GetValue(kKey, "volume"), RegValue::Dword(value));
    }
}

TEST_F(SettingsFile, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kEach = 150;
    auto writer = [&](const char* prefix) {
        // prefix is captured by value because it is a parameter of the outer lambda and is gone
        // once that returns; a reference to it would dangle when the child calls the result.
        return [&, prefix] {
            RegFileStore store(Path());
            // Both processes save the same file over and over. A store that wrote back only what
            // it had read earlier would drop the other's newest values, so the final count of 150
            // names per prefix shows that each save takes in the other's work.
            for (int i = 0; i < kEach; ++i) {
                if (!store.SetValue(kKey, prefix + std::to_string(i), RegValue::Dword(i)))
                    _exit(1);
            }
            // Leaving here also keeps the first child from going on to the second fork below.
            _exit(0);
        };
    };
    // InChild would wait for the first writer before starting the second, so the forks are made by
    // hand and both are waited for afterwards.
    pid_t a = fork();
    if (a == 0)
        writer("A")();
    pid_t b = fork();
    if (b == 0)
        writer("B")();
    int sa = 0, sb = 0;
    waitpid(a, &sa, 0);
    waitpid(b, &sb, 0);
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);

    auto parsed = RegDocument::Parse(ReadFile(Path()));
    EXPECT_EQ(parsed.unreadableLines, 0u);
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(*parsed.document.Find(kKey, "A" + std::to_string(i)), RegValue::Dword(i));
        EXPECT_EQ(*parsed.document.Find(kKey, "B" + std::to_string(i)), RegValue::Dword(i));
    }
}

TEST_F(SettingsFile, AWriterKilledAtAnyMomentLeavesAWholeFile) {
    // The fixed seed gives the same sequence of kill points on each run.
    std::mt19937 rng(12345);
    // Kept across rounds: a value confirmed in round 0 must still be in the file after the kill in
    // round 24.
    std::map<std::string, std::uint32_t> confirmed;  // what a writer reported as written
    for (int round = 0; round < 25; ++round) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            RegFileStore store(Path());
            // The loop has no end of its own; the writer runs until it is killed or its report
            // cannot be written. Names repeat every 40 steps with a growing value, so R0_1 holds
            // 1, then 41, then 81.
            for (std::uint32_t n = 0;; ++n) {
                // Alternate single writes and list-sized batches so kills land in both.
                const std::string name = "R" + std::to_string(round) + "_" + std::to_string(n % 40);
                bool ok;
                if (n % 7 == 0) {
                    store.BeginBatch();
                    for (int i = 0; i < 200; ++i) {
                        store.SetValue(kKey, "FileName" + std::to_string(i),
                                       RegValue::String("/videos/" + std::to_string(n)));
                    }
                    store.SetValue(kKey, name, RegValue::Dword(n));
                    // The name is part of the batch, so it counts as confirmed only if the whole
                    // batch was saved.
                    ok = store.EndBatch();
                } else {
                    ok = store.SetValue(kKey, name, RegValue::Dword(n));
                }
                // The report follows the successful save, never precedes it. So a name in the pipe
                // stands for a value the store claimed to have written, and a kill between the two
                // merely leaves a value unreported.
                if (ok) {
                    std::string line = name + " " + std::to_string(n) + "\n";
                    if (write(report[1], line.data(), line.size()) < 0)
                        _exit(1);
                }
            }
        }
        // The parent must drop its own write end, or the draining loop after the kill would never
        // see the end of the pipe.
        close(report[1]);
        // The kill lands after a chosen number of confirmed writes, wherever the writer then
        // is: what counts is the writer's progress, not the machine's speed.
        const std::size_t killAfter = 1 + rng() % 6;
        std::string reports;
        char buf[4096];
        // Counts whole lines, since one read may bring several or stop inside one. With killAfter
        // 3 the loop ends once n = 0, 1 and 2 are reported, though more may have arrived. A writer
        // that dies early closes the pipe, and read then returns 0.
        while (std::count(reports.begin(), reports.end(), '\n') < static_cast<long>(killAfter)) {
            const ssize_t n = read(report[0], buf, sizeof buf);
            if (n <= 0)
                break;
            reports.append(buf, static_cast<std::size_t>(n));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // Reports still in the pipe were confirmed before the kill and bind the store too. With
        // the child reaped, no write end is left open and the loop ends.
        for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;)
            reports.append(buf, static_cast<std::size_t>(n));
        close(report[0]);
        std::istringstream lines(reports);
        std::string name;
        std::uint32_t value;
        // Reports come in the order of the writes, so a repeated name keeps its last confirmed
        // value.
        while (lines >> name >> value)
            confirmed[name] = value;

        auto parsed = RegDocument::Parse(ReadFile(Path()));
        ASSERT_EQ(parsed.unreadableLines, 0u) << "round " << round;
        for (const auto& [confirmedName, confirmedValue] : confirmed) {
            const RegValue* stored = parsed.document.Find(kKey, confirmedName);
            ASSERT_NE(stored, nullptr) << confirmedName;
            // A later write of the same name may have landed without being reported yet.
            auto bytes = stored->bytes;
            // Builds the number from four bytes, lowest first: 2c 01 00 00 gives 0x2c + 0x100 =
            // 300. The casts keep bytes above 7f from turning negative, and the top byte is
            // widened first so that its shift cannot overflow an int.
            std::uint32_t v =
                static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8 |
                static_cast<unsigned char>(bytes[2]) << 16 |
                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
            ASSERT_GE(v, confirmedValue) << confirmedName;
        }
    }
    EXPECT_GE(confirmed.size(), 25u);  // at least one from each round
    // Each writer clears what the killed one before it left: at most the last one's remains.
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "RQZ")) {
        const std::string name = entry.path().filename();
        // Matches by length and prefix: nine characters of "user.reg." plus six more. The settings
        // file itself and a "user.reg.bak" have other lengths and are not counted.
        temporaries +=
            name.size() == std::string("user.reg.XXXXXX").size() && name.rfind("user.reg.", 0) == 0;
    }
    EXPECT_LE(temporaries, 1);
}

TEST_F(SettingsFile, ASaveLeavesTheFilePrivateAndCannotBeBlockedOrRedirected) {
    mkdir((dir / "RQZ").c_str(), 0700);
    WriteFile(Path(), "REGEDIT4\n");
    // The file starts out readable by others, so the check below shows that a save tightens an
    // existing file and not only one it creates.
    ASSERT_EQ(chmod(Path().c_str(), 0644), 0);
    // Names another user could plant beside the file: a link to a file of theirs.
    WriteFile(dir / "victim", "theirs");
    // A save through the fixed name ".tmp" would follow this link and overwrite the victim, whose
    // content is compared afterwards.
    ASSERT_EQ(symlink((dir / "victim").c_str(), (Path() + ".tmp").c_str()), 0);
    RegFileStore store(Path());
    ASSERT_TRUE(store.SetValue(kKey, "ProxyPassword", RegValue::Binary("secret")));
    struct stat st {};
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    // The mask 07777 covers the setuid, setgid and sticky bits as well as the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(dir / "victim"), "theirs");
    EXPECT_NE(RegDocument::Parse(ReadFile(Path())).document.Find(kKey, "ProxyPassword"), nullptr);
}

TEST_F(SettingsFile, ADamagedFileKeepsWhatCanBeReadAndABackup) {
    mkdir((dir / "RQZ").c_str(), 0700);
    // Two lines cannot be read: the junk in the middle and the last one, which has no closing
    // quote. The good entries stand on both sides of the junk, so a parser that gave up at the
    // first bad line would lose FileName0.
    const std::string damaged =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n"
        "\"Volume\"=dword:00000bb8\n"
        "\x01\x02 binary junk \xff\n"
        "\"FileName0\"=\"/v/a.mp4\"\n"
        "\"Half\"=\"cut off";
    WriteFile(Path(), damaged);

    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Standard error goes into the pipe so that the parent can count what the store says.
        dup2(errPipe[1], 2);
        RegFileStore store(Path());
        // 0xbb8 is 3000, so reading works before any save has repaired the file.
        bool ok = store.GetValue(kKey, "Volume") == RegValue::Dword(3000);
        // The call stands before "&& ok" so that the save is tried even when an earlier check
        // failed.
        ok = store.SetValue(kKey, "Mute", RegValue::Dword(1)) && ok;
        // By this second save the file is whole again. It must neither replace the backup of the
        // damaged text with the repaired one nor repeat the message.
        ok = store.SetValue(kKey, "Random", RegValue::Dword(1)) && ok;
        _exit(ok ? 0 : 1);
    }
    close(errPipe[1]);
    std::string err;
    char buf[1024];
    // The pipe is emptied before the wait; a child blocked on a full pipe would otherwise never
    // exit.
    for (ssize_t n; (n = read(errPipe[0], buf, sizeof buf)) > 0;)
        err.append(buf, n);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(ReadFile(Path() + ".bak"), damaged);
    auto parsed = RegDocument::Parse(ReadFile(Path()));
    EXPECT_EQ(parsed.unreadableLines, 0u);
    EXPECT_EQ(*parsed.document.Find(kKey, "Volume"), RegValue::Dword(3000));
    EXPECT_EQ(*parsed.document.Find(kKey, "FileName0"), RegValue::String("/v/a.mp4"));
    EXPECT_EQ(*parsed.document.Find(kKey, "Mute"), RegValue::Dword(1));
    EXPECT_EQ(*parsed.document.Find(kKey, "Random"), RegValue::Dword(1));
    // Said once, naming both files.
    EXPECT_NE(err.find(Path() + ".bak"), std::string::npos) << err;
    EXPECT_EQ(err.find("zelm:"), err.rfind("zelm:")) << err;
}

// Runs body as an unprivileged user, since permissions do not stop root.
template <typename Body>
int Unprivileged(Body body) {
    // Privileges are dropped in the child alone, because a process that has given up root cannot
    // take it back and the parent still has work to do.
    return InChild([&] {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            // The group goes first: after setuid the process may no longer change it. Status 3
            // tells a failed drop from a failed check, which exits with 1.
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
        }
        body();
    });
}

TEST_F(SettingsFile, UnwritableFolderFailsWritesSilentlyAndReadsStayTrue) {
    mkdir((dir / "RQZ").c_str(), 0755);
    WriteFile(Path(),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n"
              "\"Volume\"=dword:00000064\n");
    chmod(Path().c_str(), 0444);
    // Mode 0555 lets another user enter the folder and read the file but create, rename or remove
    // nothing in it, so replacing the file fails as surely as writing into it.
    chmod((dir / "RQZ").c_str(), 0555);
    chmod(dir.Path().c_str(), 0555);

    EXPECT_EQ(0, Unprivileged([&] {
                  RegFileStore store(Path());
                  CProfile profile(store, kAppName);
                  profile.SetRegistryKey(kRegistryCompany);
                  bool ok = !profile.WriteProfileInt(kConfigSection, "Volume", 7000);
                  // The failed write is not remembered: the reader sees the file, and missing
                  // values give the reader's default.
                  ok = ok && profile.GetProfileInt(kConfigSection, "Volume", 5000) == 100;
                  ok = ok && !profile.WriteProfileString(kConfigSection, "FileName0", "/x.mp4");
                  ok = ok && profile.GetProfileString(kConfigSection, "FileName0", "") == "";
                  // The file holds 0x64, which is 100, and the repair must return that value, not
                  // the 7000 whose write failed.
                  ok = ok && RepairVolume(profile, Reader::kPlayer) == 100;
                  _exit(ok ? 0 : 1);
              }));

    // A folder that cannot even be made: no file at all, so every read is a default.
    EXPECT_EQ(0, Unprivileged([&] {
                  // RQZ is read-only by now, so the folder "sub" cannot be created inside it.
                  RegFileStore store(dir / "RQZ/sub/user.reg");
                  CProfile profile(store, kAppName);
                  profile.SetRegistryKey(kRegistryCompany);
                  bool ok = !profile.WriteProfileInt(kConfigSection, "Volume", 7001);
                  ok = ok && RepairVolume(profile, Reader::kPlayer) ==
                                 ConfigEntry(Setting::kVolume).player.number;
                  _exit(ok ? 0 : 1);
              }));
}

// What is no settings file of ours never holds a reader up nor fills its memory: a FIFO
// without a writer, a link to an endless device, a file past the bound. Each reads as empty, is
// said once on standard error, and is left as it is by a save.
TEST_F(SettingsFile, AFifoADeviceOrAHugeFileReadsAsEmptyAtOnce) {
    mkdir((dir / "RQZ").c_str(), 0700);
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"device",
         [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
        {"huge",
         [](const std::string& path) {
             WriteFile(path, "REGEDIT4\n");
             // One byte past the bound is the smallest size that must be turned down. truncate
             // sets the length without the test having to write that much data.
             ASSERT_EQ(truncate(path.c_str(), RegFileStore::kMaxFileBytes + 1), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path. remove takes away the link itself, not the device it points
        // to.
        std::filesystem::remove(Path());
        c.make(Path());
        struct stat before {};
        // lstat looks at the link and not at its target, so a link replaced by a regular file
        // would show up in the comparison below.
        ASSERT_EQ(lstat(Path().c_str(), &before), 0);
        const std::string errors = dir / "stderr";
        EXPECT_EQ(0, InChild([&] {
                      alarm(30);  // a read that blocks fails the case instead of the whole run
                      freopen(errors.c_str(), "w", stderr);
                      RegFileStore store(Path());
                      CProfile profile(store, kAppName);
                      profile.SetRegistryKey(kRegistryCompany);
                      bool ok = profile.GetProfileInt(kConfigSection, "Volume", 5000) == 5000;
                      // A second read and a write follow on the same store, so the single line
                      // expected in the output proves that the message is not repeated per access.
                      ok = ok && profile.GetProfileInt(kConfigSection, "Random", 7) == 7;
                      ok = ok && !profile.WriteProfileInt(kConfigSection, "Volume", 100);
                      _exit(ok ? 0 : 1);
                  }));
        const std::string said = ReadFile(errors);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(Path()), std::string::npos) << said;
        struct stat after {};
        ASSERT_EQ(lstat(Path().c_str(), &after), 0);
        // The same inode means no new file was renamed over this one, and the same size that
        // nothing was added or cut.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

TEST_F(SettingsFile, PathFollowsXdgConfigHome) {
    setenv("XDG_CONFIG_HOME", "/cfg/home", 1);
    EXPECT_EQ(DefaultSettingsFilePath(), "/cfg/home/RQZ/user.reg");
    // A relative path is passed over as if the variable were unset, and the result falls back to
    // .config below HOME, just as after the unsetenv below. The changing answers also show that
    // the path is worked out anew at each call.
    setenv("XDG_CONFIG_HOME", "relative/not/used", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DefaultSettingsFilePath(), "/home/someone/.config/RQZ/user.reg");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultSettingsFilePath(), "/home/someone/.config/RQZ/user.reg");
}

}  // namespace
}  // namespace zelm
