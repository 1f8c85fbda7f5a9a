#pragma once
// A seeded random-key walk over the whole program on the scenario harness (virtual time, no
// terminal). A walk is a list of steps, keys and lapses of time; the same seed gives the same
// walk, and a recorded list of steps replays without the seed. After every step the checks
// below run; the first that fails ends the walk, and `shrink` cuts the steps down to a short
// list that still shows it.
//
//   fuzz::Walker w(seed);                 // a machine set-up drawn from the seed
//   fuzz::Outcome o = w.walk(5000);       // 5000 keys, checks after each step
//   if (o.failed) {
//       std::vector<fuzz::Step> few = fuzz::shrink(w.config(), o);
//       std::cout << fuzz::describe(few);
//   }
//
// Checks: every step gets its answer (the harness's time limit catches a hang, a missing
// report a crash), and a probe finds the menus again (and no file beside the drive
// directories); the program ends only with exit code 0; the screen is an 80x25 text screen
// in the mode of the display, with no NUL character (unless CON, the screen, was named in a
// file dialog) and the cursor on it; the PC's clock never goes back and moves at least by the
// time given; the battery file, whenever it changes, keeps its size (64, 128, 256 or 512
// bytes), holds a valid checksum and the chip's bytes.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/harness.h"

namespace fuzz {

// A probe is Esc and three seconds, again and again (at most twelve times), until the File
// pull-down is back on top: the program must still find its way back to its menus. After CON
// was named in a file dialog it types 32 times Enter first, for a read from the keyboard.
struct Step {
    enum class Kind { key, advance, probe } kind = Kind::key;
    uint16_t word = 0;  // Kind::key: a BIOS key word
    int ms = 0;         // Kind::advance
    bool operator==(const Step&) const = default;
};

// splitmix64: small, fast, and the same sequence on every platform and library (the standard
// distributions are not), so a seed names one walk everywhere.
struct Rng {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(int(N))];
    }
};

// The machine a walk runs on, drawn from the walk's seed.
struct Config {
    uint64_t seed = 0;
    std::string display = "vga";
    std::vector<std::string> program_args;
    std::optional<std::vector<uint8_t>> battery;  // none: the PC's default CMOS
    std::string drives = "C";
    // Files put into C: before the start: name and contents; `read_only` ones are 0444.
    std::map<std::string, std::vector<uint8_t>> c_files;
    std::vector<std::string> read_only;
    bool avoid_ending = false;  // steer clear of Quit and the Reboot confirmation
    bool printer = true;        // false: no printer attached
    std::string fpu = "387";
    std::string time = "1994-03-17T12:00:00";
    std::string binary;  // the program to run; empty = the build's own zeltir

    scenario::ScenarioOptions options() const;
    std::string summary() const;
};

Config config_for_seed(uint64_t seed);

struct Outcome {
    bool failed = false;
    std::string check;        // which check failed: "answer", "exit", "screen", "time", "battery"
    std::string detail;       // what it saw
    std::vector<Step> steps;  // every step sent, the failing one last
    std::string screen;       // the last screen, as the golden files show it
};

struct Stats {
    uint64_t keys = 0, advances = 0, probes = 0, starts = 0, quits = 0, reboots = 0;
    uint64_t battery_writes = 0;              // changes of the battery file checked
    std::map<std::string, uint64_t> screens;  // steps after which each screen was on show
};

// Runs steps on the program and checks after each. One Session is one machine, carried over
// program restarts: after Quit the next step starts the program again on the same battery.
class Session {
public:
    explicit Session(const Config& config);
    ~Session();

    // Sends one step and checks the answer; returns the failure, if any.
    std::optional<std::pair<std::string, std::string>> step(const Step& s);
    const scenario::Report* screen() const;  // the latest report, none before the first step
    Stats& stats() { return stats_; }

private:
    std::optional<std::pair<std::string, std::string>> start();
    std::optional<std::pair<std::string, std::string>> send(const Step& s);
    std::optional<std::pair<std::string, std::string>> probe();
    std::optional<std::pair<std::string, std::string>> outside_the_drives() const;
    std::optional<std::pair<std::string, std::string>> check(const Step& s, int64_t time_before,
                                                             int resets_before);

    Config config_;
    std::unique_ptr<scenario::Scenario> scenario_;
    std::vector<uint8_t> battery_;  // as last seen, carried into the next start
    size_t battery_size_ = 0;
    int64_t last_time_ = 0;
    bool console_used_ = false;  // CON was named in a file dialog since the program started
    bool console_fed_ = false;   // and a probe has typed lines for it since
    Stats stats_;
};

// Runs `steps` from a fresh machine; the outcome ends at the first failing step.
Outcome replay(const Config& config, const std::vector<Step>& steps, Stats* stats = nullptr);

// Generates and runs a walk of about `keys` keys.
class Walker {
public:
    explicit Walker(uint64_t seed, std::string binary = {});
    explicit Walker(Config config);
    Outcome walk(uint64_t keys);
    const Config& config() const { return config_; }
    const Stats& stats() const { return stats_; }

private:
    static constexpr uint64_t PROBE_EVERY = 500;  // keys
    void plan_more(const scenario::Report* now);
    bool steer_clear(Step& next, const scenario::Report& now, const std::vector<Step>& sent);

    Config config_;
    Stats stats_;
    Rng rng_;
    std::vector<Step> plan_;  // steps decided ahead (a macro), sent one by one
    int settling_ = 0;        // lapses spent so far waiting to send an Enter
};

// The shortest list of steps found (prefix cut, then delta debugging) that fails the same check.
// `trials` bounds the replays spent.
std::vector<Step> shrink(const Config& config, const Outcome& failure, int trials = 400);

// Steps as readable names ("Esc", "Right", "c", "+700ms"), and the replay format, one per line.
std::string describe(const std::vector<Step>& steps);
std::string to_text(const Config& config, const std::vector<Step>& steps);
bool from_text(const std::string& text, Config& config, std::vector<Step>& steps);

}  // namespace fuzz
