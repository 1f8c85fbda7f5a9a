#pragma once
// The tests' PC. Every test that needs a machine builds it here: its battery file, C: and
// printer file lie in a fresh temporary directory of its own, removed with it; its clock is
// virtual and starts at midday on Thursday 17 March 1994 (so that no wait on the DOS clock
// runs into midnight); the scripted front-end types its keys. A test changes `config` before
// boot(); the fixtures of the test folders add what their subject needs to look at.
//
//   test_support::TestPc pc("window");
//   pc.config.display = pc::DisplayKind::mda;
//   pc::Machine& m = pc.boot();   // powered on, the scripted front-end set
//   pc.attach();                  // the library talks to it until the TestPc goes
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/time_source.h"
#include "support/scripted_frontend.h"

namespace test_support {

// Local seconds of a calendar moment, as the PC's clock counts them (no time zone).
inline int64_t at_time(int year, int month, int day, int hour, int minute, int second)
{
    return store::compose_time(year, month, day, hour, minute, second);
}

inline const int64_t TEST_START = at_time(1994, 3, 17, 12, 0, 0);

// A virtual clock of its own, for a device tested without a machine.
inline pc::TimeSource virtual_time(int64_t start_local_seconds)
{
    return pc::TimeSource(pc::TimeConfig{pc::TimeConfig::Kind::virtual_, start_local_seconds});
}

class TestPc {
public:
    // `kind` names the directory (zeltir-KIND-...), so that a left-over one says whose it is.
    explicit TestPc(const std::string& kind);
    ~TestPc();
    TestPc(const TestPc&) = delete;
    TestPc& operator=(const TestPc&) = delete;

    pc::MachineConfig config;
    ScriptedFrontend frontend;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path c_dir() const { return dir_ / "c"; }

    // Builds the PC from `config` and powers it on, the scripted front-end set. An earlier one
    // goes first (detached), so that its battery file is written and free again.
    pc::Machine& boot();
    // The same PC, not yet powered on and with no front-end, for the tests of the machine and
    // of the terminal front-end themselves.
    pc::Machine& build();
    // Makes the PC the one the library talks to, until the TestPc goes or boots again.
    void attach();

    // The PC goes, detached: its battery file is written and free for the test to change.
    void shut_down();
    // The battery file's bytes, for a boot to come.
    void write_battery(const std::vector<uint8_t>& bytes);

private:
    std::filesystem::path dir_;
    std::unique_ptr<pc::Machine> machine_;
    bool attached_ = false;
};

// ---- what the tests look at --------------------------------------------------------------

// A cell of a text page in video memory (80 columns at B800h unless told).
uint16_t page_cell(pc::Machine& machine, int row, int col, int cols = 80, uint16_t segment = 0xB800);
// The characters of `length` cells from (row, col) of that page, as code page 437 bytes.
std::string page_text(pc::Machine& machine, int row, int col, int length, int cols = 80,
                      uint16_t segment = 0xB800);
// The characters of `count` cells of a row of what the display shows.
std::string view_text(const pc::VideoView& view, int row, int first = 0, int count = 80);

// The tones sounded since the last look, as (frequency, duration) pairs.
std::vector<std::pair<uint32_t, uint32_t>> take_tones(pc::Machine& machine);
// The PC's report of a tone the library asks for at `hz`: the timer counts the divisor the
// speaker code derives from its own constant, a little below the frequency asked for.
inline double reported_hz(int hz)
{
    return 1193182.0 / (1331000 / hz);
}

}  // namespace test_support
