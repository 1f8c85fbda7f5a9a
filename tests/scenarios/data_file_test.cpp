// The File menu's data file commands on the PC's DOS drives: the name dialog, saving, loading
// and loading straight into the chip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/harness.h"
#include "support/cmos_checksum.h"
#include "support/battery_image.h"

using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The 64 bytes as the hex dump panel shows them.
Bytes dump_bytes(const Report& r)
{
    Bytes bytes;
    for (int address = 0; address < 64; ++address) {
        std::string digits = dump_cell(r, address);
        bytes.push_back(uint8_t(std::stoi(digits, nullptr, 16)));
    }
    return bytes;
}

Bytes file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// 64 bytes of a plausible CMOS whose stored checksum is right, or wrong when asked.
Bytes cmos_file(bool good_checksum = true)
{
    Bytes b = blank_battery();
    for (int i = 0x10; i <= 0x2D; ++i) b[i] = uint8_t(0x40 + i);
    store_cmos_checksum(b);
    if (!good_checksum) ++b[0x2F];
    b[0x32] = 0x19;
    b[0x3F] = 0x5A;
    return b;
}

// Past the welcome, the File pull-down open.
std::unique_ptr<Scenario> in_file_menu(ScenarioOptions options = {})
{
    auto s = std::make_unique<Scenario>(options);
    s->advance_ms(3000);
    s->key("Space");
    return s;
}

// Chooses a File command by its hotkey and, when `name` is given, types it over the default.
void run_command(Scenario& s, const char* hotkey, const std::string& name = "",
                 const char* ending_key = "Enter")
{
    s.key(hotkey);
    if (!name.empty()) {
        for (int i = 0; i < 8; ++i) s.key("Del");
        s.keys(name);
    }
    s.key(ending_key);
}

bool shows_error(const Report& r, const std::string& message)
{
    return r.contains("ERROR") && r.contains(message);
}

// Ends an error box with a key and lets the "Done" or "Aborted" run out.
void dismiss(Scenario& s)
{
    s.key("Space");
    s.advance_ms(1000);
}

TEST(DataFile, TheNameDialogStartsFromTheDefaultName)
{
    struct Case {
        const char* display;
        const char* golden;
    };
    for (const Case& c : {Case{"vga", "file_dialog_vga"}, Case{"mda", "file_dialog_mda"}}) {
        SCOPED_TRACE(c.display);
        ScenarioOptions options;
        options.machine_args = {"--display", c.display};
        auto s = in_file_menu(options);
        s->key("s");
        const Report& r = s->now();
        // The dialog's corner at (4, 1), its interior from (5, 2).
        EXPECT_EQ(r.char_at(4, 1), 0xC9);
        EXPECT_EQ(r.char_at(9, 30), 0xBC);
        EXPECT_EQ(cells_text(r, 6, 3, 26), "Enter CMOS data file name:");
        EXPECT_EQ(cells_text(r, 7, 3, 26), "CMOS.DAT                  ");
        EXPECT_TRUE(r.cursor_visible);
        EXPECT_EQ(r.cursor_row, 7);
        EXPECT_EQ(r.cursor_col, 3);
        s->expect_screen(c.golden);
    }
}

TEST(DataFile, SavedBytesComeBackIntoAChangedImage)
{
    auto s = in_file_menu();
    Bytes start = dump_bytes(s->now());
    run_command(*s, "s");
    EXPECT_EQ(cells_text(s->now(), 0, 58, 4), "Done");
    s->advance_ms(1000);
    fs::path saved = s->drive_dir('C') / "CMOS.DAT";
    ASSERT_TRUE(fs::exists(saved)) << "the default name on the current drive";
    EXPECT_EQ(file_bytes(saved), start);
    EXPECT_EQ(start[0x3F], 0) << "never read from the chip";

    // The setup form's starting values differ from the PC's CMOS.
    s->key("Right");
    s->key("Right");
    s->key("c");
    s->key("Enter");
    s->advance_ms(1000);
    ASSERT_NE(dump_bytes(s->now()), start);

    s->key("Left");
    s->key("Left");
    run_command(*s, "r");
    EXPECT_EQ(cells_text(s->now(), 0, 58, 4), "Done");
    s->advance_ms(1000);
    const Report& r = s->now();
    EXPECT_FALSE(r.contains("ERROR")) << "a valid checksum gives no warning";
    EXPECT_EQ(dump_bytes(r), start);
    EXPECT_TRUE(r.contains("CMOS hex dump  (changed)"));
}

TEST(DataFile, ANameInLowerCaseWithBlanksIsUsedInCapitalsOnItsDrive)
{
    ScenarioOptions options;
    options.drives = "AC";
    auto s = in_file_menu(options);
    Bytes start = dump_bytes(s->now());
    run_command(*s, "s", " a:cmos.dat ");
    s->advance_ms(1000);
    EXPECT_EQ(file_bytes(s->drive_dir('A') / "CMOS.DAT"), start);
    EXPECT_FALSE(fs::exists(s->drive_dir('C') / "CMOS.DAT"));
}

TEST(DataFile, ADriveThatCannotBeReadIsReportedBeforeAnyFileIsTouched)
{
    // Drive A: has no diskette, Z: does not exist and 1: is no drive; C: holds a file that a
    // fall-back to the current drive would find.
    for (const char* name : {" a:cmos.dat ", "z:CMOS.DAT", "1:CMOS.DAT"}) {
        for (const char* hotkey : {"r", "s", "w"}) {
            SCOPED_TRACE(std::string(hotkey) + " " + name);
            auto s = in_file_menu();
            write_file(s->drive_dir('C') / "CMOS.DAT", cmos_file());
            Bytes chip = s->now().cmos;
            Bytes start = dump_bytes(s->now());
            run_command(*s, hotkey, name);
            EXPECT_TRUE(shows_error(s->now(), "Error, drive not ready !"));
            dismiss(*s);
            const Report& r = s->now();
            EXPECT_EQ(dump_bytes(r), start);
            EXPECT_TRUE(r.contains("CMOS hex dump (original)"));
            EXPECT_EQ(file_bytes(s->drive_dir('C') / "CMOS.DAT"), cmos_file());
            EXPECT_EQ(std::distance(fs::directory_iterator(s->drive_dir('C')), fs::directory_iterator()), 1);
            EXPECT_EQ(r.cmos[0x10], chip[0x10]);
            EXPECT_EQ(r.cmos[0x2F], chip[0x2F]);
        }
    }
}

// Meant so: Esc in the name field abandons the command, as Esc does in every other box of the
// program; going on with the name as it stood would load, save over or write what the user
// has just said no to.
TEST(DataFile, EscAbandonsTheCommand)
{
    auto s = in_file_menu();
    write_file(s->drive_dir('C') / "OTHER.DAT", cmos_file());
    for (const char* hotkey : {"s", "r", "w"}) {
        SCOPED_TRACE(hotkey);
        Bytes chip = s->now().cmos;
        run_command(*s, hotkey, "OTHER.DAT", "Esc");
        EXPECT_EQ(cells_text(s->now(), 0, 58, 7), "Aborted");
        EXPECT_FALSE(s->now().contains("ERROR"));
        s->advance_ms(1000);
        const Report& r = s->now();
        EXPECT_FALSE(r.cursor_visible);
        EXPECT_TRUE(r.contains("CMOS hex dump (original)")) << "nothing loaded";
        EXPECT_EQ(r.cmos[0x10], chip[0x10]) << "nothing written to the chip";
        EXPECT_EQ(file_bytes(s->drive_dir('C') / "OTHER.DAT"), cmos_file()) << "nothing saved";
    }
    run_command(*s, "s", "", "Esc");
    s->advance_ms(1000);
    EXPECT_FALSE(fs::exists(s->drive_dir('C') / "CMOS.DAT")) << "nothing created";
}

TEST(DataFile, SavingOverALongerFileKeepsItsTail)
{
    auto s = in_file_menu();
    fs::path path = s->drive_dir('C') / "CMOS.DAT";
    write_file(path, Bytes(100, 0xEE));
    Bytes image = dump_bytes(s->now());
    run_command(*s, "s");
    s->advance_ms(1000);
    Bytes saved = file_bytes(path);
    ASSERT_EQ(saved.size(), 100u);
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 64), image);
    EXPECT_EQ(Bytes(saved.begin() + 64, saved.end()), Bytes(36, 0xEE));
}

TEST(DataFile, ALongerImageLoadsItsFirst64Bytes)
{
    auto s = in_file_menu();
    Bytes image = cmos_file();
    Bytes longer = image;
    longer.resize(128, 0x77);
    write_file(s->drive_dir('C') / "CMOS.DAT", longer);
    run_command(*s, "r");
    s->advance_ms(1000);
    EXPECT_FALSE(s->now().contains("ERROR"));
    EXPECT_EQ(dump_bytes(s->now()), image);
}

TEST(DataFile, AFileShorterThanAnImageIsRefusedAndTheImageKept)
{
    for (size_t size : {size_t(10), size_t(0), size_t(63)}) {
        SCOPED_TRACE(size);
        auto s = in_file_menu();
        write_file(s->drive_dir('C') / "CMOS.DAT", Bytes(size, 0x99));
        Bytes start = dump_bytes(s->now());
        run_command(*s, "r");
        EXPECT_TRUE(shows_error(s->now(), "Error, file is shorter than 64 bytes !"));
        EXPECT_EQ(cells_text(s->now(), 0, 58, 4), "    ") << "no Done";
        dismiss(*s);
        EXPECT_EQ(dump_bytes(s->now()), start);
        EXPECT_TRUE(s->now().contains("CMOS hex dump (original)"));
    }
}

TEST(DataFile, AMissingFileIsNotFound)
{
    auto s = in_file_menu();
    run_command(*s, "r", "NONE.DAT");
    EXPECT_TRUE(shows_error(s->now(), "File not found !"));
    dismiss(*s);
    EXPECT_TRUE(s->now().contains("CMOS hex dump (original)"));
}

// A paste is the keys typed: a name that fills the field arrives whole, beyond the BIOS
// buffer's 15 keys. The editor's flush at Enter takes what waits of a paste in the front-end
// too, so the keys after the Enter never answer the box that comes after it.
TEST(DataFile, APastedNameArrivesWholeAndTheRestAfterEnterIsFlushed)
{
    auto s = in_file_menu();
    s->key("s");
    for (int i = 0; i < 8; ++i) s->key("Del");
    const std::string name = "      c:pasted01.dat      ";  // the field's 26
    std::vector<std::string> paste;
    for (char c : name) paste.push_back(c == ' ' ? "Space" : std::string(1, c));
    paste.push_back("Enter");
    s->paste(paste);
    s->advance_ms(1000);
    EXPECT_EQ(file_bytes(s->drive_dir('C') / "PASTED01.DAT").size(), 64u);

    s->key("r");
    for (int i = 0; i < 8; ++i) s->key("Del");
    s->keys("NONE.DAT");
    paste = {"Enter"};
    paste.insert(paste.end(), 15, "x");
    s->paste(paste);
    EXPECT_TRUE(shows_error(s->now(), "File not found !"));
    dismiss(*s);
    EXPECT_TRUE(s->now().contains("CMOS hex dump (original)"));
}

TEST(DataFile, NamesStayInsideTheDrivesDirectory)
{
    auto s = in_file_menu();
    fs::path drive = s->drive_dir('C');
    fs::path outside = drive.parent_path() / "OUTSIDE.DAT";
    write_file(outside, cmos_file(false));
    fs::create_symlink(outside, drive / "LINK.DAT");
    fs::create_directory_symlink(drive.parent_path(), drive / "UP");
    Bytes start = dump_bytes(s->now());

    // Up from the root stays at the root.
    run_command(*s, "s", "..\\OUTSIDE.DAT");
    s->advance_ms(1000);
    EXPECT_EQ(file_bytes(drive / "OUTSIDE.DAT"), start);
    EXPECT_EQ(file_bytes(outside), cmos_file(false));

    // A link is never followed, neither to read nor to write.
    run_command(*s, "r", "LINK.DAT");
    EXPECT_TRUE(shows_error(s->now(), "File not found !"));
    dismiss(*s);
    run_command(*s, "s", "LINK.DAT");
    EXPECT_TRUE(shows_error(s->now(), "Cannot open file !"));
    dismiss(*s);
    run_command(*s, "s", "UP\\OUTSIDE.DAT");
    EXPECT_TRUE(shows_error(s->now(), "Cannot open file !"));
    dismiss(*s);
    run_command(*s, "r", "UP\\OUTSIDE.DAT");
    EXPECT_TRUE(shows_error(s->now(), "File not found !"));
    dismiss(*s);
    EXPECT_EQ(file_bytes(outside), cmos_file(false));
    EXPECT_EQ(dump_bytes(s->now()), start);

    // A device is no file: saving to NUL creates nothing, and it has nothing to read.
    run_command(*s, "s", "NUL");
    EXPECT_EQ(cells_text(s->now(), 0, 58, 4), "Done");
    s->advance_ms(1000);
    run_command(*s, "r", "nul");
    EXPECT_TRUE(shows_error(s->now(), "Error, file is shorter than 64 bytes !"));
    dismiss(*s);
    for (const auto& entry : fs::directory_iterator(drive)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "OUTSIDE.DAT" || name == "LINK.DAT" || name == "UP") << name;
    }
    EXPECT_EQ(dump_bytes(s->now()), start);
}

TEST(DataFile, WriteFileToCmosRepairsTheChecksumAndStampsTheTime)
{
    auto s = in_file_menu();
    write_file(s->drive_dir('C') / "CMOS.DAT", cmos_file(false));
    run_command(*s, "w");
    EXPECT_EQ(cells_text(s->now(), 0, 58, 4), "Done");
    s->advance_ms(1000);
    EXPECT_TRUE(shows_error(s->now(), "Warning, CMOS checksum is not OK !"));
    dismiss(*s);

    Bytes expected = cmos_file(true);
    const Report& r = s->now();
    Bytes battery = s->battery();
    ASSERT_EQ(battery.size(), 64u);
    for (int i = 0x0E; i <= 0x3E; ++i) {
        EXPECT_EQ(r.cmos[i], expected[i]) << std::hex << i;
        EXPECT_EQ(battery[i], expected[i]) << std::hex << i;
    }
    // Thursday 17 March 1994 (day 5 of the chip's week), just after 12:00, as DOS tells it.
    const int stamped[][2] = {{0x02, 0x00}, {0x04, 0x12}, {0x06, 0x05},
                              {0x07, 0x17}, {0x08, 0x03}, {0x09, 0x94}};
    Bytes dump = dump_bytes(r);
    for (const auto& [address, value] : stamped) {
        EXPECT_EQ(dump[address], value) << std::hex << address;
        EXPECT_EQ(r.cmos[address], value) << std::hex << address;
    }
    EXPECT_EQ(dump[0x2F], expected[0x2F]);
    EXPECT_EQ(dump[0x3F], 0x5A) << "the image keeps the byte the chip never gets";
}

TEST(DataFile, WriteFileToCmosWritesNothingWhenTheFileCannotBeLoaded)
{
    struct Case {
        const char* what;
        Bytes contents;  // empty: no file at all
        const char* message;
    };
    const Case cases[] = {
        {"no file", {}, "File not found !"},
        {"a short file", Bytes(10, 0x99), "Error, file is shorter than 64 bytes !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = in_file_menu();
        if (!c.contents.empty()) write_file(s->drive_dir('C') / "CMOS.DAT", c.contents);
        // An unwritten change in the image, which a write would carry to the chip.
        s->key("Right");
        s->key("Right");
        s->key("c");
        s->key("Enter");
        s->advance_ms(1000);
        Bytes chip = s->now().cmos;
        Bytes battery = s->battery();
        s->key("Left");
        s->key("Left");
        run_command(*s, "w");
        EXPECT_TRUE(shows_error(s->now(), c.message));
        dismiss(*s);
        EXPECT_EQ(s->now().cmos[0x10], chip[0x10]);
        EXPECT_EQ(s->now().cmos[0x14], chip[0x14]);
        EXPECT_EQ(s->battery(), battery);
    }
}

// The battery file in C: under the default data file name (DOS names are case-blind): saving
// over it is refused, so the file stays the PC's and every later chip write still reaches it.
TEST(DataFile, TheBatteryFileIsNeverSavedOver)
{
    const fs::path dir = fs::temp_directory_path() / ("zeltir-own-battery-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Bytes battery = cmos_file();
    write_file(dir / "cmos.dat", battery);
    ScenarioOptions options;
    options.machine_args = {"--cmos", (dir / "cmos.dat").string(), "--drive", "C=" + dir.string()};
    {
        auto s = in_file_menu(options);
        const Bytes before = file_bytes(dir / "cmos.dat");
        run_command(*s, "s");
        EXPECT_TRUE(shows_error(s->now(), "Cannot open file !")) << s->now().golden_text();
        dismiss(*s);
        EXPECT_EQ(file_bytes(dir / "cmos.dat"), before);
        // Loading it reads its bytes on disk.
        run_command(*s, "r");
        EXPECT_EQ(dump_bytes(s->now())[0x20], battery[0x20]);
        // A change through the byte editor reaches the file, and Quit has nothing to report.
        s->key("Right");
        s->key("Right");
        s->key("e");
        s->key("Down");
        s->keys("ab");
        s->key("Enter");
        s->advance_ms(1000);
        EXPECT_EQ(file_bytes(dir / "cmos.dat")[0x10], 0xAB);
        s->key("Left");
        s->key("Left");
        s->key("q");
        s->advance_ms(4000);  // the farewell
        ASSERT_TRUE(s->exited()) << s->now().golden_text();
        EXPECT_EQ(s->exit_code(), 0);
    }
    fs::remove_all(dir);
}

}  // namespace
