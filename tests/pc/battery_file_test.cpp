#include "pc/battery_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "pc/machine.h"
#include "pc/time_source.h"

namespace pc {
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
        if (value) setenv(name.c_str(), value, 1); else unsetenv(name.c_str());
    }
    ~EnvOverride() {
        if (old) setenv(name.c_str(), old->c_str(), 1); else unsetenv(name.c_str());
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
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += c[i];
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
        EXPECT_EQ(names_in(expected.parent_path()), std::vector<std::string>{"cmos.bin"});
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
    struct sigaction ignore{}, saved{};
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
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"cmos.bin"});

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
        } catch (const StartupError& e) {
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
        } catch (const StartupError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(path.string()), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(size) + " bytes"), std::string::npos) << message;
        }
        EXPECT_EQ(read_file(path), bytes);
    }
    // A directory, and a file in a directory that does not exist: refused, nothing created.
    fs::path sub = dir.path / "sub";
    fs::create_directory(sub);
    EXPECT_THROW(BatteryFile(sub, CREATED), StartupError);
    EXPECT_THROW(BatteryFile(dir.path / "missing" / "cmos.bin", CREATED), StartupError);
    EXPECT_FALSE(fs::exists(dir.path / "missing"));
    EXPECT_TRUE(fs::is_empty(sub));
}

TEST(BatteryFileTest, RefusesAFifoAndALinkToNothingAtOnce) {
    TempDir dir;
    // A FIFO must not wait for a writer: the alarm turns a hang into a failure.
    fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(10);
    EXPECT_THROW(BatteryFile(fifo, CREATED), StartupError);
    alarm(0);

    fs::path link = dir.path / "link.bin";
    fs::create_symlink("nowhere.bin", link);
    try {
        BatteryFile file(link, CREATED);
        ADD_FAILURE() << "accepted";
    } catch (const StartupError& e) {
        EXPECT_NE(std::string(e.what()).find("nowhere.bin"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"fifo", "link.bin"}));
}

}  // namespace
}  // namespace pc
