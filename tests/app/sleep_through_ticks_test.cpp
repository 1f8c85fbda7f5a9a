// The PC that sleeps through the ticks nobody sees against one that wakes for every tick: the
// whole program, the same scripted keys at odd moments, and what the display, the speaker and
// the chip show sampled at the same PC times must be the same; so must what a terminal would
// show, which is painted only when the PC sleeps, at the same PC times. Each run has a process
// of its own (the program's state starts as at load), and writes what it saw to a file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_entry.h"
#include "pc/machine.h"
#include "pc/time_source.h"
#include "support/key_words.h"
#include "support/scripted_frontend.h"
#include "support/test_pc.h"

namespace {

constexpr int64_t MS = 1'000'000;

struct ScriptedKey {
    int64_t at_ms;  // after power-on
    uint16_t key_word;
};

struct SessionOver {};

// Types each key at its moment, takes a sample every 100 ms (never on a tick: the samples lie
// 7.3 ms off the tens of milliseconds), and obeys the PC's deadline like any front-end. Like a
// terminal's front-end it paints when the PC sleeps: each change of what it would paint is
// logged with its PC time, and so is each sleep.
class SamplingFrontend : public pc::Frontend {
public:
    SamplingFrontend(int64_t start_ns, std::vector<ScriptedKey> keys, int64_t end_ms, std::ostream& log)
        : start_ns_(start_ns), keys_(std::move(keys)), end_ns_(start_ns + end_ms * MS), log_(log)
    {
    }

    std::vector<int64_t> sleeps_ms;  // when each sleep began, after power-on

    void sleep(pc::Machine& machine, int64_t deadline_ns) override
    {
        pc::TimeSource& time = machine.time();
        sleeps_ms.push_back((time.now_ns() - start_ns_) / MS);
        paint(machine);
        for (;;) {
            const int64_t now = time.now_ns();
            // The deadline comes first: what falls on it is taken at the next sleep, after
            // the PC has run the tick that is due then.
            if (now >= deadline_ns) return;
            if (next_sample_ns_ <= now) {
                sample(machine);
                continue;
            }
            if (next_key_ < keys_.size() && key_time(next_key_) <= now) {
                log_ << (now - start_ns_) << " key " << keys_[next_key_].key_word << "\n";
                machine.type_key(keys_[next_key_++].key_word);
                return;
            }
            if (now >= end_ns_) throw SessionOver{};
            int64_t until = std::min(deadline_ns, next_sample_ns_);
            if (next_key_ < keys_.size()) until = std::min(until, key_time(next_key_));
            time.advance_to(until);
        }
    }

private:
    int64_t key_time(size_t k) const { return start_ns_ + keys_[k].at_ms * MS; }

    static uint64_t hash_of(const pc::VideoView& view)
    {
        uint64_t hash = 14695981039346656037ull;
        for (uint16_t cell : view.cells) hash = (hash ^ cell) * 1099511628211ull;
        return hash;
    }

    void paint(pc::Machine& machine)
    {
        const pc::VideoView& view = machine.video_view();
        std::ostringstream shown;
        shown << std::hex << hash_of(view) << std::dec << " cursor " << view.cursor_row << ","
              << view.cursor_col << "," << view.cursor_visible;
        if (shown.str() == painted_) return;
        painted_ = shown.str();
        log_ << (machine.time().now_ns() - start_ns_) << " painted " << painted_ << "\n";
    }

    void sample(pc::Machine& machine)
    {
        const pc::VideoView& view = machine.video_view();
        log_ << (next_sample_ns_ - start_ns_) << " screen " << std::hex << hash_of(view) << std::dec
             << " cursor " << view.cursor_row << "," << view.cursor_col << "," << view.cursor_visible
             << " tones";
        for (const pc::Tone& tone : machine.take_tones())
            log_ << " " << tone.frequency_hz << "/" << tone.duration_ms;
        log_ << " cmos" << std::hex;
        for (uint8_t byte : machine.cmos_bytes()) log_ << " " << int(byte);
        log_ << std::dec << "\n";
        next_sample_ns_ += 100 * MS;
    }

    int64_t start_ns_;
    std::vector<ScriptedKey> keys_;
    size_t next_key_ = 0;
    int64_t end_ns_;
    int64_t next_sample_ns_ = start_ns_ + 7'300'000;
    std::ostream& log_;
    std::string painted_;
};

struct Session {
    std::string log;
    std::vector<int64_t> sleeps_ms;
};

// Runs ZELTIR in a child process on a PC that sleeps through ticks or not: what it saw, and
// when the PC slept (the log's last line).
Session run_session(bool sleep_through_ticks, const std::vector<ScriptedKey>& keys, int64_t end_ms)
{
    char path[] = "/tmp/zeltir-sleep-log-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return Session{"no log file", {}};
    close(fd);
    const pid_t child = fork();
    if (child == 0) {
        int code = 1;
        {
            std::ofstream log(path);
            test_support::TestPc pc("sleep");
            pc.config.time.start_local_seconds = test_support::at_time(1994, 3, 17, 23, 59, 20);
            pc::Machine& machine = pc.boot();
            SamplingFrontend frontend(machine.time().now_ns(), keys, end_ms, log);
            machine.set_frontend(&frontend);
            machine.set_sleep_through_ticks(sleep_through_ticks);
            pc.attach();
            char name[] = "ZELTIR.EXE";
            char* argv[] = {name, nullptr};
            try {
                zeltir_main(1, argv);
            } catch (const SessionOver&) {
                code = 0;
            } catch (const pc::ProgramExit& e) {
                log << "exit " << e.code << "\n";
            }
            machine.set_frontend(nullptr);
            log << "sleeps";
            for (int64_t at : frontend.sleeps_ms) log << " " << at;
            log << "\n";
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    Session session{text.str(), {}};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) session.log = "the session failed\n" + session.log;
    const size_t last = session.log.rfind("sleeps");
    if (last != std::string::npos) {
        std::istringstream sleeps(session.log.substr(last + 6));
        for (int64_t at = 0; sleeps >> at;) session.sleeps_ms.push_back(at);
        session.log.erase(last);
    }
    return session;
}

// Welcome cut short, a pull-down opened and walked, closed, and long idle spells in between
// that cross a minute, midnight and the clock's held last second of a minute; then the clock
// switched off and on again, and the CMOS data view opened and closed, each of which starts a
// clock at its own phase of the second.
TEST(SleepThroughTicks, TheProgramCannotTellTheSleepingPcFromOneThatWakesEveryTick)
{
    const uint16_t c = test_support::key_word_for('c'), v = test_support::key_word_for('v');
    const std::vector<ScriptedKey> keys = {
        {1'333, K_ENTER},   {4'321, K_DOWN},  {7'777, K_RIGHT}, {7'801, K_RIGHT},  {19'013, K_LEFT},
        {33'337, K_ESC},    {71'111, K_DOWN}, {71'500, K_ESC},  {98'765, K_RIGHT}, {101'111, c},
        {103'333, c},       {106'789, c},     {113'456, K_ESC}, {115'555, v},      {115'888, c},
        {121'212, K_ENTER}, {124'567, K_ESC},
    };
    constexpr int64_t END_MS = 131'000;
    const Session woken = run_session(false, keys, END_MS);
    const Session sleeping = run_session(true, keys, END_MS);
    ASSERT_GT(woken.log.size(), 1000u) << woken.log;
    // One wake a second of the on-screen clock against 18.2 while the menus wait for a key,
    // from the second second after a key on (over the longer spells, where a second more or
    // less at their ends weighs little).
    EXPECT_LT(sleeping.sleeps_ms.size() * 5, woken.sleeps_ms.size())
        << sleeping.sleeps_ms.size() << " sleeps against " << woken.sleeps_ms.size();
    for (size_t k = 0; k < keys.size(); ++k) {
        const int64_t from = keys[k].at_ms + 1'000, to = k + 1 < keys.size() ? keys[k + 1].at_ms : END_MS;
        if (to - from < 10'000) continue;
        const auto wakes = std::count_if(sleeping.sleeps_ms.begin(), sleeping.sleeps_ms.end(),
                                         [&](int64_t at) { return at >= from && at < to; });
        EXPECT_LE(double(wakes), 1.2 * double(to - from) / 1000.0)
            << wakes << " wakes from " << from << " ms to " << to << " ms";
    }
    std::istringstream a(woken.log), b(sleeping.log);
    std::string line_a, line_b;
    int line = 0;
    while (std::getline(a, line_a)) {
        ++line;
        ASSERT_TRUE(std::getline(b, line_b)) << "the sleeping PC's log ends at line " << line;
        // A "painted" line of the woken PC's where the sleeping one has none: the sleeping PC
        // showed that change late, at its next painted line.
        ASSERT_EQ(line_a, line_b) << "line " << line << " (the PC woken for every tick first)";
    }
    EXPECT_FALSE(std::getline(b, line_b)) << "the sleeping PC's log goes on: " << line_b;
}

}  // namespace
