#include "fuzz/key_fuzzer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "support/cmos_checksum.h"

namespace fuzz {

namespace {

using Failure = std::optional<std::pair<std::string, std::string>>;
using scenario::Report;

// ---- Keys -----------------------------------------------------------------------------

// Key names of the harness, in groups the walk draws from with the weights below.
constexpr std::string_view MOVES[] = {"Up",   "Down", "Left", "Right", "Up",
                                      "Down", "Home", "End",  "PgUp",  "PgDn"};
constexpr std::string_view FIELD_KEYS[] = {"Tab", "ShiftTab", "Backspace", "Del", "Ins", "Space"};
constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view HEX = "0123456789abcdefABCDEF";
constexpr std::string_view NAME_CHARS = "ACDMOS.:\\ ?*";  // bits of DOS file names
constexpr std::string_view PUNCTUATION = "!@#$%^&*()-_=+[]{};:'\",.<>/?\\|`~";

// clang-format off
constexpr const char* FILE_NAMES[] = {
    "CMOS.DAT", " a:cmos.dat ", "A:NEW.DAT", "B:CMOS.DAT", "D:CMOS.DAT", "Z:CMOS.DAT",
    "1:CMOS.DAT", ":", "A:", "C:", "NUL", "PRN", "CON", "AUX", "LPT1", "COM1", "CMOS.DAT:",
    "..\\CMOS.DAT", "..\\..\\CMOS.DAT", "\\CMOS.DAT", "C:\\NODIR\\X.DAT", "*.*", "?", "TOOLONGNAME.DATX",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "CMOS.DAT.", "CMOS .DAT", "", ".", "..", "A:\\", "~/.ssh",
};
// clang-format on

std::string f_key_name(Rng& rng) {
    static constexpr std::string_view PREFIXES[] = {"F", "F", "F", "Shift+F", "Ctrl+F", "Alt+F"};
    return std::string(rng.pick(PREFIXES)) + std::to_string(1 + rng.below(10));
}

uint16_t word(std::string_view name) {
    return scenario::key_word_for(name);
}

uint16_t char_word(std::string_view set, Rng& rng) {
    char c = set[size_t(rng.below(int(set.size())))];
    return word(std::string_view(&c, 1));
}

uint16_t random_key(Rng& rng) {
    int r = rng.below(100);
    if (r < 16) return word(rng.pick(MOVES));
    if (r < 24) return word(rng.pick(FIELD_KEYS));
    if (r < 36) return char_word(LETTERS, rng);
    if (r < 48) return char_word(HEX, rng);
    if (r < 52) return char_word(NAME_CHARS, rng);
    if (r < 55) return char_word(PUNCTUATION, rng);
    if (r < 61) return word(f_key_name(rng));
    if (r < 69) return word("Esc");
    if (r < 78) return word("Enter");
    if (r < 83) {
        char c = char('A' + rng.below(26));
        return word((rng.chance(50) ? "Alt+" : "Ctrl+") + std::string(1, c));
    }
    if (r < 86) return word("Alt+" + std::to_string(rng.below(10)));
    if (r < 90) return uint16_t(rng.below(0x60) << 8 | (0x80 + rng.below(0x80)));  // code page 437 letters
    return uint16_t(rng.next());  // any word at all, scan code and character
}

int random_lapse(Rng& rng) {
    static constexpr int LAPSES[] = {1, 55, 110, 300, 700, 700, 1000, 3000};
    return rng.chance(85) ? rng.pick(LAPSES) : 1 + rng.below(6000);
}

// ---- Screens --------------------------------------------------------------------------

// The screen's rows as their code page bytes, for plain ASCII searches.
struct ScreenText {
    std::vector<std::string> rows;
    explicit ScreenText(const Report& r) {
        for (int row = 0; row < r.rows; ++row) {
            std::string text(size_t(r.cols), ' ');
            for (int col = 0; col < r.cols; ++col) text[size_t(col)] = char(r.char_at(row, col));
            rows.push_back(std::move(text));
        }
    }
    // Row and column of `text`, or row -1.
    std::pair<int, int> find(std::string_view text) const {
        for (size_t i = 0; i < rows.size(); ++i) {
            size_t at = rows[i].find(text);
            if (at != std::string::npos) return {int(i), int(at)};
        }
        return {-1, -1};
    }
    bool has(std::string_view text) const { return find(text).first >= 0; }
};

// Texts that only one screen shows, to tell which screens a walk has reached.
struct Landmark {
    const char* screen;
    const char* text;
};
// clang-format off
constexpr Landmark LANDMARKS[] = {
    {"welcome", "Use arrow keys to navigate through menus."},
    {"File menu", "Save CMOS data to file"},
    {"View menu", "Disk table view"},
    {"Setup menu", "Edit CMOS"},
    {"CMOS I/O menu", "Restore original CMOS"},
    {"Info menu", "Who and why ?"},
    {"file name dialog", "Enter CMOS data file name:"},
    {"error box", " ERROR "},
    {"CMOS data view", "Base memory            - "},
    {"CMOS misc view", "Batteries "},
    {"setup form", "Arrows select a field"},
    {"byte editor", "Use arrows, Home and End keys"},
    {"disk table view", "Use PgUp, PgDn, Home and End"},
    {"DOS disk view", "Sectors/track : "},
    {"DOS disk view", "drive C: parameters."},
    {"BIOS disk view", "Sectors/track   : "},
    {"BIOS disk view", "Disk controller is reports error."},
    {"help pager", "Use PgUp, PgDn or ESC to exit"},
    {"who and why", "Marketing Dept."},
    {"reboot box", "Checking for strong will"},
    {"quit box", "May the batteries be with you"},
    {"letter printed", "Printing done."},
    {"letter not printed", "Printer not ready !"},
    {"Done", "Done"},
    {"Aborted", "Aborted"},
};
// clang-format on

// Is `item` of the pull-down on screen the highlighted one? Both texts start at the list's left
// frame. The highlight recolours the whole item; the hotkey letter has a colour of its own, so
// the second letter decides.
bool highlighted(const Report& r, const ScreenText& text, std::string_view item,
                 std::string_view other_item) {
    auto [row, col] = text.find(item);
    auto [orow, ocol] = text.find(other_item);
    if (row < 0 || orow < 0) return false;
    return r.attr_at(row, col + 3) != r.attr_at(orow, ocol + 3);
}

// The File pull-down, whole and with one item highlighted: nothing covers it.
bool file_menu_on_top(const Report& r) {
    ScreenText text(r);
    static constexpr std::string_view ITEMS[] = {
        "\xBA Read CMOS file         \xBA", "\xBA Save CMOS data to file \xBA",
        "\xBA Write file to CMOS     \xBA", "\xBA Quit                   \xBA"};
    if (text.rows[1].compare(0, 1, "\xC9") != 0 || text.rows[6].compare(0, 1, "\xC8") != 0) return false;
    std::set<uint8_t> colours;
    for (int i = 0; i < 4; ++i) {
        if (text.rows[size_t(2 + i)].compare(0, ITEMS[i].size(), ITEMS[i]) != 0) return false;
        colours.insert(r.attr_at(2 + i, 3));
    }
    return colours.size() == 2;
}

// ---- Battery --------------------------------------------------------------------------

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A CMOS image with a valid checksum: a plausible AT's, or random configuration bytes.
std::vector<uint8_t> random_cmos(Rng& rng, size_t size, bool plausible) {
    std::vector<uint8_t> b(size);
    for (auto& byte : b) byte = uint8_t(rng.next());
    static constexpr uint8_t CLOCK[] = {0x30, 0x00, 0x15, 0x00, 0x12, 0x00, 0x04, 0x17, 0x03, 0x94};
    std::copy(std::begin(CLOCK), std::end(CLOCK), b.begin());
    b[0x0A] = 0x26;
    static constexpr uint8_t FORMATS[] = {0x02, 0x02, 0x06, 0x00, 0x04};  // 24h/12h, BCD/binary
    b[0x0B] = rng.pick(FORMATS);
    b[0x0C] = 0x00;
    b[0x0D] = 0x80;
    if (plausible) {
        static constexpr uint8_t AT[] = {0x42, 0x00, 0xF0, 0x00, 0x4D, 0x80, 0x02, 0x00, 0x0C, 0x11, 0x00};
        std::copy(std::begin(AT), std::end(AT), b.begin() + 0x10);
        std::fill(b.begin() + 0x1B, b.begin() + 0x2E, 0);
        b[0x32] = 0x19;
    }
    store_cmos_checksum(b);
    return b;
}

std::string hex4(uint16_t w) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", w);
    return buf;
}

}  // namespace

// ---- Config ---------------------------------------------------------------------------

Config config_for_seed(uint64_t seed) {
    Rng rng{seed};
    Config c;
    c.seed = seed;
    static constexpr const char* DISPLAYS[] = {"vga", "vga",  "vga", "vga",     "ega",
                                               "cga", "mcga", "mda", "hercules"};
    c.display = rng.pick(DISPLAYS);
    if (rng.chance(10)) c.program_args = {rng.chance(50) ? "/?" : "help"};
    int battery = rng.below(10);
    if (battery >= 5) {
        static constexpr size_t SIZES[] = {64, 64, 128, 256};
        c.battery = random_cmos(rng, rng.pick(SIZES), battery < 8);
    }
    if (rng.chance(40)) c.drives = "AC";
    int file = rng.below(8);
    if (file < 2) {
        c.c_files["CMOS.DAT"] = random_cmos(rng, 64, true);
    } else if (file < 3) {
        std::vector<uint8_t> bad = random_cmos(rng, 64, false);
        bad[0x2F] ^= 0x5A;
        c.c_files["CMOS.DAT"] = bad;
    } else if (file < 4) {
        c.c_files["CMOS.DAT"] = std::vector<uint8_t>(size_t(rng.below(64)), 0x41);
    } else if (file < 5) {
        c.c_files["CMOS.DAT"] = random_cmos(rng, 100, true);
        c.read_only.push_back("CMOS.DAT");
    }
    c.avoid_ending = rng.chance(60);
    c.printer = rng.chance(80);
    static constexpr const char* FPUS[] = {"387", "387", "287", "8087", "none"};
    c.fpu = rng.pick(FPUS);
    if (rng.chance(25)) c.drives += "D";
    // Midnight, the turn of the century, a leap day: the clock and the date roll over.
    static constexpr const char* TIMES[] = {"1994-03-17T12:00:00", "1994-03-17T12:00:00",
                                            "1994-03-17T23:59:50", "1999-12-31T23:59:45",
                                            "2000-02-28T23:59:50", "2026-12-22T08:00:00"};
    c.time = rng.pick(TIMES);
    return c;
}

scenario::ScenarioOptions Config::options() const {
    scenario::ScenarioOptions o;
    o.machine_args = {"--display", display};
    if (!printer) o.machine_args.push_back("--no-printer");  // the last printer option counts
    o.machine_args.insert(o.machine_args.end(), {"--fpu", fpu});
    o.time = time;
    o.program_args = program_args;
    o.battery = battery;
    o.drives = drives;
    o.binary = binary;
    return o;
}

std::string Config::summary() const {
    std::ostringstream out;
    out << "display " << display << ", battery "
        << (battery ? std::to_string(battery->size()) + " bytes" : std::string("default")) << ", drives "
        << drives;
    for (const auto& [name, bytes] : c_files) {
        out << ", " << name << " " << bytes.size() << " bytes";
        if (std::find(read_only.begin(), read_only.end(), name) != read_only.end()) out << " read-only";
    }
    if (!printer) out << ", no printer";
    if (fpu != "387") out << ", coprocessor " << fpu;
    out << ", " << time;
    if (!program_args.empty()) out << ", argument " << program_args[0];
    out << (avoid_ending ? ", no Quit or Reboot" : ", Quit and Reboot allowed");
    return out.str();
}

// ---- Session --------------------------------------------------------------------------

Session::Session(const Config& config) : config_(config) {
    if (config_.battery) battery_ = *config_.battery;
}

Session::~Session() = default;

const scenario::Report* Session::screen() const {
    return scenario_ ? &scenario_->now() : nullptr;
}

Failure Session::start() {
    scenario::ScenarioOptions o = config_.options();
    if (!battery_.empty()) o.battery = battery_;
    scenario_.reset();
    try {
        scenario_ = std::make_unique<scenario::Scenario>(o);
    } catch (const std::exception& e) {
        return std::make_pair(std::string("answer"), std::string("at start: ") + e.what());
    }
    ++stats_.starts;
    for (const auto& [name, bytes] : config_.c_files) {
        std::filesystem::path path = scenario_->drive_dir('C') / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (std::find(config_.read_only.begin(), config_.read_only.end(), name) != config_.read_only.end())
            chmod(path.c_str(), 0444);
    }
    battery_ = read_bytes(scenario_->battery_path());
    battery_size_ = battery_.size();
    console_used_ = false;
    last_time_ = scenario_->now().time_ns;  // a new PC, whose clock starts at the set time
    return std::nullopt;
}

Failure Session::step(const Step& s) {
    if (!scenario_ || scenario_->exited())
        if (Failure f = start()) return f;
    return s.kind == Step::Kind::probe ? probe() : send(s);
}

Failure Session::probe() {
    ++stats_.probes;
    // A read from CON takes lines until it has its 64 bytes, and only typing ends it: 32 times
    // Enter (CR LF each) first, once for each time CON was named, or until the File pull-down
    // is back (where an Enter could quit).
    if (console_used_ && !console_fed_) {
        console_fed_ = true;
        for (int i = 0; i < 32 && !scenario_->exited() && !file_menu_on_top(scenario_->now()); ++i) {
            bool reboot_box = ScreenText(scenario_->now()).has("Checking for strong will");
            if (Failure f =
                    send(Step{Step::Kind::key, scenario::key_word_for(reboot_box ? "Esc" : "Enter"), 0}))
                return f;
        }
    }
    for (int round = 0; round < 12; ++round) {
        for (const Step& s :
             {Step{Step::Kind::key, scenario::key_word_for("Esc"), 0}, Step{Step::Kind::advance, 0, 3000}}) {
            if (scenario_->exited())
                if (Failure f = start()) return f;
            if (Failure f = send(s)) return f;
        }
        if (!scenario_->exited() && file_menu_on_top(scenario_->now())) return outside_the_drives();
    }
    // The bar line tells one stuck state from another ("Done" or "Aborted" that stays).
    std::string bar = scenario_->now().row_text(0);
    bar.erase(bar.find_last_not_of(' ') + 1);
    return std::make_pair(
        std::string("answer"),
        "twelve times Esc and 3 s do not bring back the File pull-down; the bar line reads \"" + bar + "\"");
}

// Files the program makes stay in their drive's directory: beside the drives there is only
// what the harness put there and the PC's own battery files (its lock, its temporary copy).
Failure Session::outside_the_drives() const {
    std::filesystem::path dir = scenario_->battery_path().parent_path();
    std::string battery = scenario_->battery_path().filename().string();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        bool drive = name.size() == 1 && config_.drives.find(name[0]) != std::string::npos;
        if (!drive && name != "printer.txt" && name.find(battery) == std::string::npos)
            return std::make_pair(std::string("files"), "a file beside the drive directories: " + name);
    }
    return std::nullopt;
}

// The name in the file dialog on screen, upper case, without blanks, drive and directories,
// or nothing.
std::string dialog_file_name(const Report& r) {
    ScreenText text(r);
    auto [row, col] = text.find("Enter CMOS data file name:");
    if (row < 0 || row + 1 >= r.rows) return {};
    std::string name;
    for (int c = col; c < col + 26 && c < r.cols; ++c) {
        char ch = text.rows[size_t(row + 1)][size_t(c)];
        if (ch == ' ') continue;
        name += (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
    }
    size_t cut = name.find_last_of(":\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

Failure Session::send(const Step& s) {
    // DOS shows what is written to CON on the screen as it comes (NULs included) and reads it
    // from the keyboard: after that the screen is not the program's own until it restarts.
    if (s.kind == Step::Kind::key && (uint8_t(s.word) == 13 || uint8_t(s.word) == 27)) {
        std::string name = dialog_file_name(scenario_->now());
        if (name.substr(0, name.find('.')) == "CON") console_used_ = true, console_fed_ = false;
    }
    int64_t time_before = scenario_->now().time_ns;
    int resets_before = scenario_->resets();
    try {
        if (s.kind == Step::Kind::key) {
            ++stats_.keys;
            scenario_->key_word(s.word);
        } else {
            ++stats_.advances;
            scenario_->advance_ms(s.ms);
        }
    } catch (const std::exception& e) {
        return std::make_pair(std::string("answer"), std::string(e.what()));
    }
    return check(s, time_before, resets_before);
}

Failure Session::check(const Step& s, int64_t time_before, int resets_before) {
    const Report& r = scenario_->now();
    auto fail = [](const char* check, std::string detail) {
        return std::make_pair(std::string(check), std::move(detail));
    };
    bool reset = scenario_->resets() != resets_before;
    if (reset) ++stats_.reboots, console_used_ = false;

    if (scenario_->exited()) {
        if (scenario_->exit_code() != 0)
            return fail("exit", "the program ended with exit code " + std::to_string(scenario_->exit_code()));
        ++stats_.quits;
    }

    bool mono = config_.display == "mda" || config_.display == "hercules";
    if (!scenario_->exited()) {
        if (!r.text_mode || r.rows != 25 || r.cols != 80 || r.cells.size() != 2000)
            return fail("screen", "the screen is " + std::to_string(r.cols) + "x" + std::to_string(r.rows) +
                                      (r.text_mode ? " text" : " graphics") + " with " +
                                      std::to_string(r.cells.size()) + " cells");
        if (r.mode != (mono ? 7 : 3) || r.monochrome != mono)
            return fail("screen", "video mode " + std::to_string(r.mode) + " on " + config_.display);
        for (int i = 0; i < 2000 && !console_used_; ++i)
            if ((r.cells[size_t(i)] & 0xFF) == 0)
                return fail("screen", "a NUL character at row " + std::to_string(i / 80) + ", column " +
                                          std::to_string(i % 80));
        if (r.cursor_visible &&
            (r.cursor_row < 0 || r.cursor_row >= 25 || r.cursor_col < 0 || r.cursor_col >= 80))
            return fail("screen", "the cursor is shown off the screen at " + std::to_string(r.cursor_row) +
                                      ", " + std::to_string(r.cursor_col));
        ScreenText text(r);
        const char* counted = nullptr;
        for (const Landmark& l : LANDMARKS)
            if (l.screen != counted && text.has(l.text)) ++stats_.screens[l.screen], counted = l.screen;
    }

    if (r.time_ns < last_time_)
        return fail("time", "the PC's clock went back from " + std::to_string(last_time_) + " to " +
                                std::to_string(r.time_ns) + " ns");
    // Busy loops (tones, short delays) cost PC time of their own, so a lapse may end later.
    if (s.kind == Step::Kind::advance && !reset && !scenario_->exited() &&
        r.time_ns < time_before + int64_t(s.ms) * 1'000'000)
        return fail("time", "advancing " + std::to_string(s.ms) + " ms moved the clock by only " +
                                std::to_string(r.time_ns - time_before) + " ns");
    last_time_ = r.time_ns;

    std::vector<uint8_t> battery = read_bytes(scenario_->battery_path());
    if (battery != battery_) {
        ++stats_.battery_writes;
        size_t n = battery.size();
        if (n != battery_size_ || (n != 64 && n != 128 && n != 256 && n != 512))
            return fail("battery", "the battery file has " + std::to_string(n) + " bytes, it had " +
                                       std::to_string(battery_size_));
        if (!cmos_checksum_holds(battery))
            return fail("battery", "the battery file's checksum is wrong: " +
                                       hex4(uint16_t(battery[0x2E] << 8 | battery[0x2F])));
        // The clock registers follow the PC's time; the RAM must be the chip's.
        if (r.cmos.size() == n && !std::equal(battery.begin() + 0x0E, battery.end(), r.cmos.begin() + 0x0E))
            return fail("battery", "the battery file differs from the chip's RAM");
        battery_ = std::move(battery);
    }
    return std::nullopt;
}

// ---- Walks ----------------------------------------------------------------------------

Outcome replay(const Config& config, const std::vector<Step>& steps, Stats* stats) {
    Session session(config);
    Outcome o;
    for (const Step& s : steps) {
        o.steps.push_back(s);
        if (Failure f = session.step(s)) {
            o.failed = true;
            o.check = f->first;
            o.detail = f->second;
            break;
        }
    }
    if (stats) *stats = session.stats();
    if (session.screen()) o.screen = session.screen()->golden_text();
    return o;
}

Walker::Walker(uint64_t seed, std::string binary) : Walker(config_for_seed(seed)) {
    config_.binary = std::move(binary);
}

Walker::Walker(Config config) : config_(std::move(config)), rng_{config_.seed ^ 0x5EEDull} {}

namespace {

Step key_step(uint16_t w) {
    return Step{Step::Kind::key, w, 0};
}
Step key_step(std::string_view name) {
    return key_step(word(name));
}
Step lapse_step(int ms) {
    return Step{Step::Kind::advance, 0, ms};
}

// The pull-downs in bar order and the hotkeys of their items.
constexpr std::string_view ITEMS[] = {"rswq", "dcmob", "ce", "ruebc", "hw"};

// Esc back to the File pull-down, whatever is open (the bar starts again on it), and across
// to pull-down `menu`.
void to_menu(std::vector<Step>& plan, int menu) {
    for (int i = 0; i < 3; ++i) plan.push_back(key_step("Esc")), plan.push_back(lapse_step(700));
    for (int i = 0; i < menu; ++i) plan.push_back(key_step("Right"));
}

}  // namespace

void Walker::plan_more(const Report* now) {
    int r = rng_.below(100);
    bool dialog = now && ScreenText(*now).has("Enter CMOS data file name:");
    bool reboot_box = now && ScreenText(*now).has("Checking for strong will");
    bool asks_for_f1 = now && ScreenText(*now).has("please turn printer ON and press 'F1'...");
    if (r < 8) {
        // Straight to a screen: a pull-down and one of its items.
        int menu = rng_.below(5);
        char item = ITEMS[menu][size_t(rng_.below(int(ITEMS[menu].size())))];
        if (item == 'q' && (config_.avoid_ending || rng_.chance(80))) item = 'r';
        to_menu(plan_, menu);
        plan_.push_back(key_step(std::string_view(&item, 1)));
    } else if (r < 10) {
        // A burst while the program waits out the "Done" of Read CMOS: more keys than the
        // keyboard buffer holds.
        to_menu(plan_, 3);
        plan_.push_back(key_step("e"));
        for (int i = 16 + rng_.below(32); i > 0; --i) plan_.push_back(key_step(random_key(rng_)));
    } else if (r < 18 && dialog) {
        // A name of its own in the file dialog: other drives, devices, paths, the limit.
        plan_.push_back(key_step("End"));
        for (int i = 0; i < 28; ++i) plan_.push_back(key_step("Backspace"));
        std::string_view name = rng_.pick(FILE_NAMES);
        // A read from CON hands the keyboard to DOS, and the screen to its echo: the guards
        // against Quit and Reboot no longer see where a key lands.
        if (config_.avoid_ending && name == "CON") name = "NUL";
        for (char c : name) plan_.push_back(key_step(std::string_view(&c, 1)));
        plan_.push_back(key_step("Enter"));
    } else if (asks_for_f1 && rng_.chance(30)) {
        plan_.push_back(key_step("F1"));  // the letter to the printer
    } else if (reboot_box && !config_.avoid_ending && rng_.chance(25)) {
        plan_.push_back(key_step("Enter"));  // a reboot now and then
    } else if (r < 22) {
        plan_.push_back(lapse_step(random_lapse(rng_)));
    } else {
        plan_.push_back(key_step(random_key(rng_)));
    }
}

// Keys typed while the program waits out "Done" are read later, and one command's "Done" can
// follow another's, so the screen shows where an Enter lands only once time has passed with
// no flash on the bar line. Enter waits for that (a lapse goes first), and is not sent where
// it would quit or reboot; 'q' is never sent. Returns false for a key to drop.
bool Walker::steer_clear(Step& next, const Report& now, const std::vector<Step>& sent) {
    uint8_t ch = uint8_t(next.word);
    if (ch == 'q') return false;
    if (ch != 13) return true;
    ScreenText text(now);
    bool flashing =
        text.rows[0].find("Done") != std::string::npos || text.rows[0].find("Aborted") != std::string::npos;
    bool settled =
        !flashing && !sent.empty() && sent.back().kind == Step::Kind::advance && sent.back().ms >= 700;
    if (!settled) {
        if (++settling_ > 20) {
            settling_ = 0;
            return false;
        }
        plan_.insert(plan_.begin(), next);
        next = lapse_step(700);
        return true;
    }
    settling_ = 0;
    return !(text.has("Checking for strong will") ||
             highlighted(now, text, "\xBA Quit ", "\xBA Read CMOS file") ||
             highlighted(now, text, "\xBA Reboot ", "\xBA Update CMOS"));
}

Outcome Walker::walk(uint64_t keys) {
    Session session(config_);
    Outcome o;
    plan_.clear();
    uint64_t next_probe = PROBE_EVERY;
    for (;;) {
        bool done = session.stats().keys >= keys;
        Step next;
        if (done || session.stats().keys >= next_probe) {
            // Every so often, and last of all, the way back to the menus.
            next_probe = session.stats().keys + PROBE_EVERY;
            plan_.clear();
            next = Step{Step::Kind::probe, 0, 0};
        } else {
            if (plan_.empty()) plan_more(session.screen());
            next = plan_.front();
            plan_.erase(plan_.begin());
            if (config_.avoid_ending && next.kind == Step::Kind::key && session.screen() &&
                !steer_clear(next, *session.screen(), o.steps))
                continue;
        }
        o.steps.push_back(next);
        if (Failure f = session.step(next)) {
            o.failed = true;
            o.check = f->first;
            o.detail = f->second;
            break;
        }
        if (done) break;
    }
    stats_ = session.stats();
    if (session.screen()) o.screen = session.screen()->golden_text();
    return o;
}

// ---- Shrinking ------------------------------------------------------------------------

std::vector<Step> shrink(const Config& config, const Outcome& failure, int trials) {
    auto fails = [&](const std::vector<Step>& steps) {
        if (trials <= 0) return false;
        --trials;
        Outcome o = replay(config, steps);
        return o.failed && o.check == failure.check;
    };
    std::vector<Step> best = failure.steps;
    if (!fails(best)) return best;

    // Most faults need only the last few steps: try short tails first, on a fresh program.
    for (size_t tail = 8; tail < best.size(); tail *= 4) {
        std::vector<Step> t(best.end() - std::ptrdiff_t(tail), best.end());
        if (fails(t)) {
            best = t;
            break;
        }
    }

    // Delta debugging: drop ever smaller chunks while the failure stays.
    size_t chunks = 2;
    while (best.size() >= 2 && trials > 0) {
        size_t size = (best.size() + chunks - 1) / chunks;
        bool dropped = false;
        for (size_t start = 0; start < best.size(); start += size) {
            std::vector<Step> rest(best.begin(), best.begin() + std::ptrdiff_t(start));
            rest.insert(rest.end(), best.begin() + std::ptrdiff_t(std::min(start + size, best.size())),
                        best.end());
            if (fails(rest)) {
                best = rest;
                chunks = std::max<size_t>(chunks - 1, 2);
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            if (size == 1) break;
            chunks = std::min(chunks * 2, best.size());
        }
    }
    // Keys that only undo each other (Left then Right) go in pairs.
    for (size_t i = 0; i + 1 < best.size() && trials > 0;) {
        std::vector<Step> rest = best;
        rest.erase(rest.begin() + std::ptrdiff_t(i), rest.begin() + std::ptrdiff_t(i + 2));
        if (fails(rest)) best = rest;
        else ++i;
    }
    // A replay stops at the failure, so anything after it is dead weight.
    Outcome o = replay(config, best);
    if (o.failed && o.check == failure.check) best = o.steps;
    return best;
}

// ---- Text -----------------------------------------------------------------------------

namespace {

std::string key_name(uint16_t w) {
    static const std::map<uint16_t, std::string> names = [] {
        std::map<uint16_t, std::string> m;
        auto add = [&](const std::string& n) { m.emplace(scenario::key_word_for(n), n); };
        for (auto n : MOVES) add(std::string(n));
        for (auto n : FIELD_KEYS) add(std::string(n));
        add("Enter"), add("Esc");
        for (int i = 1; i <= 10; ++i)
            for (auto p : {"F", "Shift+F", "Ctrl+F", "Alt+F"}) add(p + std::to_string(i));
        for (char c = 'A'; c <= 'Z'; ++c) add(std::string("Alt+") + c), add(std::string("Ctrl+") + c);
        for (char c = '0'; c <= '9'; ++c) add(std::string("Alt+") + c);
        for (int c = 0x21; c < 0x7F; ++c) {
            try {
                add(std::string(1, char(c)));
            } catch (const std::invalid_argument&) {}
        }
        return m;
    }();
    auto it = names.find(w);
    return it != names.end() ? it->second : "key:" + hex4(w);
}

}  // namespace

std::string describe(const std::vector<Step>& steps) {
    std::string out;
    for (const Step& s : steps) {
        if (!out.empty()) out += ' ';
        out += s.kind == Step::Kind::key       ? key_name(s.word)
               : s.kind == Step::Kind::advance ? "+" + std::to_string(s.ms) + "ms"
                                               : "(probe: Esc until the File menu)";
    }
    return out;
}

std::string to_text(const Config& config, const std::vector<Step>& steps) {
    std::string out = "# " + config.summary() + "\nseed " + std::to_string(config.seed) + "\n";
    for (const Step& s : steps)
        out += s.kind == Step::Kind::key       ? "key " + hex4(s.word) + "  # " + key_name(s.word) + "\n"
               : s.kind == Step::Kind::advance ? "advance " + std::to_string(s.ms) + "\n"
                                               : "probe\n";
    return out;
}

bool from_text(const std::string& text, Config& config, std::vector<Step>& steps) {
    std::istringstream in(text);
    std::string line;
    bool have_seed = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        if (word == "seed") {
            uint64_t seed = 0;
            if (!(words >> seed)) return false;
            config = config_for_seed(seed);
            have_seed = true;
        } else if (word == "key") {
            std::string hex;
            if (!(words >> hex)) return false;
            steps.push_back(Step{Step::Kind::key, uint16_t(std::stoul(hex, nullptr, 16)), 0});
        } else if (word == "advance") {
            int ms = 0;
            if (!(words >> ms)) return false;
            steps.push_back(Step{Step::Kind::advance, 0, ms});
        } else if (word == "probe") {
            steps.push_back(Step{Step::Kind::probe, 0, 0});
        } else {
            return false;
        }
    }
    return have_seed;
}

}  // namespace fuzz
