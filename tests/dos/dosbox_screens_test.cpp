// ZELTIR.COM in DOSBox against the Linux build on the same keys, screen by screen and cell by
// cell. DOSBox is the machine here: the Linux build runs with DOSBox's CMOS bytes (as ZELTIR
// read them in DOSBox) and its time, and the cells that the machine fills in itself are
// checked against what DOSBox held at that moment: the running clock against the BIOS tick
// count, the hex dump against the RTC's bytes read through the ports, the disk views against
// DOSBox's disk answers as the harness recorded them (disk_answer_cells.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <semaphore>
#include <sstream>
#include <thread>

#include "dos/disk_answer_cells.h"
#include "dos/dosbox_run.h"
#include "support/harness.h"

namespace {

using dos_test::DosboxOptions;
using dos_test::DosboxResult;
using dos_test::MachineAnswers;
using dos_test::Snapshot;
using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;

// DOSBox's CMOS, measured: a stub that answers 00h-0Dh (the clock from the host, A, B and D
// fixed, C the interrupt flags as they come), 14h-18h and 30h-32h; everything else reads 00h,
// the checksum too (the sum of 10h-2Dh is 00E4h). Its BIOS sets no diagnostic bits in 0Eh;
// the harness sets the one an AT's POST sets for that checksum (40h). -1: the clock, and
// register C.
constexpr int DOSBOX_CMOS[64] = {
    -1,   0x00, -1,   0x00, -1,   0x00, -1,   -1,   -1,   -1,   0x26, 0x02, -1,   0x80, 0x40, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x26, 0x80, 0x02, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x3C, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
constexpr int REGISTER_A = 0x0A;
constexpr int REGISTER_C = 0x0C;

// Register A's top bit is the chip's update-in-progress flag, set for a moment before each
// second: whether a read catches it is timing, so it is compared without that bit.
bool same_byte(int address, int got, int want) {
    const int mask = address == REGISTER_A ? 0x7F : 0xFF;
    return (got & mask) == (want & mask);
}
bool same_digits(int address, const std::string& got, const std::string& want) {
    if (got == want) return true;
    if (address != REGISTER_A || got.size() != 2 || want.size() != 2) return false;
    if (!std::isxdigit(uint8_t(got[0])) || !std::isxdigit(uint8_t(got[1]))) return false;
    return same_byte(address, std::stoi(got, nullptr, 16), std::stoi(want, nullptr, 16));
}

int bcd(uint8_t value) {
    return (value >> 4) * 10 + (value & 15);
}

// The on-screen clock for a tick count, as LUVOS's clock routine makes it.
std::string clock_text(uint32_t ticks) {
    const uint32_t hours = (ticks >> 1) / 32772, rest = (ticks >> 1) % 32772;
    uint32_t minutes = (2 * rest) / 1092, seconds = ((2 * rest) % 1092) / 18;
    if (seconds > 59) seconds = 59;
    if (minutes > 59) minutes = 59, seconds = 59;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(hours), unsigned(minutes), unsigned(seconds));
    return text;
}

bool looks_like_clock(const std::string& t) {
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (t[size_t(i)] < '0' || t[size_t(i)] > '9') return false;
    return true;
}

std::string text_at(const Snapshot& s, int row, int col, int length) {
    std::string t;
    for (int i = 0; i < length && col + i < 80; ++i) t.push_back(char(s.char_at(row, col + i)));
    return t;
}

// The bytes of the hex dump "(original)" at the bottom of the main screen: what ZELTIR read
// from the chip at start.
std::vector<uint8_t> dumped_image(const Snapshot& s) {
    std::vector<uint8_t> image(64);
    for (int a = 0; a < 64; ++a)
        image[size_t(a)] = uint8_t(std::stoi(text_at(s, 20 + a / 16, 18 + 3 * (a % 16), 2), nullptr, 16));
    return image;
}

std::string describe(uint16_t cell) {
    char text[32];
    const uint8_t c = uint8_t(cell);
    std::snprintf(text, sizeof text, "'%s' (%02X) attr %02X", scenario::cp437_to_utf8(c).c_str(), c,
                  cell >> 8);
    return text;
}

// Every cell of one DOSBox wait against the Linux build's screen after the same keys; the
// faults are named, one line each.
std::vector<std::string> compare(const Snapshot& dos, const Report& linux_screen,
                                 const std::vector<uint8_t>& image, const MachineAnswers& machine) {
    std::vector<std::string> faults;
    auto fault = [&](int row, int col, const std::string& what) {
        faults.push_back("row " + std::to_string(row) + " col " + std::to_string(col) + ": " + what);
    };
    if (dos.mode != 3 || dos.cols != 80 || dos.rows != 25 || linux_screen.rows != 25 ||
        linux_screen.cols != 80) {
        faults.push_back("not the 80x25 text screen on both");
        return faults;
    }
    std::vector<bool> done(2000, false);
    // The running clock: where both show one, DOSBox's shows its tick count.
    const std::string expected_clock = clock_text(dos.ticks);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col + 8 <= 80; ++col) {
            std::string linux_text;
            for (int i = 0; i < 8; ++i) linux_text.push_back(char(linux_screen.char_at(row, col + i)));
            const std::string dos_text = text_at(dos, row, col, 8);
            if (!looks_like_clock(dos_text) || !looks_like_clock(linux_text) || dos_text == linux_text)
                continue;
            if (dos_text != expected_clock)
                fault(row, col,
                      "the clock shows " + dos_text + ", the tick count " + std::to_string(dos.ticks) +
                          " makes " + expected_clock);
            for (int i = 0; i < 8; ++i) {
                done[size_t(row * 80 + col + i)] = true;
                if (dos.attr_at(row, col + i) != linux_screen.attr_at(row, col + i))
                    fault(row, col + i,
                          "clock attribute " + describe(dos.cells[size_t(row * 80 + col + i)]) + ", Linux " +
                              describe(linux_screen.cell_at(row, col + i)));
            }
            col += 7;
        }
    }
    // The hex dump "(original)" shows the machine's own bytes: DOSBox's CMOS as stated above,
    // the clock as ZELTIR read it (`image`). Register C's two digits, wherever the dump shows
    // through, are its interrupt flags as they came (low nibble zero) in DOSBox and 00 on the
    // Linux build's chip.
    const bool original = text_at(dos, 19, 29, 24) == "CMOS hex dump (original)";
    for (int a = 0; a < 64; ++a) {
        const int row = 20 + a / 16, col = 18 + 3 * (a % 16);
        const std::string digits = text_at(dos, row, col, 2);
        std::string linux_digits;
        for (int i = 0; i < 2; ++i) linux_digits.push_back(char(linux_screen.char_at(row, col + i)));
        if (a == REGISTER_C && linux_digits == "00" && std::isxdigit(uint8_t(digits[0]))) {
            if (digits[1] != '0') fault(row, col, "register C reads " + digits + ", not interrupt flags");
        } else if (original) {
            const int held = DOSBOX_CMOS[a] >= 0 ? DOSBOX_CMOS[a] : image[size_t(a)];
            if (a != REGISTER_C && !same_digits(a, digits, scenario::hex2(held)))
                fault(row, col,
                      "byte " + scenario::hex2(a) + " dumped as " + digits + ", the machine holds " +
                          scenario::hex2(held));
            if (!same_digits(a, digits, linux_digits) && a != REGISTER_C)
                fault(row, col,
                      "byte " + scenario::hex2(a) + " dumped as " + digits + ", Linux " + linux_digits);
        } else {
            continue;  // compared with the Linux build's cells below
        }
        for (int i = 0; i < 2; ++i) {
            done[size_t(row * 80 + col + i)] = true;
            if (dos.attr_at(row, col + i) != linux_screen.attr_at(row, col + i))
                fault(row, col + i,
                      "attribute " + describe(dos.cells[size_t(row * 80 + col + i)]) + ", Linux " +
                          describe(linux_screen.cell_at(row, col + i)));
        }
    }
    // The disk views' cells that DOSBox's disk answers fill in.
    for (const auto& [index, expected] : dos_test::disk_answer_cells(linux_screen, machine, image, faults)) {
        if (done[size_t(index)]) continue;
        done[size_t(index)] = true;
        const uint16_t d = dos.cells[size_t(index)];
        if (d != expected.cell)
            fault(index / 80, index % 80,
                  "DOSBox " + describe(d) + ", " + expected.why + " makes " + describe(expected.cell));
    }
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            if (done[size_t(row * 80 + col)]) continue;
            const uint16_t d = dos.cells[size_t(row * 80 + col)], l = linux_screen.cell_at(row, col);
            if (d != l) fault(row, col, "DOSBox " + describe(d) + ", Linux " + describe(l));
        }
    // The cursor: hidden on both (start line bit 5, where it stands does not show), or shown at
    // the same place in the same shape.
    const bool dos_visible = (dos.cursor_start & 0x20) == 0;
    if (dos_visible != linux_screen.cursor_visible)
        faults.push_back(std::string("cursor ") + (dos_visible ? "shown" : "hidden") + ", Linux the other");
    else if (dos_visible &&
             (dos.cursor_start != linux_screen.cursor_start || dos.cursor_end != linux_screen.cursor_end))
        faults.push_back("cursor lines differ");
    else if (dos_visible &&
             (dos.cursor_row != linux_screen.cursor_row || dos.cursor_col != linux_screen.cursor_col))
        faults.push_back("cursor at " + std::to_string(dos.cursor_row) + "," +
                         std::to_string(dos.cursor_col) + ", Linux " +
                         std::to_string(linux_screen.cursor_row) + "," +
                         std::to_string(linux_screen.cursor_col));
    return faults;
}

// The Linux build's time for a CMOS image's clock bytes (BCD, 24 hours), shifted by `seconds`.
std::string image_time(const std::vector<uint8_t>& image, int seconds) {
    std::tm t{};
    t.tm_year = bcd(image[0x32]) * 100 + bcd(image[9]) - 1900;
    t.tm_mon = bcd(image[8]) - 1;
    t.tm_mday = bcd(image[7]);
    t.tm_hour = bcd(image[4]);
    t.tm_min = bcd(image[2]);
    t.tm_sec = bcd(image[0]) + seconds;
    t.tm_isdst = 0;
    const time_t at = timegm(&t);
    std::tm n{};
    gmtime_r(&at, &n);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &n);
    return text;
}

// What the program leaves when it ends, by Quit or by a break: the vectors 08h, 1Bh, 23h and
// 24h as they were before it ran, at DOS's exit call with exit code 0; the screen blank in
// light grey on black, the cursor at the top left in its shape from before.
void expect_left_as_found(const DosboxResult& dos, const std::string& how) {
    ASSERT_TRUE(dos.exit.has_value()) << how << ": no exit call through DOS\n" << dos.log;
    ASSERT_NE(dos.machine.vector_41h, 0u) << "the harness's record of the machine";
    const Snapshot& exit = *dos.exit;
    EXPECT_EQ(exit.exit_code, 0) << how;
    EXPECT_EQ(dos.errorlevel, "exit 0") << how;
    const char* names[4] = {"08h", "1Bh", "23h", "24h"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(exit.vectors[i], dos.machine.vectors[i]) << how << ": INT " << names[i] << " at the exit call";
    int differing = 0;
    for (size_t i = 0; i < exit.cells.size(); ++i)
        if (exit.cells[i] != 0x0720) {
            if (differing++ < 5)
                ADD_FAILURE() << how << ": row " << i / 80 << " col " << i % 80 << " left as " << describe(exit.cells[i]);
        }
    EXPECT_EQ(differing, 0) << how << ": cells not blank light grey on black";
    EXPECT_EQ(exit.cursor_row, 0) << how;
    EXPECT_EQ(exit.cursor_col, 0) << how;
    EXPECT_EQ(exit.cursor_start, dos.machine.cursor_start) << how << ": the cursor's shape";
    EXPECT_EQ(exit.cursor_end, dos.machine.cursor_end) << how << ": the cursor's shape";
}

struct Walk {
    const char* name;
    std::vector<std::string> keys;
};

// The keys of the golden scenarios, as walks through the program: each ends with Quit.
const std::vector<Walk> WALKS = {
    // The welcome, the main screen with the clock, every pull-down, the farewell.
    {"menus",
     {"Enter", "Space", "Right", "Right", "Right", "Right", "Right", "Left", "Esc", "Space", "q", "Enter"}},
    // The CMOS data and misc views, the BIOS's disks.
    {"views", {"Enter", "v", "c", "x", "m", "x", "b", "x", "Esc", "Space", "q", "Enter"}},
    // The setup form opened, changed and accepted; the byte editor with a byte typed and let go.
    {"setup",
     {"Enter", "s",     "c",     "Tab",   "Down",  "Tab",   "Down",  "Tab",   "Tab",   "Enter", "s",
      "e",     "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right",
      "Right", "Right", "Right", "Right", "C",     "0",     "Esc",   "Esc",   "Space", "q",     "Enter"}},
    // Every help page, who and why.
    {"info",
     {"Enter", "i", "h", "PgDn", "PgDn", "PgDn", "PgDn", "Esc", "w", "x", "x", "Right", "q", "Enter"}},
    // A data file saved on the mounted drive (DOSBox's checksum is not right: the warning
    // first) and read back.
    {"files",
     {"Enter", "Space", "s", "Enter", "Esc", "Space", "r", "Enter", "Esc", "c", "c", "c", "b", "x", "Esc",
      "Space", "q", "Enter"}},
    // The disk table view paged through, DOS's and the BIOS's disk data.
    {"disks",
     {"Enter", "v", "d", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "End", "PgUp", "Home", "Esc", "o", "x", "b", "x",
      "Esc", "Space", "q", "Enter"}},
    // The clock off and on, the reboot box let go.
    {"clock", {"Enter", "c", "c", "c", "b", "x", "Left", "Left", "Left", "q", "Enter"}},
};

// The Ctrl+Break and Ctrl+C cases: the keys before the break, the last one the break.
struct BreakCase {
    const char* name;
    std::vector<std::string> keys;
};
const std::vector<BreakCase> BREAK_CASES = {
    {"break_main", {"Enter", dos_test::CTRL_BREAK}},
    {"break_menu", {"Enter", "Space", dos_test::CTRL_BREAK}},
    {"break_form", {"Enter", "s", "c", dos_test::CTRL_BREAK}},
    {"ctrl_c_welcome", {dos_test::DOS_CTRL_C}},
};

const std::vector<std::string> CRITICAL_KEYS = {"Enter", dos_test::CRITICAL_ERROR, "Space", "q", "Enter"};

// One DOSBox run: its name (the directory's), the keys and the load address, the limit.
struct DosboxRun {
    std::string name;
    DosboxOptions options;
    int limit_seconds = 90;
};

DosboxRun walk_run(const Walk& walk, int loadfix_kb) {
    DosboxOptions options;
    options.keys = walk.keys;
    options.loadfix_kb = loadfix_kb;
    return {std::string(walk.name) + std::to_string(loadfix_kb), options, 90};
}

DosboxRun break_run(const BreakCase& c) {
    DosboxOptions options;
    options.keys = c.keys;
    return {c.name, options, 30};
}

DosboxRun critical_run() {
    DosboxOptions options;
    options.keys = CRITICAL_KEYS;
    return {"critical", options, 90};
}

// The runs, each started once and shared. Most of a run is ZELTIR waiting in DOSBox's real
// time (the welcome, the delays), so a binary run whole starts the runs of every test it will
// run before the first, a few at a time: on one CPU they then take about as long as the
// longest, not as all of them one after another. A test run alone starts only its own.
class DosboxRuns {
public:
    static DosboxRuns& all() {
        static DosboxRuns runs;
        return runs;
    }

    void start(const DosboxRun& run) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (results_.count(run.name)) return;
        std::packaged_task<DosboxResult()> task([this, run] {
            slots_.acquire();
            struct Release {
                std::counting_semaphore<>& slots;
                ~Release() { slots.release(); }
            } release{slots_};
            return dos_test::run_in_dosbox(run.name, run.options, run.limit_seconds);
        });
        results_.emplace(run.name, task.get_future().share());
        workers_.emplace_back(std::move(task));
    }

    const DosboxResult& result(const DosboxRun& run) {
        start(run);
        std::shared_future<DosboxResult> result;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            result = results_.at(run.name);
        }
        return result.get();
    }

    ~DosboxRuns() {
        for (std::thread& worker : workers_) worker.join();
    }

private:
    static constexpr int AT_ONCE = 4;
    std::mutex mutex_;
    std::counting_semaphore<> slots_{AT_ONCE};
    std::map<std::string, std::shared_future<DosboxResult>> results_;
    std::vector<std::thread> workers_;
};

// The runs a test of this file needs, by its suite and name; none for a test not of DOSBox.
std::vector<DosboxRun> runs_of(const std::string& suite, const std::string& name) {
    if (suite == "Walks/DosboxScreens") {
        const size_t slash = name.find('/');
        const std::string walk = name.substr(slash + 1);
        const int loadfix = name.rfind("LoadedHighTheSame/", 0) == 0 ? 64 : 0;
        for (const Walk& w : WALKS)
            if (walk == w.name) return {walk_run(w, loadfix)};
        return {};
    }
    if (suite == "DosboxLoadedHigher") return {walk_run(WALKS[0], 192)};
    if (suite == "DosboxBreaks") {
        std::vector<DosboxRun> runs;
        for (const BreakCase& c : BREAK_CASES) runs.push_back(break_run(c));
        return runs;
    }
    if (suite == "DosboxCriticalError") return {critical_run()};
    return {};
}

class StartTheRunsOfTheSelectedTests : public ::testing::Environment {
public:
    void SetUp() override {
        if (dos_test::dosbox_binary().empty()) return;
        const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
        std::vector<DosboxRun> runs;
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
            for (int j = 0; j < suite.total_test_count(); ++j) {
                const ::testing::TestInfo& test = *suite.GetTestInfo(j);
                if (!test.should_run()) continue;
                for (DosboxRun& run : runs_of(suite.name(), test.name())) runs.push_back(std::move(run));
            }
        }
        if (runs.size() < 2) return;
        for (const DosboxRun& run : runs) DosboxRuns::all().start(run);
    }
};

const auto* const start_the_runs = ::testing::AddGlobalTestEnvironment(new StartTheRunsOfTheSelectedTests);

class DosboxScreens : public ::testing::TestWithParam<Walk> {};

void check_walk(const Walk& walk, int loadfix_kb) {
    if (dos_test::dosbox_binary().empty())
        GTEST_SKIP() << "DOSBox is not installed (Debian's dosbox): ZELTIR.COM was not run";
    const DosboxResult& dos = DosboxRuns::all().result(walk_run(walk, loadfix_kb));
    ASSERT_EQ(dos.snapshots.size(), walk.keys.size()) << "a wait before each key\n" << dos.log;
    expect_left_as_found(dos, "Quit");

    // What DOSBox's CMOS is, at every wait. Register A's bit 7 is the chip's own: set while an
    // update of the clock runs, which the harness's read may meet.
    for (const Snapshot& s : dos.snapshots)
        for (int a = 0; a < 64; ++a) {
            if (DOSBOX_CMOS[a] >= 0) {
                EXPECT_PRED3(same_byte, a, s.cmos[size_t(a)], DOSBOX_CMOS[a])
                    << "DOSBox's CMOS byte " << scenario::hex2(a);
            }
        }

    // ZELTIR's image, from the first screen with the dump: exactly the chip, but for the clock
    // (read a moment before the harness) and register C.
    ASSERT_GE(dos.snapshots.size(), 2u);
    const Snapshot& main_screen = dos.snapshots[1];
    const std::vector<uint8_t> image = dumped_image(main_screen);
    for (int a = 0; a < 64; ++a) {
        if (DOSBOX_CMOS[a] >= 0) {
            EXPECT_PRED3(same_byte, a, image[size_t(a)], DOSBOX_CMOS[a]) << "dumped byte " << scenario::hex2(a);
        }
    }
    for (int a : {6, 7, 8, 9}) EXPECT_EQ(image[size_t(a)], main_screen.cmos[size_t(a)]) << "date byte " << a;
    const auto seconds_of_day = [](const uint8_t* clock) {
        return bcd(clock[4]) * 3600 + bcd(clock[2]) * 60 + bcd(clock[0]);
    };
    const int read_ahead = seconds_of_day(main_screen.cmos.data()) - seconds_of_day(image.data());
    EXPECT_TRUE(read_ahead >= 0 && read_ahead <= 2)
        << "ZELTIR's clock bytes and the chip's at its first wait";

    // The Linux build on DOSBox's bytes and time, the start moved until it reads the same
    // clock bytes (its start-up takes a little of its virtual time).
    std::vector<uint8_t> battery = image;
    battery[REGISTER_C] = 0x00;
    int shift = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        ScenarioOptions o;
        o.battery = battery;
        o.time = image_time(image, shift);
        Scenario probe(o);
        probe.key(walk.keys[0]);
        probe.advance_ms(100);
        const int shown = std::stoi(cells_text(probe.now(), 20, 18, 2), nullptr, 16);
        const int wanted = image[0];
        if (shown == wanted) break;
        shift += bcd(uint8_t(wanted)) - bcd(uint8_t(shown));
    }
    ScenarioOptions o;
    o.battery = battery;
    o.time = image_time(image, shift);
    Scenario s(o);
    int differing = 0;
    for (size_t step = 0; step < dos.snapshots.size(); ++step) {
        if (step > 0) {
            s.key(walk.keys[step - 1]);
            // DOSBox's harness types the next key only when the program has waited for one for
            // two ticks; the Linux build's harness reports every wait, those for time alone too
            // (a status flash, a tone). A second on goes past them; no wait for a key ends in it.
            if (!s.exited()) s.advance_ms(1000);
        }
        ASSERT_FALSE(s.exited()) << "the Linux build ended before step " << step;
        const std::vector<std::string> faults = compare(dos.snapshots[step], s.now(), image, dos.machine);
        differing += int(faults.size());
        std::ostringstream report;
        for (const std::string& f : faults) report << "\n  " << f;
        EXPECT_TRUE(faults.empty()) << walk.name << ", step " << step
                                    << (step > 0 ? " (after " + walk.keys[step - 1] + ")" : " (at start)")
                                    << report.str();
    }
    s.key(walk.keys.back());
    if (!s.exited()) s.advance_ms(3000);
    EXPECT_TRUE(s.exited());
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_EQ(differing, 0);
}

TEST_P(DosboxScreens, EveryWaitMatchesTheLinuxBuildCellByCell) {
    check_walk(GetParam(), 0);
}

TEST_P(DosboxScreens, LoadedHighTheSame) {
    check_walk(GetParam(), 64);
}

// Further up still: 192 KB below it, about 400 KB left for the program and its buffer.
TEST(DosboxLoadedHigher, TheMenusStillMatch) { check_walk(WALKS[0], 192); }

// Ctrl+Break (the BIOS's INT 1Bh and its key word 0000h) and Ctrl+C (DOS's INT 23h) end the
// program as Quit does, at its next call, wherever it waits: on the welcome, the main screen,
// in a pull-down, in the setup form. DOS raises INT 23h only within a DOS call, which then
// returns; the harness raises it where the program polls for a key (the welcome), not inside
// a BIOS read that waits for one (the main screen's, a pull-down's, the form's), where no DOS
// call runs and only a key ends the read.
TEST(DosboxBreaks, EndTheProgramAsQuitDoes) {
    if (dos_test::dosbox_binary().empty())
        GTEST_SKIP() << "DOSBox is not installed (Debian's dosbox): ZELTIR.COM was not run";
    for (const BreakCase& c : BREAK_CASES) {
        const DosboxResult& dos = DosboxRuns::all().result(break_run(c));
        // A wait before each key, the last one the break; none after it.
        EXPECT_EQ(dos.snapshots.size(), c.keys.size()) << c.name << "\n" << dos.log;
        expect_left_as_found(dos, c.name);
    }
}

// DOS's critical error (drive A: not ready on a read, as DOSBox never raises it: its A: without
// a mounted diskette is no drive at all) answered "fail": the harness calls the program's INT
// 24h vector itself. The program goes on waiting, the screen untouched, and ends by Quit.
TEST(DosboxCriticalError, IsAnsweredFail) {
    if (dos_test::dosbox_binary().empty())
        GTEST_SKIP() << "DOSBox is not installed (Debian's dosbox): ZELTIR.COM was not run";
    const DosboxResult& dos = DosboxRuns::all().result(critical_run());
    ASSERT_EQ(dos.snapshots.size(), CRITICAL_KEYS.size()) << dos.log;
    EXPECT_EQ(dos.snapshots[1].critical_answer, -1);
    EXPECT_EQ(dos.snapshots[2].critical_answer, 3) << "fail";
    // Every cell as before, but for the running clock's.
    const Snapshot &before = dos.snapshots[1], &after = dos.snapshots[2];
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            const size_t i = size_t(row * 80 + col);
            if (after.cells[i] == before.cells[i]) continue;
            bool in_clock = false;
            for (int start = std::max(0, col - 7); start <= col; ++start)
                in_clock = in_clock || (looks_like_clock(text_at(before, row, start, 8)) &&
                                        looks_like_clock(text_at(after, row, start, 8)));
            EXPECT_TRUE(in_clock) << "row " << row << " col " << col << " changed by the critical error: "
                                  << describe(before.cells[i]) << " to " << describe(after.cells[i]);
        }
    expect_left_as_found(dos, "Quit after a critical error");
}

INSTANTIATE_TEST_SUITE_P(Walks, DosboxScreens, ::testing::ValuesIn(WALKS),
                         [](const ::testing::TestParamInfo<Walk>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
