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
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_entry.h"
#include "pc/devices/timer.h"
#include "pc/machine.h"
#include "pc/memory.h"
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

// Runs `body` in a child process, where the program's state starts as at load: the log it
// wrote, with a first line that says so when it did not return true.
std::string in_child_process(const std::function<bool(std::ostream&)>& body)
{
    char path[] = "/tmp/zeltir-sleep-log-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "no log file";
    close(fd);
    const pid_t child = fork();
    if (child == 0) {
        bool ok = false;
        {
            std::ofstream log(path);
            ok = body(log);
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the session failed\n" + text.str();
    return text.str();
}

// ZELTIR from its entry on `pc`, booted and with its front-end set; true when the front-end
// ended the session.
bool run_zeltir(test_support::TestPc& pc, std::ostream& log)
{
    pc.attach();
    char name[] = "ZELTIR.EXE";
    char* argv[] = {name, nullptr};
    bool over = false;
    try {
        zeltir_main(1, argv);
    } catch (const SessionOver&) {
        over = true;
    } catch (const pc::ProgramExit& e) {
        log << "exit " << e.code << "\n";
    }
    return over;
}

struct Session {
    std::string log;
    std::vector<int64_t> sleeps_ms;
};

// ZELTIR on a PC that sleeps through ticks or not: what it saw, and when the PC slept (the
// log's last line).
Session run_session(bool sleep_through_ticks, const std::vector<ScriptedKey>& keys, int64_t end_ms)
{
    Session session{in_child_process([&](std::ostream& log) {
                        test_support::TestPc pc("sleep");
                        pc.config.time.start_local_seconds = test_support::at_time(1994, 3, 17, 23, 59, 20);
                        pc::Machine& machine = pc.boot();
                        SamplingFrontend frontend(machine.time().now_ns(), keys, end_ms, log);
                        machine.set_frontend(&frontend);
                        machine.set_sleep_through_ticks(sleep_through_ticks);
                        const bool over = run_zeltir(pc, log);
                        machine.set_frontend(nullptr);
                        log << "sleeps";
                        for (int64_t at : frontend.sleeps_ms) log << " " << at;
                        log << "\n";
                        return over;
                    }),
                    {}};
    const size_t last = session.log.rfind("sleeps");
    if (last != std::string::npos) {
        std::istringstream sleeps(session.log.substr(last + 6));
        for (int64_t at = 0; sleeps >> at;) session.sleeps_ms.push_back(at);
        session.log.erase(last);
    }
    return session;
}

struct Script {
    const char* what;
    std::vector<ScriptedKey> keys;
    int64_t end_ms;
    struct Wakes {
        int64_t from_ms, to_ms;
        long most;
    };
    std::vector<Wakes> wakes;  // at most so many wakes of the sleeping PC from one time to another
};

// Welcome cut short, a pull-down opened and walked, closed, and long idle spells in between
// that cross a minute, midnight and the clock's held last second of a minute; then the clock
// switched off and on again, and the CMOS data view opened and closed, each of which starts a
// clock at its own phase of the second. And the welcome left to end by itself, then two Update
// CMOS with the "Done" each flashes: waits that read the ticks and DOS's time between their
// checks for a key, where the PC wakes for the few ticks after what the program did and then
// for the tick the wait ends at.
TEST(SleepThroughTicks, TheProgramCannotTellTheSleepingPcFromOneThatWakesEveryTick)
{
    const uint16_t c = test_support::key_word_for('c'), v = test_support::key_word_for('v'),
                   u = test_support::key_word_for('u');
    const Script scripts[] = {
        {"keys at odd moments",
         {
             {1'333, K_ENTER},   {4'321, K_DOWN},  {7'777, K_RIGHT}, {7'801, K_RIGHT},  {19'013, K_LEFT},
             {33'337, K_ESC},    {71'111, K_DOWN}, {71'500, K_ESC},  {98'765, K_RIGHT}, {101'111, c},
             {103'333, c},       {106'789, c},     {113'456, K_ESC}, {115'555, v},      {115'888, c},
             {121'212, K_ENTER}, {124'567, K_ESC},
         },
         131'000,
         {}},
        {"the welcome's end and two Done",
         {{5'555, c}, {6'001, u}, {21'111, c}, {21'567, u}},
         36'000,
         // The first paints, against 53 ticks to the welcome's end; in a Done's pause of
         // 0.66 s, 12 ticks, the few ticks after the key.
         {{0, 2'900, 4}, {6'001, 6'600, 6}, {21'567, 22'150, 6}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        const std::vector<ScriptedKey>& keys = script.keys;
        const int64_t END_MS = script.end_ms;
        const Session woken = run_session(false, keys, END_MS);
        const Session sleeping = run_session(true, keys, END_MS);
        ASSERT_GT(woken.log.size(), 1000u) << woken.log;
        // One wake a second of the on-screen clock against 18.2 while the menus wait for a
        // key, from the second second after a key on (over the longer spells, where a second
        // more or less at their ends weighs little).
        EXPECT_LT(sleeping.sleeps_ms.size() * 5, woken.sleeps_ms.size())
            << sleeping.sleeps_ms.size() << " sleeps against " << woken.sleeps_ms.size();
        const auto wakes_between = [&](int64_t from, int64_t to) {
            return std::count_if(sleeping.sleeps_ms.begin(), sleeping.sleeps_ms.end(),
                                 [&](int64_t at) { return at >= from && at < to; });
        };
        for (size_t k = 0; k < keys.size(); ++k) {
            const int64_t from = keys[k].at_ms + 1'000, to = k + 1 < keys.size() ? keys[k + 1].at_ms : END_MS;
            if (to - from < 10'000) continue;
            EXPECT_LE(double(wakes_between(from, to)), 1.2 * double(to - from) / 1000.0)
                << wakes_between(from, to) << " wakes from " << from << " ms to " << to << " ms";
        }
        for (const Script::Wakes& w : script.wakes) {
            EXPECT_LE(wakes_between(w.from_ms, w.to_ms), w.most)
                << "wakes from " << w.from_ms << " ms to " << w.to_ms << " ms";
        }
        std::istringstream a(woken.log), b(sleeping.log);
        std::string line_a, line_b;
        int line = 0;
        while (std::getline(a, line_a)) {
            ++line;
            ASSERT_TRUE(std::getline(b, line_b)) << "the sleeping PC's log ends at line " << line;
            // A "painted" line of the woken PC's where the sleeping one has none: the sleeping
            // PC showed that change late, at its next painted line.
            ASSERT_EQ(line_a, line_b) << "line " << line << " (the PC woken for every tick first)";
        }
        EXPECT_FALSE(std::getline(b, line_b)) << "the sleeping PC's log goes on: " << line_b;
    }
}

// A stopped PC (SIGSTOP, a suspended laptop, a host too busy to run it) wakes late: its clock
// has moved on by the time it runs again. Types each key at its moment and, at each stop's
// moment, lets the PC's clock run on while nothing of the PC runs. At each check it logs the
// screen's clock, the stamp of the last Update CMOS in the hex dump and the time of day the
// BIOS tick count says, against the DOS time of day each should show.
class StoppingFrontend : public pc::Frontend {
public:
    struct Event {
        int64_t at_ms;  // after power-on
        enum Kind { key, update, stop, check } kind;
        int64_t value;  // a key's word, a stop's length in ms
    };

    StoppingFrontend(int64_t start_ns, std::vector<Event> events, std::ostream& log)
        : start_ns_(start_ns), events_(std::move(events)), log_(log)
    {
    }

    void sleep(pc::Machine& machine, int64_t deadline_ns) override
    {
        pc::TimeSource& time = machine.time();
        for (;;) {
            const int64_t now = time.now_ns();
            if (now >= deadline_ns) return;
            if (next_ == events_.size()) throw SessionOver{};
            const Event& e = events_[next_];
            const int64_t at = start_ns_ + e.at_ms * MS;
            if (at > now) {
                time.advance_to(std::min(at, deadline_ns));
                continue;
            }
            ++next_;
            switch (e.kind) {
                case Event::stop: time.advance_to(now + e.value * MS); continue;
                case Event::check: log_check(machine); continue;
                case Event::update:
                    // The stamp Update CMOS makes now: the DOS time of day of the ticks so far.
                    machine.type_key(uint16_t(e.value));
                    stamp_ = dos_seconds(machine);
                    return;
                case Event::key: machine.type_key(uint16_t(e.value)); return;
            }
        }
    }

private:
    static uint32_t tick_count(pc::Machine& machine)
    {
        return machine.memory().read16(0x46C) | uint32_t(machine.memory().read16(0x46E)) << 16;
    }

    // The DOS time of day, in seconds, of the BIOS tick count (1,193,182 / 65,536 to the second).
    static int64_t dos_seconds(pc::Machine& machine)
    {
        return int64_t(tick_count(machine)) * 65'536 / pc::PIT_HZ;
    }

    static int64_t seconds_of(int hour, int minute, int second) { return (hour * 60 + minute) * 60 + second; }

    void log_check(pc::Machine& machine)
    {
        const pc::VideoView& view = machine.video_view();
        const std::string clock = test_support::view_text(view, 1, 70, 8);
        const std::string dump = test_support::view_text(view, 20, 14, 18);  // "00: ss 00 mm 00 hh"
        const store::LocalTime now = machine.time().now();
        const uint32_t ticks = tick_count(machine);
        const auto bcd = [&](size_t at) { return std::stoi(dump.substr(at, 2)); };
        log_ << "check " << (machine.time().now_ns() - start_ns_) / MS << " ms: clock "
             << seconds_of(std::stoi(clock.substr(0, 2)), std::stoi(clock.substr(3, 2)),
                           std::stoi(clock.substr(6, 2)))
             << " dos " << dos_seconds(machine) << " stamp " << seconds_of(bcd(16), bcd(10), bcd(4)) << " of "
             << stamp_ << " ticks " << ticks << " of " << pc::tick_count_of_day(machine.time().now_ns())
             << " pc " << seconds_of(now.hour, now.minute, now.second) << "\n";
    }

    int64_t start_ns_;
    std::vector<Event> events_;
    size_t next_ = 0;
    std::ostream& log_;
    int64_t stamp_ = -1;
};

// Stops on the welcome screen (a wait on the tick count), on the main screen, with a pull-down
// open and during the "Done" that an Update CMOS flashes (a wait on the DOS clock): after
// each, the tick count is the PC's time of day again, the screen's clock shows it, and an
// Update CMOS stamps it.
// The screen's clock counts 18 ticks to the second and 65,544 to the hour, so in the first
// minute of an hour it parts from the DOS time by less than a second.
TEST(SleepThroughTicks, AfterAStopTheTicksTheDosTimeAndTheScreensClockAgree)
{
    using E = StoppingFrontend::Event;
    const uint16_t c = test_support::key_word_for('c'), u = test_support::key_word_for('u');
    const std::vector<E> events = {
        {500, E::stop, 5'200},  {7'000, E::stop, 4'400}, {11'500, E::check, 0},     {12'000, E::key, c},
        {12'500, E::update, u}, {14'000, E::check, 0},   {15'000, E::stop, 10'300}, {25'400, E::check, 0},
        {26'000, E::update, u}, {27'500, E::check, 0},   {29'000, E::update, u},    {29'200, E::stop, 9'100},
        {38'400, E::check, 0},  {39'000, E::update, u},  {40'500, E::check, 0},
    };
    for (bool sleep_through_ticks : {true, false}) {
        SCOPED_TRACE(sleep_through_ticks ? "sleeping through ticks" : "woken for every tick");
        const std::string log = in_child_process([&](std::ostream& log) {
            test_support::TestPc pc("stop");
            pc.config.time.start_local_seconds = test_support::at_time(1994, 3, 17, 12, 0, 4);
            pc::Machine& machine = pc.boot();
            StoppingFrontend frontend(machine.time().now_ns(), events, log);
            machine.set_frontend(&frontend);
            machine.set_sleep_through_ticks(sleep_through_ticks);
            const bool over = run_zeltir(pc, log);
            machine.set_frontend(nullptr);
            return over;
        });
        std::istringstream lines(log);
        int checks = 0;
        for (std::string line; std::getline(lines, line);) {
            SCOPED_TRACE(line);
            int64_t at = 0, clock = 0, dos = 0, stamp = 0, stamped = 0, ticks = 0, pc_ticks = 0,
                    pc_seconds = 0;
            ASSERT_EQ(std::sscanf(line.c_str(),
                                  "check %ld ms: clock %ld dos %ld stamp %ld of %ld ticks %ld of %ld pc %ld",
                                  &at, &clock, &dos, &stamp, &stamped, &ticks, &pc_ticks, &pc_seconds),
                      8);
            ++checks;
            // The ticks fall on whole periods since 1970, the count of the day from midnight:
            // they part by a tick for a moment in each period.
            EXPECT_LE(std::abs(ticks - pc_ticks), 1) << "the tick count is not the PC's time of day";
            EXPECT_LE(std::abs(dos - pc_seconds), 1);
            EXPECT_LE(std::abs(clock - dos), 1) << "the screen's clock is not the DOS time";
            if (stamped >= 0) {
                EXPECT_EQ(stamp, stamped) << "the stamp is not the DOS time of its Update CMOS";
            }
        }
        EXPECT_EQ(checks,
                  std::count_if(events.begin(), events.end(), [](const E& e) { return e.kind == E::check; }))
            << log;
    }
}

}  // namespace
