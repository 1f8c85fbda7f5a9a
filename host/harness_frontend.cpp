#include "host/harness_frontend.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "pc/devices/keyboard_controller.h"
#include "pc/devices/timer.h"
#include "pc/time_source.h"

namespace host {

namespace {

void append_hex(std::string& out, const uint8_t* bytes, size_t size) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    for (size_t i = 0; i < size; ++i) {
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 15];
    }
}

constexpr int64_t NS_PER_MS = 1'000'000;

}  // namespace

void HarnessFrontend::write_all(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw HarnessClosed{};
        done += size_t(n);
    }
}

std::string HarnessFrontend::read_command() {
    for (;;) {
        size_t nl = input_.find('\n');
        if (nl != std::string::npos) {
            std::string line = input_.substr(0, nl);
            input_.erase(0, nl + 1);
            return line;
        }
        char chunk[4096];
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw HarnessClosed{};
        input_.append(chunk, size_t(n));
    }
}

void HarnessFrontend::report(pc::Machine& machine, const std::string& header) {
    // The test reads the battery file between reports; a file that cannot be written is the
    // launcher's to report when the run ends.
    machine.try_flush_battery();
    pc::VideoView view = machine.video_view();
    std::string out = header + "\n";
    char line[160];
    std::snprintf(line, sizeof line, "video %u %d %d %d %d\n", view.mode, view.rows, view.cols,
                  view.monochrome ? 1 : 0, view.text_mode ? 1 : 0);
    out += line;
    std::snprintf(line, sizeof line, "cursor %d %d %u %u %d\n", view.cursor_row, view.cursor_col,
                  view.cursor_start, view.cursor_end, view.cursor_visible ? 1 : 0);
    out += line;
    if (view.cells.size() >= size_t(view.rows) * size_t(view.cols)) {
        static constexpr char DIGITS[] = "0123456789ABCDEF";
        for (int r = 0; r < view.rows; ++r) {
            out += "row ";
            for (int c = 0; c < view.cols; ++c) {
                uint16_t cell = view.cells[size_t(r * view.cols + c)];
                for (int shift = 12; shift >= 0; shift -= 4) out += DIGITS[(cell >> shift) & 15];
            }
            out += "\n";
        }
    }
    out += "tones";
    const std::vector<pc::Tone> tones = machine.take_tones();
    if (ear_.listen_taken(tones).refused_key) waiting_keys_.drop();
    for (const pc::Tone& t : tones) {
        std::snprintf(line, sizeof line, " %u:%u", t.frequency_hz, t.duration_ms);
        out += line;
    }
    out += "\ncmos ";
    std::vector<uint8_t> cmos = machine.cmos_bytes();
    append_hex(out, cmos.data(), cmos.size());
    out += "\nkbd ";
    const std::vector<uint8_t>& kbd = machine.keyboard_controller().sent();
    append_hex(out, kbd.data(), kbd.size());
    std::snprintf(line, sizeof line, "\ntime %lld\nend\n", static_cast<long long>(machine.time().now_ns()));
    out += line;
    write_all(out);
}

// As the terminal does: the rest of a paste goes in as the program empties the buffer, and
// goes when the program refuses one of its keys.
size_t HarnessFrontend::type_waiting_keys(pc::Machine& machine) {
    if (ear_.listen(machine.timer().tones()).refused_key) waiting_keys_.drop();
    return waiting_keys_.drain([&machine](uint16_t key) { return machine.type_key(key); });
}

void HarnessFrontend::keys_wanted(pc::Machine& machine) {
    type_waiting_keys(machine);
}

void HarnessFrontend::sleep(pc::Machine& machine, int64_t deadline_ns) {
    // A paste under way is no moment for the test: the program has not seen all of it yet.
    if (type_waiting_keys(machine) > 0) return;
    pc::TimeSource& time = machine.time();
    if (budget_end_ns_) {
        if (deadline_ns <= *budget_end_ns_) {
            time.advance_to(deadline_ns);
            return;
        }
        time.advance_to(*budget_end_ns_);
        budget_end_ns_.reset();
    }
    report(machine, "report wait");
    for (;;) {
        std::string command = read_command();
        if (command.starts_with("key ")) {
            uint16_t word = uint16_t(std::strtoul(command.c_str() + 4, nullptr, 16));
            // A full buffer drops the key, as the keyboard interrupt does; the test sees the
            // program's next wait either way.
            machine.type_key(word);
            return;
        }
        if (command.starts_with("paste ")) {
            const term::KeyQueue::TypeKey type = [&machine](uint16_t key) { return machine.type_key(key); };
            const char* at = command.c_str() + 6;
            for (char* end = nullptr;; at = end) {
                const unsigned long word = std::strtoul(at, &end, 16);
                if (end == at) break;
                waiting_keys_.offer(uint16_t(word), type);  // one that finds the queue full is lost
            }
            return;
        }
        if (command.starts_with("advance ")) {
            int64_t ms = std::strtoll(command.c_str() + 8, nullptr, 10);
            int64_t end = time.now_ns() + (ms > 0 ? ms : 0) * NS_PER_MS;
            if (deadline_ns <= end) {
                budget_end_ns_ = end;
                time.advance_to(deadline_ns);
                return;
            }
            time.advance_to(end);
            report(machine, "report wait");
            continue;
        }
        if (command == "quit") throw HarnessClosed{};
        throw std::runtime_error("harness: unknown command \"" + command + "\"");
    }
}

void HarnessFrontend::report_exit(pc::Machine& machine, int code) {
    report(machine, "report exit " + std::to_string(code));
}

void HarnessFrontend::report_reset(pc::Machine& machine) {
    report(machine, "report reset");
}

}  // namespace host
