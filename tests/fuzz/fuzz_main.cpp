// zeltir_fuzz: a campaign of seeded random-key walks over the program, or the replay of one
// recorded failure.
//
//   zeltir_fuzz --seed 7 --keys 100000     walks of --walk keys each (default 5000), their
//                                          seeds drawn from 7, until 100000 keys have run
//                                          (or --seconds have passed)
//   zeltir_fuzz --walk-seed 123 --keys 5000   one walk
//   zeltir_fuzz --replay fuzz-123.txt      runs a recorded list of steps and says how it ends
//
// Each walk prints its seed and machine; a failure prints the check, the shortest key sequence
// found that shows it, and the file it was written to (--out DIR, default the working
// directory) for --replay. The exit status is 1 when any walk failed.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/key_fuzzer.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t walk_seed(uint64_t campaign_seed, uint64_t index) {
    uint64_t z = campaign_seed * 0x9E3779B97F4A7C15ull + index + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) & 0xFFFFFFFFFFFFull;  // short enough to type
}

// The program's own complaints (ASan reports among them) on every replay of a shrink would
// drown the result: standard error is parked on /dev/null meanwhile.
struct QuietStderr {
    int saved = dup(2);
    QuietStderr() {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2), close(null);
    }
    ~QuietStderr() {
        if (saved >= 0) dup2(saved, 2), close(saved);
    }
};

int usage() {
    std::cerr
        << "usage: zeltir_fuzz [--seed S] [--keys N] [--seconds T] [--walk K] [--out DIR] [--shrink-trials T]\n"
           "       zeltir_fuzz --walk-seed X [--keys N] [--out DIR]\n"
           "       zeltir_fuzz --replay FILE\n"
           "       --binary PATH: the zeltir to run (for one built with the sanitizers)\n";
    return 2;
}

void add(fuzz::Stats& total, const fuzz::Stats& s) {
    total.keys += s.keys, total.advances += s.advances, total.probes += s.probes, total.starts += s.starts;
    total.quits += s.quits, total.reboots += s.reboots, total.battery_writes += s.battery_writes;
    for (const auto& [screen, n] : s.screens) total.screens[screen] += n;
}

int replay_file(const std::string& path, const std::string& binary) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    fuzz::Config config;
    std::vector<fuzz::Step> steps;
    if (!in || !fuzz::from_text(text.str(), config, steps)) {
        std::cerr << "zeltir_fuzz: " << path << " is no list of steps\n";
        return 2;
    }
    config.binary = binary;
    std::cout << "replay of " << steps.size() << " steps, seed " << config.seed << " (" << config.summary()
              << ")\n";
    fuzz::Outcome o = fuzz::replay(config, steps);
    std::cout << "the last screen:\n" << o.screen;
    if (!o.failed) {
        std::cout << "no failure\n";
        return 0;
    }
    std::cout << "FAIL at step " << o.steps.size() << ": " << o.check << ": " << o.detail << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1, keys = 5000, walk = 5000;
    int shrink_trials = 400;
    bool one_walk = false;
    std::string replay;
    double seconds_limit = 0;  // 0: no limit
    std::string out_dir = ".", binary;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--replay" && (v = value())) replay = v;
        else if (a == "--seed" && (v = value())) seed = std::strtoull(v, nullptr, 10);
        else if (a == "--walk-seed" && (v = value())) seed = std::strtoull(v, nullptr, 10), one_walk = true;
        else if (a == "--keys" && (v = value())) keys = std::strtoull(v, nullptr, 10);
        else if (a == "--walk" && (v = value())) walk = std::max<uint64_t>(1, std::strtoull(v, nullptr, 10));
        else if (a == "--out" && (v = value())) out_dir = v;
        else if (a == "--binary" && (v = value())) binary = std::filesystem::absolute(v).string();
        else if (a == "--seconds" && (v = value())) seconds_limit = std::strtod(v, nullptr);
        else if (a == "--shrink-trials" && (v = value())) shrink_trials = std::atoi(v);
        else return usage();
    }
    if (!replay.empty()) return replay_file(replay, binary);

    std::cout << (one_walk ? "walk seed " : "campaign seed ") << seed << ", " << keys << " keys\n"
              << std::flush;
    auto began = Clock::now();
    fuzz::Stats total;
    int failures = 0;
    std::set<std::string> seen;  // failures shrunk so far, by check and detail
    for (uint64_t index = 0; total.keys < keys; ++index) {
        uint64_t s = one_walk ? seed : walk_seed(seed, index);
        uint64_t n = one_walk ? keys : std::min(walk, keys - total.keys);
        fuzz::Walker walker(s, binary);
        fuzz::Outcome o = walker.walk(n);
        add(total, walker.stats());
        std::cout << "walk " << index << " seed " << s << ": " << walker.stats().keys << " keys, "
                  << walker.stats().quits << " quits, " << walker.stats().reboots << " reboots, "
                  << (o.failed ? "FAIL" : "ok") << " (" << walker.config().summary() << ")\n"
                  << std::flush;
        if (o.failed) {
            ++failures;
            std::cout << "  " << o.check << ": " << o.detail << "\n  after " << o.steps.size() << " steps";
            std::filesystem::path file =
                std::filesystem::path(out_dir) / ("fuzz-" + std::to_string(s) + ".txt");
            if (!seen.insert(o.check + ": " + o.detail).second) {
                // The same failure again: its record is kept, the shrinking was done once.
                std::ofstream(file) << fuzz::to_text(walker.config(), o.steps);
                std::cout << ", as before; replay: zeltir_fuzz --replay " << file.string() << "\n"
                          << std::flush;
            } else {
                std::cout << "; shrinking...\n" << std::flush;
                std::vector<fuzz::Step> few;
                {
                    QuietStderr quiet;
                    few = fuzz::shrink(walker.config(), o, shrink_trials);
                }
                std::ofstream(file) << fuzz::to_text(walker.config(), few);
                std::cout << "  shortest found, " << few.size() << " steps: " << fuzz::describe(few)
                          << "\n  replay: zeltir_fuzz --replay " << file.string() << "\n"
                          << std::flush;
            }
        }
        if (one_walk) break;
        if (seconds_limit > 0 &&
            std::chrono::duration<double>(Clock::now() - began).count() >= seconds_limit) {
            std::cout << "time is up\n";
            break;
        }
        if (walker.stats().keys == 0) {
            std::cout << "the program does not start; campaign stopped\n";
            break;
        }
    }

    double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::printf(
        "%llu keys, %llu lapses of time and %llu probes in %.1f s: %.0f keys/s; %llu starts, "
        "%llu quits, %llu reboots, %llu battery writes checked; %d failing walks\n",
        (unsigned long long)total.keys, (unsigned long long)total.advances, (unsigned long long)total.probes,
        seconds, seconds > 0 ? double(total.keys) / seconds : 0.0, (unsigned long long)total.starts,
        (unsigned long long)total.quits, (unsigned long long)total.reboots,
        (unsigned long long)total.battery_writes, failures);
    std::printf("screens seen (steps):");
    for (const auto& [screen, n] : total.screens)
        std::printf(" %s %llu;", screen.c_str(), (unsigned long long)n);
    std::printf("\n");
    return failures ? 1 : 0;
}
