#include "store/battery_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <fstream>
#include <iterator>

#include "store/calendar.h"
#include "support/cmos_checksum.h"

namespace store {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/zeltir-battery-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a body with an environment variable set (or unset), restoring it afterwards.
struct EnvOverride {
    std::string name;
    std::optional<std::string> old;
    EnvOverride(std::string n, const char* value) : name(std::move(n)) {
        if (const char* v = getenv(name.c_str())) old = v;
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }
    ~EnvOverride() {
        if (old) setenv(name.c_str(), old->c_str(), 1);
        else unsetenv(name.c_str());
    }
};

const int64_t CREATED = compose_time(2024, 3, 5, 14, 7, 9) * NS_PER_SECOND;

TEST(BatteryFileTest, DefaultCmosIsATypical386At) {
    std::vector<uint8_t> c = BatteryFile::default_cmos(CREATED);
    ASSERT_EQ(c.size(), 64u);
    // The clock bytes in BCD: 14:07:09, Tuesday (3), 05.03.24; century 20.
    EXPECT_EQ((std::vector<uint8_t>{c[0], c[2], c[4], c[6], c[7], c[8], c[9], c[0x32]}),
              (std::vector<uint8_t>{0x09, 0x07, 0x14, 3, 0x05, 0x03, 0x24, 0x20}));
    EXPECT_EQ((std::vector<uint8_t>{c[0x0A], c[0x0B], c[0x0C], c[0x0D], c[0x0E]}),
              (std::vector<uint8_t>{0x26, 0x02, 0x00, 0x80, 0x00}));
    EXPECT_EQ(c[0x10], 0x42);
    EXPECT_EQ(c[0x12], 0xF0);
    EXPECT_EQ(c[0x14], 0x43);
    EXPECT_EQ(c[0x15] | c[0x16] << 8, 640);
    EXPECT_EQ(c[0x17] | c[0x18] << 8, 3072);
    EXPECT_EQ(c[0x30] | c[0x31] << 8, 3072);
    EXPECT_EQ(c[0x19], 17);
    EXPECT_EQ(c[0x33], 0x80);
    const unsigned sum = cmos_checksum(c.data());
    EXPECT_EQ(c[0x2E] << 8 | c[0x2F], int(sum));
    EXPECT_EQ(sum, 0x214u);
}

TEST(BatteryFileTest, DefaultPathFollowsXdgThenHome) {
    {
        EnvOverride xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(BatteryFile::default_path(), fs::path("/data/xdg/zeltir/cmos.bin"));
    }
    EnvOverride xdg("XDG_DATA_HOME", "relative/ignored");
    EnvOverride home("HOME", "/home/someone");
    EXPECT_EQ(BatteryFile::default_path(), fs::path("/home/someone/.local/share/zeltir/cmos.bin"));
}

TEST(BatteryFileTest, CreatedOnFirstUseInTheDefaultDirectory) {
    TempDir dir;
    EnvOverride xdg("XDG_DATA_HOME", dir.path.c_str());
    fs::path expected = dir.path / "zeltir" / "cmos.bin";
    {
        BatteryFile file({}, CREATED);
        EXPECT_EQ(file.path(), expected);
        EXPECT_EQ(file.bytes(), BatteryFile::default_cmos(CREATED));
        EXPECT_EQ(read_file(expected), BatteryFile::default_cmos(CREATED));
        EXPECT_EQ(names_in(expected.parent_path()), (std::vector<std::string>{".cmos.bin.lock", "cmos.bin"}));
        // The new file is this PC's own: the next write does not take it for someone else's.
        EXPECT_NO_THROW(file.write(BatteryFile::default_cmos(CREATED)));
    }
    // The second use reads it, whatever the time.
    BatteryFile again({}, CREATED + 1000 * NS_PER_SECOND);
    EXPECT_EQ(again.bytes(), BatteryFile::default_cmos(CREATED));
}

TEST(BatteryFileTest, WriteReplacesTheFileAndReadsBackOfEverySize) {
    TempDir dir;
    fs::path path = dir.path / "chip.nvr";
    for (size_t size : {64u, 128u, 256u, 512u}) {
        SCOPED_TRACE(size);
        write_file(path, std::vector<uint8_t>(size, 0xFF));
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7);
        {
            BatteryFile file(path, CREATED);
            EXPECT_EQ(file.bytes(), std::vector<uint8_t>(size, 0xFF));
            file.write(bytes);
            EXPECT_EQ(file.bytes(), bytes);
        }
        EXPECT_EQ(read_file(path), bytes);
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"chip.nvr"});  // no temporary left
        EXPECT_EQ(BatteryFile(path, CREATED).bytes(), bytes);
    }
}

TEST(BatteryFileTest, ALinkToTheFileStaysALink) {
    TempDir dir;
    fs::create_directory(dir.path / "real");
    write_file(dir.path / "real" / "cmos.bin", BatteryFile::default_cmos(CREATED));
    fs::create_symlink("real/cmos.bin", dir.path / "link.bin");
    BatteryFile file(dir.path / "link.bin", CREATED);
    file.write(std::vector<uint8_t>(128, 0x33));
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.bin"));
    EXPECT_EQ(read_file(dir.path / "real" / "cmos.bin"), std::vector<uint8_t>(128, 0x33));
}

TEST(BatteryFileTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    fs::path path = dir.path / "cmos.bin";
    std::vector<uint8_t> old = BatteryFile::default_cmos(CREATED);
    write_file(path, old);
    BatteryFile file(path, CREATED);

    // A file size limit makes the write of the new contents fail half-way (root ignores
    // permissions, not this).
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &saved);
    rlimit limit{}, saved_limit{};
    getrlimit(RLIMIT_FSIZE, &saved_limit);
    limit = saved_limit;
    limit.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool threw = false;
    try {
        file.write(std::vector<uint8_t>(64, 0xAA));
    } catch (const BatteryError& e) {
        threw = true;
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved_limit);
    sigaction(SIGXFSZ, &saved, nullptr);
    EXPECT_TRUE(threw);
    EXPECT_EQ(read_file(path), old);
    EXPECT_EQ(file.bytes(), old);
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{".cmos.bin.lock", "cmos.bin"}));

    // The directory gone from under it: the write fails cleanly too.
    fs::rename(dir.path, dir.path.string() + ".moved");
    EXPECT_THROW(file.write(std::vector<uint8_t>(64, 0xAA)), BatteryError);
    fs::rename(dir.path.string() + ".moved", dir.path);
    EXPECT_EQ(read_file(path), old);
}

TEST(BatteryFileTest, ASecondUserIsRefusedAlsoAfterTheFileWasReplaced) {
    TempDir dir;
    fs::path path = dir.path / "cmos.bin";
    BatteryFile first(path, CREATED);
    auto refused = [&] {
        try {
            BatteryFile second(path, CREATED);
        } catch (const OpenError& e) {
            return std::string(e.what());
        }
        return std::string("not refused");
    };
    EXPECT_NE(refused().find("is in use by another ZELTIR"), std::string::npos) << refused();
    // The rename puts a new file in place: it must be locked as well.
    first.write(std::vector<uint8_t>(64, 0x11));
    EXPECT_NE(refused().find("is in use by another ZELTIR"), std::string::npos) << refused();
}

TEST(BatteryFileTest, TheLockEndsWithTheFile) {
    TempDir dir;
    fs::path path = dir.path / "cmos.bin";
    { BatteryFile first(path, CREATED); }
    EXPECT_NO_THROW(BatteryFile(path, CREATED));
}

TEST(BatteryFileTest, RefusesOtherSizesAndUnreadablePathsUntouched) {
    TempDir dir;
    for (size_t size : {0u, 63u, 65u, 1024u}) {
        SCOPED_TRACE(size);
        fs::path path = dir.path / ("image" + std::to_string(size));
        std::vector<uint8_t> bytes(size, 0x5A);
        write_file(path, bytes);
        try {
            BatteryFile file(path, CREATED);
            ADD_FAILURE() << "accepted";
        } catch (const OpenError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(path.string()), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(size) + " bytes"), std::string::npos) << message;
        }
        EXPECT_EQ(read_file(path), bytes);
    }
    // A directory, and a file in a directory that does not exist: refused, nothing created.
    fs::path sub = dir.path / "sub";
    fs::create_directory(sub);
    EXPECT_THROW(BatteryFile(sub, CREATED), OpenError);
    EXPECT_THROW(BatteryFile(dir.path / "missing" / "cmos.bin", CREATED), OpenError);
    EXPECT_FALSE(fs::exists(dir.path / "missing"));
    EXPECT_TRUE(fs::is_empty(sub));
}

TEST(BatteryFileTest, AMissingDirectoryIsNamedNotItsLockFile) {
    TempDir dir;
    write_file(dir.path / "plain", std::vector<uint8_t>(64, 0));
    struct Case {
        fs::path file;
        bool read_only;
        std::string expected;
    };
    const Case cases[] = {
        {dir.path / "nodir" / "x.bin", false,
         "the directory \"" + (dir.path / "nodir").string() + "\" does not exist"},
        {dir.path / "nodir" / "x.bin", true,
         "the directory \"" + (dir.path / "nodir").string() + "\" does not exist"},
        {dir.path / "a" / "b" / "x.bin", false,
         "the directory \"" + (dir.path / "a" / "b").string() + "\" does not exist"},
        {dir.path / "plain" / "x.bin", false, "\"" + (dir.path / "plain").string() + "\" is not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            BatteryFile file(c.file, CREATED, c.read_only);
            ADD_FAILURE() << "accepted";
        } catch (const OpenError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_EQ(message.find(".lock"), std::string::npos) << message;
        }
    }
}

TEST(BatteryFileTest, RefusesAFifoAndALinkToNothingAtOnce) {
    TempDir dir;
    // A FIFO must not wait for a writer: the alarm turns a hang into a failure.
    fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(10);
    EXPECT_THROW(BatteryFile(fifo, CREATED), OpenError);
    alarm(0);

    fs::path link = dir.path / "link.bin";
    fs::create_symlink("nowhere.bin", link);
    try {
        BatteryFile file(link, CREATED);
        ADD_FAILURE() << "accepted";
    } catch (const OpenError& e) {
        EXPECT_NE(std::string(e.what()).find("nowhere.bin"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"fifo", "link.bin"}));
}

}  // namespace
}  // namespace store

namespace store {
namespace {

std::string refusal(const fs::path& path) {
    try {
        BatteryFile second(path, CREATED);
    } catch (const OpenError& e) {
        return e.what();
    }
    return "not refused";
}

std::string write_error(BatteryFile& file, const std::vector<uint8_t>& bytes) {
    try {
        file.write(bytes);
    } catch (const BatteryError& e) {
        return e.what();
    }
    return "written";
}

TEST(BatteryFileTest, OnePathHasOneOwnerWhateverHappensToTheFile) {
    TempDir dir;
    const fs::path path = dir.path / "a.bin";
    const std::vector<uint8_t> theirs(64, 0xBB);
    for (const char* what : {"moved", "deleted"}) {
        SCOPED_TRACE(what);
        write_file(path, BatteryFile::default_cmos(CREATED));
        BatteryFile first(path, CREATED);
        if (std::string(what) == "moved") {
            fs::rename(path, dir.path / "a.old");
        } else {
            fs::remove(path);
        }
        EXPECT_NE(refusal(path).find("is in use by another ZELTIR"), std::string::npos) << refusal(path);
        EXPECT_FALSE(fs::exists(path));
        // What takes the file's place meanwhile is someone else's: it is not overwritten.
        write_file(path, theirs);
        EXPECT_NE(write_error(first, std::vector<uint8_t>(64, 0x11)).find("by another program"),
                  std::string::npos);
        EXPECT_EQ(read_file(path), theirs);
    }
    // Nor is a file that went away re-created, nor one changed in place.
    BatteryFile first(path, CREATED);
    fs::remove(path);
    EXPECT_NE(write_error(first, std::vector<uint8_t>(64, 0x11)).find("was removed by another program"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(path));
    write_file(path, theirs);
    BatteryFile again(dir.path / "b.bin", CREATED);
    write_file(dir.path / "b.bin", std::vector<uint8_t>(128, 0xCC));  // same inode, new size
    EXPECT_NE(write_error(again, std::vector<uint8_t>(64, 0x11)).find("by another program"),
              std::string::npos);
    EXPECT_EQ(read_file(dir.path / "b.bin"), std::vector<uint8_t>(128, 0xCC));
}

TEST(BatteryFileTest, OwnerModeAndHardLinksAreKept) {
    TempDir dir;
    const fs::path path = dir.path / "cmos.bin";
    write_file(path, BatteryFile::default_cmos(CREATED));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);  // another user's file, as root
    }
    struct stat before {};
    ::stat(path.c_str(), &before);
    {
        BatteryFile file(path, CREATED);
        file.write(std::vector<uint8_t>(64, 0x21));
        file.write(std::vector<uint8_t>(64, 0x22));  // the check of identity holds after a write
    }
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(read_file(path), std::vector<uint8_t>(64, 0x22));

    // A second name for the file: written in place, so that both names show the new bytes.
    fs::create_hard_link(path, dir.path / "other.bin");
    {
        BatteryFile file(path, CREATED);
        file.write(std::vector<uint8_t>(64, 0x23));
        file.write(std::vector<uint8_t>(64, 0x24));
    }
    EXPECT_EQ(read_file(dir.path / "other.bin"), std::vector<uint8_t>(64, 0x24));
    struct stat linked {};
    ::stat(path.c_str(), &linked);
    EXPECT_EQ(linked.st_ino, after.st_ino);
    EXPECT_EQ(linked.st_nlink, 2u);
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"cmos.bin", "other.bin"}));
}

// A user who owns the file but is no member of its group cannot give a new file that group:
// the file is written in place rather than lose it.
TEST(BatteryFileTest, AGroupThatCannotBeKeptIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up a file of another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path.c_str(), 0777), 0);
    const fs::path path = dir.path / "cmos.bin";
    write_file(path, BatteryFile::default_cmos(CREATED));
    ASSERT_EQ(::chown(path.c_str(), 65534, 0), 0);
    struct stat before {};
    ::stat(path.c_str(), &before);
    const pid_t child = fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
        try {
            BatteryFile file(path, CREATED);
            file.write(std::vector<uint8_t>(64, 0x31));
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_gid, 0u);
    EXPECT_EQ(read_file(path), std::vector<uint8_t>(64, 0x31));
}

// A directory where the lock file cannot be made is found at start, not at the first save.
TEST(BatteryFileTest, ADirectoryThatCannotBeWrittenIsRefusedAtStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up a directory of another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path.c_str(), 0555), 0);
    const fs::path path = dir.path / "cmos.bin";
    write_file(path, BatteryFile::default_cmos(CREATED));
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
        try {
            BatteryFile file(path, CREATED);
            _exit(3);
        } catch (const OpenError& e) {
            if (std::string(e.what()).find("--read-only") == std::string::npos) _exit(4);
        }
        try {
            BatteryFile file(path, CREATED, true);
        } catch (...) {
            _exit(5);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ::chmod(dir.path.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"cmos.bin"});
}

TEST(BatteryFileTest, AFileWithoutWritePermissionOpensReadOnly) {
    TempDir dir;
    const fs::path path = dir.path / "emulator.nvr";
    const std::vector<uint8_t> image(128, 0x44);
    write_file(path, image);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);  // root too: no write bit, no writing
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        if (asked) {
            ::chmod(path.c_str(), 0644);
        }
        BatteryFile file(path, CREATED, asked);
        EXPECT_TRUE(file.read_only());
        EXPECT_NE(file.read_only_reason().find(asked ? "--read-only" : "no write permission"),
                  std::string::npos);
        EXPECT_EQ(file.bytes(), image);
        EXPECT_THROW(file.write(std::vector<uint8_t>(128, 0x55)), BatteryError);
        EXPECT_EQ(read_file(path), image);
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"emulator.nvr"});  // no lock, no temporary
        EXPECT_NO_THROW(BatteryFile(path, CREATED, true));                        // nor an owner
    }
    // Read-only, a missing file is not created.
    EXPECT_THROW(BatteryFile(dir.path / "missing.nvr", CREATED, true), OpenError);
    EXPECT_FALSE(fs::exists(dir.path / "missing.nvr"));
}

TEST(BatteryFileTest, ALongNameIsSavedLikeAnyOther) {
    TempDir dir;
    for (size_t length : {250u, 255u}) {
        SCOPED_TRACE(length);
        const fs::path path = dir.path / std::string(length, 'n');
        {
            BatteryFile file(path, CREATED);
            file.write(std::vector<uint8_t>(64, 0x66));
            EXPECT_LE(BatteryFile::lock_path(path).filename().string().size(), 255u);
            EXPECT_LE(BatteryFile::temporary_path(path).filename().string().size(), 255u);
        }
        EXPECT_EQ(read_file(path), std::vector<uint8_t>(64, 0x66));
        fs::remove(path);
    }
    // Cut names of two long names stay apart.
    EXPECT_NE(BatteryFile::lock_path(dir.path / (std::string(254, 'n') + "a")),
              BatteryFile::lock_path(dir.path / (std::string(254, 'n') + "b")));
}

// A PC killed at any moment of a write leaves the old file or the new one, whole, and no
// temporary once the next PC has opened it.
TEST(BatteryFileTest, KillDuringWritesLeavesNoTemporaryAndNoTornFile) {
    TempDir dir;
    const fs::path path = dir.path / "cmos.bin";
    write_file(path, std::vector<uint8_t>(64, 0));
    std::srand(12345);
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            BatteryFile file(path, CREATED);
            for (uint8_t n = 1;; ++n) file.write(std::vector<uint8_t>(64, n));
        }
        ::usleep(useconds_t(200 + std::rand() % 3000));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        {
            BatteryFile next(path, CREATED);
            const std::vector<uint8_t>& bytes = next.bytes();
            ASSERT_EQ(bytes.size(), 64u) << "round " << round;
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), bytes[0]), 64) << "torn in round " << round;
        }
        ASSERT_EQ(names_in(dir.path), std::vector<std::string>{"cmos.bin"}) << "round " << round;
    }
}

}  // namespace
}  // namespace store

namespace store {
namespace {

// Two names of one file (hard links, each with a lock file of its own) exclude each other:
// the file itself is locked, also after a write in place.
TEST(BatteryFileTest, TwoNamesOfOneFileHaveOneWriter) {
    TempDir dir;
    const fs::path a = dir.path / "a.bin", b = dir.path / "b.bin";
    write_file(a, BatteryFile::default_cmos(CREATED));
    fs::create_hard_link(a, b);
    {
        BatteryFile first(a, CREATED);
        EXPECT_NE(refusal(b).find("is in use by another ZELTIR"), std::string::npos) << refusal(b);
        first.write(std::vector<uint8_t>(64, 0x31));
        EXPECT_NE(refusal(b).find("is in use by another ZELTIR"), std::string::npos) << refusal(b);
        EXPECT_EQ(read_file(b), std::vector<uint8_t>(64, 0x31));
    }
    BatteryFile second(b, CREATED);
    EXPECT_EQ(second.bytes(), std::vector<uint8_t>(64, 0x31));
    // One name again: replaced atomically, and the new file is the locked one.
    fs::remove(a);
    struct stat before {
    }, after{};
    ::stat(b.c_str(), &before);
    second.write(std::vector<uint8_t>(64, 0x32));
    ::stat(b.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino) << "a file of one name is replaced, not written in place";
    fs::create_hard_link(b, a);
    EXPECT_NE(refusal(a).find("is in use by another ZELTIR"), std::string::npos) << refusal(a);
}

// Whether another open file could take the flock on `path` now; a file not there is held by
// nobody.
bool held_by_someone(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

size_t open_descriptors() {
    return size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A reset hands both locks from one BatteryFile to the next: at every step between them the
// lock file's flock and the battery file's own are held, for a file replaced at each write and
// for one of two names written in place; each lock is the one descriptor it always was, and
// none is left open at the end.
TEST(BatteryFileTest, AResetHandsOverBothLocksWithoutLettingGo) {
    for (bool two_names : {false, true}) {
        SCOPED_TRACE(two_names ? "written in place" : "replaced");
        TempDir dir;
        const fs::path path = dir.path / "cmos.bin", lock = BatteryFile::lock_path(path);
        write_file(path, BatteryFile::default_cmos(CREATED));
        if (two_names) fs::create_hard_link(path, dir.path / "other.bin");
        const size_t descriptors = open_descriptors();
        auto both_held = [&](const char* step) {
            EXPECT_TRUE(held_by_someone(path)) << step;
            EXPECT_TRUE(held_by_someone(lock)) << step;
        };
        auto first = std::make_unique<BatteryFile>(path, CREATED);
        first->write(std::vector<uint8_t>(64, 0x31));
        both_held("running");
        const BatteryLocks locks = first->hand_over_locks();
        both_held("handed over");
        EXPECT_NE(write_error(*first, std::vector<uint8_t>(64, 0x33)), "") << "it writes no more";
        first.reset();
        both_held("between the two");
        {
            BatteryFile second(path, CREATED, false, locks);
            both_held("taken over");
            EXPECT_EQ(second.bytes(), std::vector<uint8_t>(64, 0x31));
            EXPECT_EQ(open_descriptors(), descriptors + 2) << "the two descriptors handed over, no more";
            EXPECT_NE(::fcntl(locks.lock_file, F_GETFD), -1);
            EXPECT_NE(::fcntl(locks.battery_file, F_GETFD), -1);
            second.write(std::vector<uint8_t>(64, 0x32));
            both_held("written");
        }
        EXPECT_FALSE(held_by_someone(path));
        EXPECT_FALSE(fs::exists(lock));
        EXPECT_EQ(open_descriptors(), descriptors);
    }
}

// Locks handed over for a file that another program has replaced meanwhile lock nothing of the
// file there now: the new file is locked afresh and the old descriptors are closed; a read-only
// file takes none.
TEST(BatteryFileTest, HandedOverLocksOfAnotherFileAreLetGo) {
    TempDir dir;
    const fs::path path = dir.path / "cmos.bin";
    write_file(path, BatteryFile::default_cmos(CREATED));
    const size_t descriptors = open_descriptors();
    for (bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "read-only" : "replaced");
        auto first = std::make_unique<BatteryFile>(path, CREATED);
        const BatteryLocks locks = first->hand_over_locks();
        first.reset();
        if (!read_only) {
            write_file(dir.path / "new.bin", std::vector<uint8_t>(64, 0x44));
            fs::rename(dir.path / "new.bin", path);
        }
        {
            BatteryFile second(path, CREATED, read_only, locks);
            EXPECT_EQ(held_by_someone(path), !read_only);
            EXPECT_EQ(open_descriptors(), descriptors + (read_only ? 0 : 2));
        }
        EXPECT_EQ(open_descriptors(), descriptors);
    }
}

// A lock file that is no regular file is refused at once, and left as it is.
TEST(BatteryFileTest, ALockFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"a symbolic link", [](const fs::path& p) { fs::create_symlink("elsewhere", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir.path / "cmos.bin";
        write_file(path, BatteryFile::default_cmos(CREATED));
        c.make(BatteryFile::lock_path(path));
        alarm(10);  // a hang becomes a failure
        const std::string message = refusal(path);
        alarm(0);
        EXPECT_NE(message.find("cannot lock the battery file"), std::string::npos) << message;
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{".cmos.bin.lock", "cmos.bin"}));
    }
}

// A new file of any size is made whole, zeros after the first 64 bytes, before it has its name.
// A dump (of /dev/nvram, 0Eh-7Fh, or of the nvmem file, 0Eh-FFh) runs on the chip it came
// from, 00h-0Dh a fresh chip's at the PC's time, and goes back in its own layout; an image of
// 512 bytes keeps its upper half beside a chip of 256.
TEST(BatteryFileTest, ADumpRunsOnItsChipAndGoesBackInItsOwnLayout) {
    const int64_t local_ns = 763905600 * NS_PER_SECOND;  // 1994-03-17 12:00:00
    const std::vector<uint8_t> fresh = BatteryFile::default_cmos(local_ns);
    for (const size_t size : {size_t(114), size_t(242), size_t(512)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> image(size);
        for (size_t i = 0; i < size; ++i) image[i] = uint8_t(i * 7 + 3);
        const std::vector<uint8_t> chip = BatteryFile::chip_bytes(image, local_ns);
        const bool dump = size != 512;
        ASSERT_EQ(chip.size(), dump ? 0x0E + size : 256u);
        if (dump) {
            EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x0E),
                      std::vector<uint8_t>(fresh.begin(), fresh.begin() + 0x0E));
            EXPECT_EQ(std::vector<uint8_t>(chip.begin() + 0x0E, chip.end()), image);
        }
        std::vector<uint8_t> changed = chip;
        changed[0x20] ^= 0xFF;
        std::vector<uint8_t> expected = image;
        expected[dump ? 0x20 - 0x0E : 0x20] ^= 0xFF;
        EXPECT_EQ(BatteryFile::image_bytes(changed, image), expected);
    }
}

TEST(BatteryFileTest, ANewFileOfAnySizeIsMadeInOneStep) {
    TempDir dir;
    const fs::path path = dir.path / "new.bin";
    {
        BatteryFile file(path, CREATED, false, {}, 512);
        ASSERT_EQ(file.bytes().size(), 512u);
    }
    std::vector<uint8_t> expected = BatteryFile::default_cmos(CREATED);
    expected.resize(512, 0);
    EXPECT_EQ(read_file(path), expected);
}

}  // namespace
}  // namespace store
