#include "pc/dos/dos_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using pc::DosDevice;
using pc::NameUse;

struct NameCase {
    const char* name;
    NameUse use;
    uint16_t error;
    int drive;  // 0 = A:
    std::vector<std::string> dirs;
    std::string file;
    DosDevice device;
};

constexpr NameUse OPEN = NameUse::open;
constexpr NameUse CREATE = NameUse::create;
constexpr DosDevice NONE = DosDevice::none;

// clang-format off
const NameCase NAME_CASES[] = {
    {"CMOS.DAT", OPEN, 0, 2, {}, "CMOS.DAT", NONE},
    {"cmos.dat", OPEN, 0, 2, {}, "CMOS.DAT", NONE},
    {"CMOS", OPEN, 0, 2, {}, "CMOS", NONE},
    {"CMOS.", OPEN, 0, 2, {}, "CMOS", NONE},
    {"LONGFILENAME.TEXT", OPEN, 0, 2, {}, "LONGFILE.TEX", NONE},
    {"a:cmos.dat", OPEN, 0, 0, {}, "CMOS.DAT", NONE},
    {"D:\\Data\\x.bin", OPEN, 0, 3, {"DATA"}, "X.BIN", NONE},
    {"\\sub/deeper\\F", OPEN, 0, 2, {"SUB", "DEEPER"}, "F", NONE},
    {"SUB\\.\\..\\CMOS.DAT", OPEN, 0, 2, {}, "CMOS.DAT", NONE},
    // ".." at the root stays there, however the name climbs.
    {"..\\..\\etc\\passwd", OPEN, 0, 2, {"ETC"}, "PASSWD", NONE},
    {"C:\\..\\..\\X", OPEN, 0, 2, {}, "X", NONE},
    {"/etc/passwd", OPEN, 0, 2, {"ETC"}, "PASSWD", NONE},
    {"Q:X", OPEN, 0, 16, {}, "X", NONE},
    {"C:\\..\\..", OPEN, 3, 2, {}, "", NONE},
    {"C:", OPEN, 3, 2, {}, "", NONE},
    {"SUB\\", OPEN, 3, 2, {}, "", NONE},
    {"A\\\\B", OPEN, 3, 2, {}, "", NONE},
    {"1:X", OPEN, 3, 2, {}, "", NONE},
    {"", OPEN, 2, 2, {}, "", NONE},
    {"", CREATE, 3, 2, {}, "", NONE},
    // A character DOS refuses: "file not found" when opening, "path not found" when creating
    // or in a directory.
    {"A*B.DAT", OPEN, 2, 2, {}, "", NONE},
    {"A*B.DAT", CREATE, 3, 2, {}, "", NONE},
    {"A B", OPEN, 2, 2, {}, "", NONE},
    {"CMOS.DA.T", OPEN, 2, 2, {}, "", NONE},
    {".DAT", OPEN, 2, 2, {}, "", NONE},
    {"...", OPEN, 2, 2, {}, "", NONE},
    {"X\x01Y", OPEN, 2, 2, {}, "", NONE},
    {"BAD<DIR\\X", OPEN, 3, 2, {}, "", NONE},
    {"F;1", CREATE, 3, 2, {}, "", NONE},
    {"PLUS+.TXT", OPEN, 2, 2, {}, "", NONE},
    // Devices, with or without an extension, in any directory.
    {"NUL", OPEN, 0, 2, {}, "NUL", DosDevice::nul},
    {"nul.txt", CREATE, 0, 2, {}, "NUL", DosDevice::nul},
    {"PRN", OPEN, 0, 2, {}, "PRN", DosDevice::prn},
    {"C:\\SUB\\lpt1.doc", OPEN, 0, 2, {"SUB"}, "LPT1", DosDevice::prn},
    {"LPT2", OPEN, 0, 2, {}, "LPT2", DosDevice::lpt2},
    {"LPT3.X", OPEN, 0, 2, {}, "LPT3", DosDevice::lpt3},
    {"CON:", OPEN, 0, 2, {}, "CON", DosDevice::con},
    {"AUX", OPEN, 0, 2, {}, "AUX", DosDevice::aux},
    {"COM4.BIN", OPEN, 0, 2, {}, "COM4", DosDevice::aux},
    {"CLOCK$", OPEN, 0, 2, {}, "CLOCK$", DosDevice::clock},
    {"NULL", OPEN, 0, 2, {}, "NULL", NONE},
    {"LPT4", OPEN, 0, 2, {}, "LPT4", NONE},
    {"NUL\\X", OPEN, 3, 2, {}, "", NONE},
};
// clang-format on

TEST(DosNames, ParseAsDosDoes) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\"" + (c.use == CREATE ? " (create)" : ""));
        pc::DosPath path;
        EXPECT_EQ(pc::parse_dos_name(c.name, 2, c.use, path), c.error);
        if (c.error) continue;
        EXPECT_EQ(path.drive, c.drive);
        EXPECT_EQ(path.dirs, c.dirs);
        EXPECT_EQ(path.file, c.file);
        EXPECT_EQ(path.device, c.device);
    }
}

TEST(DosNames, TextEndsAtNul) {
    pc::DosPath path;
    std::string name("CMOS.DAT\0/../../etc/passwd", 26);
    ASSERT_EQ(pc::parse_dos_name(std::string_view(name.c_str()), 2, OPEN, path), 0);
    EXPECT_EQ(path.file, "CMOS.DAT");
    // A NUL inside the text handed over is no character of a name.
    EXPECT_EQ(pc::parse_dos_name(name, 2, OPEN, path), 3);
}

class HostEntries : public ::testing::Test {
protected:
    HostEntries() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zeltir-names-XXXXXX").string();
        base_ = mkdtemp(pattern.data());
        root_ = base_ / "drive";
        std::filesystem::create_directories(root_ / "Sub");
        std::filesystem::create_directories(base_ / "outside");
        fd_.reset(::open(root_.c_str(), O_RDONLY | O_DIRECTORY));
    }
    ~HostEntries() override { std::filesystem::remove_all(base_); }

    uint16_t find(const char* name, pc::HostEntry& entry) {
        pc::DosPath path;
        uint16_t error = pc::parse_dos_name(name, 2, OPEN, path);
        return error ? error : pc::find_host_entry(fd_.get(), path, entry);
    }

    std::filesystem::path base_, root_;
    pc::UniqueFd fd_;
};

TEST_F(HostEntries, MatchCaseInsensitivelyPreferringUpperCase) {
    std::ofstream(root_ / "cmos.dat") << "lower";
    std::ofstream(root_ / "Sub" / "Data.Bin") << "x";
    pc::HostEntry entry;
    ASSERT_EQ(find("CMOS.DAT", entry), 0);
    EXPECT_TRUE(entry.exists);
    EXPECT_TRUE(entry.is_regular);
    EXPECT_EQ(entry.name, "cmos.dat");

    ASSERT_EQ(find("sub\\data.bin", entry), 0);
    EXPECT_EQ(entry.name, "Data.Bin");

    std::ofstream(root_ / "CMOS.DAT") << "upper";
    ASSERT_EQ(find("cmos.dat", entry), 0);
    EXPECT_EQ(entry.name, "CMOS.DAT");

    // A name to create is spelled in upper case.
    ASSERT_EQ(find("new.txt", entry), 0);
    EXPECT_FALSE(entry.exists);
    EXPECT_EQ(entry.name, "NEW.TXT");

    // A host name that is no 8.3 name cannot be reached by its cut form.
    std::ofstream(root_ / "longfilename.text") << "x";
    ASSERT_EQ(find("LONGFILENAME.TEXT", entry), 0);
    EXPECT_FALSE(entry.exists);
    EXPECT_EQ(entry.name, "LONGFILE.TEX");
}

TEST_F(HostEntries, MissingDirectoriesAndLinksArePathNotFound) {
    std::ofstream(root_ / "FILE") << "x";
    std::filesystem::create_directory_symlink(base_ / "outside", root_ / "OUT");
    std::filesystem::create_directory_symlink(root_ / "Sub", root_ / "INSIDE");
    std::filesystem::create_symlink(base_ / "outside" / "secret", root_ / "LINK.DAT");
    pc::HostEntry entry;
    EXPECT_EQ(find("NOPE\\X", entry), 3);
    EXPECT_EQ(find("FILE\\X", entry), 3);
    EXPECT_EQ(find("OUT\\X", entry), 3);
    EXPECT_EQ(find("INSIDE\\X", entry), 3);  // links are never followed, wherever they point

    ASSERT_EQ(find("LINK.DAT", entry), 0);
    EXPECT_TRUE(entry.exists);
    EXPECT_TRUE(entry.is_symlink);
    EXPECT_FALSE(entry.is_regular);
}

}  // namespace
