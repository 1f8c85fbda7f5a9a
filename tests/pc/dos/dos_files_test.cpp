// The DOS handle functions through INT 21h, on a PC of their own with C: in a temporary
// directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_test_fixture.h"
#include "pc/dos/dos.h"
#include "pc/devices/printer.h"

namespace {

using dos_test::DosTest;
using pc::Dos;
namespace fs = std::filesystem;

class DosFiles : public DosTest {};

TEST_F(DosFiles, CreateWriteReadCloseRoundTrip) {
    boot();
    std::string image;
    for (int i = 0; i < 64; ++i) image.push_back(char(i * 3));
    uint16_t handle = create("cmos.dat");
    EXPECT_GE(handle, 5);
    EXPECT_EQ(write(handle, image), 64);
    close(handle);
    EXPECT_EQ(listing(c_dir_), std::vector<std::string>{"CMOS.DAT"});
    EXPECT_EQ(slurp(c_dir_ / "CMOS.DAT"), image);

    handle = open("C:\\CMOS.DAT", 0);
    put(DosTest::DATA, std::string(100, '\xEE'));
    pc::Registers r = dos(0x3F00, handle, 100, DosTest::DATA);
    ASSERT_FALSE(r.carry());
    EXPECT_EQ(r.ax, 64);
    EXPECT_EQ(get(DosTest::DATA, 64), image);
    EXPECT_EQ(get(DosTest::DATA + 64, 1), "\xEE");  // nothing beyond what was read
    // At the end of the file a read gives 0 bytes and no error.
    r = dos(0x3F00, handle, 10, DosTest::DATA);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax, 0);
    close(handle);
}

TEST_F(DosFiles, HostNamesMatchInAnyCase) {
    spit(c_dir_ / "cmos.dat", "old contents, longer");
    boot();
    uint16_t handle = open("CMOS.DAT", 0);
    EXPECT_EQ(read(handle, 100), "old contents, longer");
    close(handle);
    // Creating truncates the file that is there rather than making a second one.
    handle = create("Cmos.Dat");
    write(handle, "new");
    close(handle);
    EXPECT_EQ(listing(c_dir_), std::vector<std::string>{"cmos.dat"});
    EXPECT_EQ(slurp(c_dir_ / "cmos.dat"), "new");
}

TEST_F(DosFiles, NamesOfCodePage437ReadTheSameOnTheHost) {
    boot();
    // "MÜLL.DAT" and "Ç½.ñ" as DOS spells them: 9Ah, 80h AB, A4h.
    uint16_t handle = create("M\x9ALL.DAT");
    write(handle, "x");
    close(handle);
    handle = create("\x80\xAB.\xA4");
    close(handle);
    EXPECT_EQ(listing(c_dir_), (std::vector<std::string>{"MÜLL.DAT", "Ç½.ñ"}));

    // A name made on the host opens by its DOS spelling, in either case of its ASCII letters.
    spit(c_dir_ / "résumé.txt", "from the host");
    pc::Registers r = dos_name(0x3D00, "R\x82SUM\x82.TXT");
    ASSERT_FALSE(r.carry()) << "error " << r.ax;  // a failed open's code is no handle to read
    EXPECT_EQ(read(r.ax, 100), "from the host");
    close(r.ax);
}

TEST_F(DosFiles, OpenForWritingOverwritesWithoutTruncating) {
    spit(c_dir_ / "CMOS.DAT", std::string(100, 'x'));
    boot();
    uint16_t handle = open("CMOS.DAT", 1);
    write(handle, std::string(64, 'y'));
    // Reading a file opened for writing only is refused.
    EXPECT_EQ(dos(0x3F00, handle, 1, DosTest::DATA).ax, Dos::ERROR_ACCESS_DENIED);
    close(handle);
    EXPECT_EQ(slurp(c_dir_ / "CMOS.DAT"), std::string(64, 'y') + std::string(36, 'x'));
}

TEST_F(DosFiles, WriteOfNoBytesSetsTheLengthToThePosition) {
    boot();
    uint16_t handle = create("T.BIN");
    write(handle, std::string(100, 'a'));
    pc::Registers r = dos(0x4200, handle, 0, 40);  // seek to 40 from the start
    EXPECT_EQ(r.ax, 40);
    r = dos(0x4000, handle, 0, DosTest::DATA);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(fs::file_size(c_dir_ / "T.BIN"), 40u);
    // Past the end it lengthens the file.
    dos(0x4200, handle, 0, 60);
    dos(0x4000, handle, 0, DosTest::DATA);
    EXPECT_EQ(fs::file_size(c_dir_ / "T.BIN"), 60u);
    close(handle);
    EXPECT_EQ(slurp(c_dir_ / "T.BIN"), std::string(40, 'a') + std::string(20, '\0'));
}

TEST_F(DosFiles, Seek) {
    boot();
    uint16_t handle = create("S.BIN");
    write(handle, "0123456789");
    pc::Registers r = dos(0x4202, handle, 0xFFFF, uint16_t(-3));  // 3 before the end
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(r.ax, 7);
    EXPECT_EQ(read(handle, 2), "78");
    r = dos(0x4201, handle, 0xFFFF, uint16_t(-5));  // 5 back from 9
    EXPECT_EQ(r.ax, 4);
    EXPECT_EQ(read(handle, 1), "4");
    EXPECT_EQ(dos(0x4203, handle).ax, Dos::ERROR_INVALID_FUNCTION);
    close(handle);
}

TEST_F(DosFiles, ErrorCodes) {
    fs::create_directory(c_dir_ / "SUB");
    spit(c_dir_ / "HERE.DAT", "x");
    boot();
    struct Case {
        const char* what;
        uint16_t ax;
        const char* name;
        uint16_t error;
    };
    // clang-format off
    const Case cases[] = {
        {"open a missing file", 0x3D00, "MISSING.DAT", Dos::ERROR_FILE_NOT_FOUND},
        {"open in a missing directory", 0x3D00, "NODIR\\X.DAT", Dos::ERROR_PATH_NOT_FOUND},
        {"create in a missing directory", 0x3C00, "NODIR\\X.DAT", Dos::ERROR_PATH_NOT_FOUND},
        {"open on a drive that does not exist", 0x3D00, "E:X.DAT", Dos::ERROR_PATH_NOT_FOUND},
        {"open on a letter past LASTDRIVE", 0x3D00, "Q:X.DAT", Dos::ERROR_PATH_NOT_FOUND},
        {"open with a refused character", 0x3D00, "A?.DAT", Dos::ERROR_FILE_NOT_FOUND},
        {"create with a refused character", 0x3C00, "A?.DAT", Dos::ERROR_PATH_NOT_FOUND},
        {"open a directory", 0x3D00, "SUB", Dos::ERROR_ACCESS_DENIED},
        {"create over a directory", 0x3C00, "sub", Dos::ERROR_ACCESS_DENIED},
        {"create new over a file", 0x5B00, "HERE.DAT", Dos::ERROR_FILE_EXISTS},
        {"create new over a device", 0x5B00, "NUL", Dos::ERROR_FILE_EXISTS},
        {"open with access mode 3", 0x3D03, "HERE.DAT", Dos::ERROR_INVALID_ACCESS},
        {"open on A: without a diskette", 0x3D00, "A:CMOS.DAT", Dos::ERROR_NOT_READY},
    };
    // clang-format on
    for (const Case& c : cases) {
        pc::Registers r = dos_name(c.ax, c.name);
        EXPECT_TRUE(r.carry()) << c.what;
        EXPECT_EQ(r.ax, c.error) << c.what;
    }
    // A name must end within DOS's 128 bytes.
    put(DosTest::NAME, std::string(200, 'A') + '\0');
    pc::Registers r = dos(0x3C00, 0, 0, DosTest::NAME);
    EXPECT_EQ(r.ax, Dos::ERROR_PATH_NOT_FOUND) << "a name without its NUL";
    r = dos_name(0x3C00, "LABEL", 0x08);
    EXPECT_EQ(r.ax, Dos::ERROR_ACCESS_DENIED) << "create a volume label";
    EXPECT_EQ(listing(c_dir_), (std::vector<std::string>{"HERE.DAT", "SUB"}));

    uint16_t handle = open("HERE.DAT", 0);
    r = dos(0x4000, handle, 1, DosTest::DATA);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, Dos::ERROR_ACCESS_DENIED) << "write to a file opened for reading";
    close(handle);
    for (uint16_t ax : {0x3E00, 0x3F00, 0x4000, 0x4200}) {
        r = dos(ax, handle, 1, DosTest::DATA);
        EXPECT_TRUE(r.carry());
        EXPECT_EQ(r.ax, Dos::ERROR_INVALID_HANDLE) << "function " << std::hex << ax << " on a closed handle";
    }
    EXPECT_EQ(dos(0x3E00, 20).ax, Dos::ERROR_INVALID_HANDLE);
    EXPECT_EQ(dos(0x3E00, 0xFFFF).ax, Dos::ERROR_INVALID_HANDLE);

    r = dos(0x3000);  // a function this DOS does not have
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, Dos::ERROR_INVALID_FUNCTION);
    r = dos(0x4400);
    EXPECT_EQ(r.ax, Dos::ERROR_INVALID_FUNCTION);
}

TEST_F(DosFiles, ReadOnlyFiles) {
    spit(c_dir_ / "RO.DAT", "keep");
    fs::permissions(c_dir_ / "RO.DAT", fs::perms::owner_read);
    boot();
    for (uint16_t ax : {0x3D01, 0x3D02, 0x3C00}) {
        pc::Registers r = dos_name(ax, "RO.DAT");
        EXPECT_TRUE(r.carry());
        EXPECT_EQ(r.ax, Dos::ERROR_ACCESS_DENIED) << std::hex << ax;
    }
    EXPECT_EQ(slurp(c_dir_ / "RO.DAT"), "keep");
    // Created read-only (attribute 1): the creating handle may still write.
    pc::Registers r = dos_name(0x3C00, "NEW.DAT", 0x01);
    ASSERT_FALSE(r.carry());
    write(r.ax, "data");
    close(r.ax);
    EXPECT_EQ(slurp(c_dir_ / "NEW.DAT"), "data");
    EXPECT_EQ(dos_name(0x3D01, "NEW.DAT").ax, Dos::ERROR_ACCESS_DENIED);
}

TEST_F(DosFiles, TheBatteryFileIsReadNeverWritten) {
    config_.battery_file = c_dir_ / "cmos.dat";
    boot();
    fs::create_hard_link(c_dir_ / "cmos.dat", c_dir_ / "LINK.BIN");
    const std::string on_disk = slurp(c_dir_ / "cmos.dat");
    for (const char* name : {"CMOS.DAT", "cmos.dat", "LINK.BIN"}) {
        for (uint16_t ax : {0x3D01, 0x3D02, 0x3C00}) {
            pc::Registers r = dos_name(ax, name);
            EXPECT_TRUE(r.carry()) << name << " " << std::hex << ax;
            EXPECT_EQ(r.ax, Dos::ERROR_ACCESS_DENIED) << name << " " << std::hex << ax;
        }
    }
    EXPECT_EQ(slurp(c_dir_ / "cmos.dat"), on_disk);
    uint16_t handle = open("CMOS.DAT", 0);
    EXPECT_EQ(read(handle, 100), on_disk.substr(0, 100));
    close(handle);
    // Once the battery file has gone, its name is still the PC's; other names are not.
    fs::remove(c_dir_ / "cmos.dat");
    EXPECT_EQ(dos_name(0x3C00, "CMOS.DAT").ax, Dos::ERROR_ACCESS_DENIED);
    close(create("CMOS.BAK"));
}

TEST_F(DosFiles, TwentyHandlesPerProcess) {
    boot();
    std::vector<uint16_t> handles;
    for (int i = 0; i < Dos::MAX_HANDLES - 5; ++i)
        handles.push_back(create(std::string("F").append(std::to_string(i))));
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(handles.back(), 19);
    for (uint16_t ax : {0x3C00, 0x3D00, 0x5B00}) {
        pc::Registers r = dos_name(ax, ax == 0x3D00 ? "F0" : "ONEMORE");
        EXPECT_TRUE(r.carry());
        EXPECT_EQ(r.ax, Dos::ERROR_TOO_MANY_OPEN_FILES);
    }
    EXPECT_FALSE(fs::exists(c_dir_ / "ONEMORE")) << "a create that fails makes no file";
    // A closed handle is the next one given out.
    close(handles[3]);
    EXPECT_EQ(create("ONEMORE"), handles[3]);
    // The standard handles count too: closing one makes room.
    close(2);
    EXPECT_EQ(open("F0", 0), 2);
}

TEST_F(DosFiles, NothingOutsideTheDriveIsOpenedOrCreated) {
    fs::path outside = root_ / "outside";
    fs::create_directory(outside);
    spit(outside / "SECRET", "secret");
    fs::create_symlink(outside / "SECRET", c_dir_ / "LINK.DAT");
    fs::create_directory_symlink(outside, c_dir_ / "OUT");
    boot();

    // clang-format off
    const std::pair<std::string, const char*> refused[] = {
        {"LINK.DAT", "a link to a file outside"},
        {"OUT\\SECRET", "a file behind a link to a directory outside"},
        {"OUT\\NEW", "a new file behind a link to a directory outside"},
        {"..\\outside\\SECRET", ".. above the drive's directory"},
        {(outside / "SECRET").string(), "an absolute host path"},
        {(outside / "NEW").string(), "a new file by absolute host path"},
    };
    // clang-format on
    for (auto& [name, what] : refused) {
        for (uint16_t ax : {0x3D02, 0x3C00, 0x5B00}) {
            pc::Registers r = dos_name(ax, name);
            EXPECT_TRUE(r.carry()) << what << ", function " << std::hex << ax;
        }
    }
    EXPECT_EQ(listing(outside), std::vector<std::string>{"SECRET"});
    EXPECT_EQ(slurp(outside / "SECRET"), "secret");
    EXPECT_TRUE(fs::is_symlink(c_dir_ / "LINK.DAT"));

    // Climbing names end up inside the drive.
    uint16_t handle = create("..\\..\\..\\ESCAPE.TXT");
    close(handle);
    EXPECT_TRUE(fs::exists(c_dir_ / "ESCAPE.TXT"));
    EXPECT_FALSE(fs::exists(root_ / "ESCAPE.TXT"));
}

TEST_F(DosFiles, FifosAreNotOpened) {
    ASSERT_EQ(mkfifo((c_dir_ / "PIPE").c_str(), 0600), 0);
    boot();
    // Neither blocks waiting for a writer nor reads the FIFO.
    EXPECT_EQ(dos_name(0x3D00, "PIPE").ax, Dos::ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos_name(0x3C00, "PIPE").ax, Dos::ERROR_ACCESS_DENIED);
}

TEST_F(DosFiles, DeviceNamesAreNeverHostFiles) {
    fs::create_directory(c_dir_ / "SUB");
    boot();
    for (const char* name : {"NUL", "nul.txt", "SUB\\NUL.DAT", "AUX", "COM2.X", "CLOCK$"}) {
        uint16_t handle = create(name);
        EXPECT_EQ(write(handle, "discarded"), 9) << name;
        EXPECT_EQ(read(handle, 10).size(), std::string_view(name) == "CLOCK$" ? 6u : 0u) << name;
        close(handle);
    }
    // The directory of a device name must exist, as DOS checks it.
    EXPECT_EQ(dos_name(0x3D00, "NODIR\\NUL").ax, Dos::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(listing(c_dir_), std::vector<std::string>{"SUB"});
    EXPECT_TRUE(fs::is_empty(c_dir_ / "SUB"));

    // PRN and LPT1 are the printer; LPT2 and LPT3 have none behind them.
    uint16_t prn = open("prn", 1);
    uint16_t lpt1 = open("SUB\\LPT1.TXT", 1);
    write(prn, "via PRN ");
    write(lpt1, "via LPT1");
    close(prn);
    close(lpt1);
    m().printer().flush();
    EXPECT_EQ(slurp(config_.printer.file), "via PRN via LPT1");
    uint16_t lpt2 = open("LPT2", 1);
    put(DosTest::DATA, "x");
    pc::Registers r = dos(0x4000, lpt2, 1, DosTest::DATA);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, Dos::ERROR_NOT_READY);
}

TEST_F(DosFiles, DiskettesAndOtherDrives) {
    fs::path a_dir = root_ / "a", d_dir = root_ / "d";
    fs::create_directory(a_dir);
    fs::create_directory(d_dir);
    config_.drives[0] = a_dir;
    config_.drives[3] = d_dir;
    boot();
    close(create("A:\\ONA.DAT"));
    close(create("d:ond.dat"));
    EXPECT_TRUE(fs::exists(a_dir / "ONA.DAT"));
    EXPECT_TRUE(fs::exists(d_dir / "OND.DAT"));
    // B: has no diskette.
    EXPECT_EQ(dos_name(0x3C00, "B:X").ax, Dos::ERROR_NOT_READY);

    // Names without a drive go to the current one.
    EXPECT_EQ(dos(0x0E00, 0, 0, 3).al(), Dos::LOGICAL_DRIVES);
    EXPECT_EQ(dos(0x1900).al(), 3);
    close(create("HERE.DAT"));
    EXPECT_TRUE(fs::exists(d_dir / "HERE.DAT"));
}

TEST_F(DosFiles, StandardHandles) {
    boot();
    // AUX takes what is written and gives nothing; PRN (4) is the printer.
    EXPECT_EQ(write(3, "to aux"), 6);
    EXPECT_EQ(read(3, 5), "");
    EXPECT_EQ(write(4, "to printer"), 10);
    m().dos().flush();
    EXPECT_EQ(slurp(config_.printer.file), "to printer");
}

TEST_F(DosFiles, ExitClosesFilesAndFinishesThePrintJob) {
    config_.printer.kind = pc::PrinterConfig::Kind::command;
    fs::path out = root_ / "spooled";
    config_.printer.command = {"sh", "-c", "cat > '" + out.string() + "'"};
    boot();
    uint16_t handle = create("OPEN.DAT");
    write(4, "letter");
    pc::Registers regs;
    regs.ax = 0x4C07;
    try {
        m().interrupt(0x21, regs);
        ADD_FAILURE() << "4Ch returned";
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 7);
    }
    // The spooler has had its end of input and finished.
    EXPECT_EQ(slurp(out), "letter");
    EXPECT_EQ(dos(0x3E00, handle).ax, Dos::ERROR_INVALID_HANDLE) << "files are closed at exit";

    regs = {};
    EXPECT_THROW(m().interrupt(0x20, regs), pc::ProgramExit);
}

TEST_F(DosFiles, VectorsPspAndDrives) {
    boot();
    EXPECT_EQ(dos(0x1900).al(), 2) << "C: at boot";
    pc::Registers r = dos(0x2560, 0, 0, 0x1234);  // DS = 2000h
    r = dos(0x3560);
    EXPECT_EQ(r.es, DosTest::SEG);
    EXPECT_EQ(r.bx, 0x1234);
    EXPECT_EQ(m().memory().read16(0x60 * 4), 0x1234);

    EXPECT_EQ(dos(0x6200).bx, pc::PSP_SEGMENT);
    EXPECT_EQ(m().memory().peek8(pc::PSP_SEGMENT, 0), 0xCD);
    EXPECT_EQ(m().memory().peek8(pc::PSP_SEGMENT, 1), 0x20);
    EXPECT_EQ(m().memory().peek8(pc::PSP_SEGMENT, 0x80), 0);
    EXPECT_EQ(m().memory().peek8(pc::PSP_SEGMENT, 0x81), 0x0D);
    m().dos().set_command_tail(" /?");
    EXPECT_EQ(m().memory().peek8(pc::PSP_SEGMENT, 0x80), 3);
    EXPECT_EQ(m().memory().peek8(pc::PSP_SEGMENT, 0x82), '/');
    EXPECT_EQ(m().memory().peek8(pc::PSP_SEGMENT, 0x84), 0x0D);
    dos(0x5000, 0x3000);
    EXPECT_EQ(dos(0x6200).bx, 0x3000);

    // Selecting a drive that does not exist keeps the current one; the count stays 5.
    for (uint16_t drive : {3, 4, 25}) {
        EXPECT_EQ(dos(0x0E00, 0, 0, drive).al(), 5);
        EXPECT_EQ(dos(0x1900).al(), 2);
    }
    dos(0x0E00, 0, 0, 0);  // A: may be selected without a diskette in it
    EXPECT_EQ(dos(0x1900).al(), 0);
}

TEST_F(DosFiles, MissingDriveDirectoryIsAStartupError) {
    config_.drives[3] = root_ / "no-such-directory";
    EXPECT_THROW(pc::Machine{config_}, pc::StartupError);

    // C: by default is the working directory: one that was removed is refused the same way.
    config_.drives[3].reset();
    config_.drives[2].reset();
    config_.printer.file.clear();
    const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(here, 0);
    const fs::path gone = root_ / "gone";
    fs::create_directory(gone);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    fs::remove(gone);
    EXPECT_THROW(pc::Machine{config_}, pc::StartupError);
    EXPECT_EQ(::fchdir(here), 0);
    ::close(here);
}

}  // namespace
