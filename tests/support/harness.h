#pragma once
// Scenario harness: runs the real zeltir binary from its entry, one fresh process per
// Scenario, on a virtual clock, and lets a test type keys, move time and look at everything
// the program leaves behind at each moment it waits.
//
//   Scenario s;                       // starts ZELTIR, waits for its first wait
//   s.advance_ms(3000);               // the welcome wait runs out
//   s.key("Space");                   // the File pull-down opens
//   EXPECT_EQ(cells_text(s.now(), 0, 68, 10), "ZELTIR 1.1");
//   s.expect_screen("menu_file");     // tests/scenarios/golden/menu_file.txt
//
//   ScenarioOptions o;                // (fields by name: -Wextra refuses designated
//   o.program_args = {"/?"};          //  initialisers that leave fields out)
//   o.machine_args = {"--display", "mda"};
//   Scenario help(o);
//
// Every call that talks to the program waits at most 20 s of real time for its answer and
// throws std::runtime_error otherwise, so a hung program fails its test instead of the run.
// The program's standard error goes to the test's. ZELTIR_KEEP_SCENARIO=1 keeps each run's
// temporary directory (drives, battery, printer file) for a look afterwards. The wire
// protocol is described in host/harness_frontend.h.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scenario {

struct Tone {
    uint32_t frequency_hz = 0;
    uint32_t duration_ms = 0;
    bool operator==(const Tone&) const = default;
};

// What the program left at one moment it waited (or when it exited or reset).
struct Report {
    enum class Reason { wait, exit, reset } reason = Reason::wait;
    int exit_code = 0;  // Reason::exit

    uint8_t mode = 3;
    bool monochrome = false;
    bool text_mode = true;
    int rows = 25, cols = 80;
    std::vector<uint16_t> cells;  // rows * cols: character low byte, attribute high byte

    int cursor_row = 0, cursor_col = 0;
    uint8_t cursor_start = 6, cursor_end = 7;
    bool cursor_visible = true;

    std::vector<Tone> tones;              // sounded since the previous report
    std::vector<uint8_t> cmos;            // the RTC chip's bytes
    std::vector<uint8_t> keyboard_bytes;  // every byte sent to the keyboard (port 60h) since power-on
    int64_t time_ns = 0;                  // the PC's clock

    uint16_t cell_at(int row, int col) const;
    uint8_t char_at(int row, int col) const { return uint8_t(cell_at(row, col)); }
    uint8_t attr_at(int row, int col) const { return uint8_t(cell_at(row, col) >> 8); }
    // One row as UTF-8 (code page 437 mapped to Unicode: frames read as ╔═╗).
    std::string row_text(int row) const;
    // The whole screen in the golden format (see expect_screen).
    std::string golden_text() const;
    // True when `text` appears somewhere on the screen (UTF-8, within one row).
    bool contains(std::string_view text) const;
};

// Code page 437 to UTF-8, for one character code.
std::string cp437_to_utf8(uint8_t code);

// The characters of `length` cells from (row, col), as code page 437 bytes.
std::string cells_text(const Report& r, int row, int col, int length);
// A byte as two upper-case hex digits, the way the hex dump writes it.
std::string hex2(int value);
// The two digits the hex dump shows for CMOS byte `address` (16 to a row from row 20,
// column 18, three columns apart).
std::string dump_cell(const Report& r, int address);
// The frequency the PC reports for a tone the program asks for at `hz`: the timer counts
// the divisor sound_tone derives from 1,331,000, a little below the frequency asked for.
uint32_t sounded(uint32_t hz);

// A BIOS key word (scan code * 256 + character) for a key name: "Enter", "Esc", "Tab",
// "ShiftTab", "Backspace", "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn",
// "Ins", "Del", "F1".."F10", "Space", "Ctrl+A".."Ctrl+Z", "Alt+A".."Alt+Z", "Alt+0".."Alt+9",
// or a single printable character ("a", "A", "?", "1"). Throws std::invalid_argument for
// any other name.
uint16_t key_word_for(std::string_view name);

struct ScenarioOptions {
    std::vector<std::string> machine_args;  // e.g. {"--display", "mda"}
    std::vector<std::string> program_args;  // e.g. {"/?"}
    // Contents of the battery file; empty = none, so the PC creates its default 386 AT CMOS.
    std::optional<std::vector<uint8_t>> battery;
    std::string time = "1994-03-17T12:00:00";
    // Environment of the program: the test's own, less ADAPTER and MONITOR, plus these.
    std::vector<std::pair<std::string, std::string>> env;
    // Drive letters that get a fresh directory of their own (C: is the program's current
    // drive; give "AC" for a diskette directory too).
    std::string drives = "C";
    // The launcher binary to run; empty = ZELTIR_BINARY (the build's own zeltir).
    std::string binary;
};

class Scenario {
public:
    // Makes a temporary directory with the drive directories, the battery file and the
    // printer file, starts
    //   ZELTIR_HARNESS_FD=FD ZELTIR_BINARY --cmos ... --drive C=... --printer ... --time ...
    //                 machine_args -- program_args
    // and waits for its first report.
    explicit Scenario(ScenarioOptions options = {});
    ~Scenario();  // kills the program if it still runs, removes the directory
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Type one key (by name, see key_word_for) and wait for the next report.
    void key(std::string_view name);
    // Type each character of `text` as its own key, a report after each.
    void keys(std::string_view text);
    // Type a raw BIOS key word.
    void key_word(uint16_t word);
    // Type keys (by name, see key_word_for) as a terminal's paste, in one go: what the BIOS
    // buffer's 15 keys cannot hold waits in the front-end and goes in as the program empties
    // the buffer; a key the program refuses ends the paste. Then the next report, which comes
    // once the program waits with nothing of the paste left to type.
    void paste(const std::vector<std::string>& names);
    void paste_words(const std::vector<uint16_t>& words);
    // Let `ms` of PC time pass: every wait within it ends at its deadline. Then a fresh report.
    void advance_ms(int64_t ms);

    const Report& now() const { return report_; }

    std::vector<uint8_t> battery() const;  // the battery file as it is now
    std::filesystem::path battery_path() const;
    std::filesystem::path drive_dir(char letter) const;
    std::string printer_output() const;  // the printer file's contents
    bool exited() const { return exited_; }
    int exit_code() const { return exit_code_; }
    int resets() const { return resets_; }  // machine resets seen so far

    // Compare the screen with tests/scenarios/golden/<name>.txt; with ZELTIR_UPDATE_GOLDEN=1
    // in the environment the file is written instead. A mismatch fails the test (gtest) with
    // a row-by-row diff.
    void expect_screen(const std::string& golden_name) const;

private:
    void send(const std::string& line);
    void read_report();  // the next report; counts resets and follows the new process
    std::string read_line();
    void kill_child();

    std::filesystem::path dir_;
    int fd_ = -1;
    int pid_ = -1;
    std::string buffer_;
    Report report_;
    bool exited_ = false;
    int exit_code_ = 0;
    int resets_ = 0;
};

}  // namespace scenario
