#include "support/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace scenario {

namespace {

constexpr int REPORT_TIMEOUT_MS = 20000;

// Code page 437 as Unicode. 00h shows as a blank, as it does on the screen.
constexpr char16_t CP437[257] =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    u" !\"#$%&'()*+,-./0123456789:;<=>?"
    u"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    u"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error(std::string("harness: bad hex digit in report: ") + c);
}

std::vector<uint8_t> hex_bytes(std::string_view text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(uint8_t(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])));
    return out;
}

// Scan codes of the US layout for the printable characters, unshifted and shifted.
struct CharKey {
    char ch;
    uint8_t scan;
};
// clang-format off
constexpr CharKey CHAR_KEYS[] = {
    {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07}, {'7', 0x08},
    {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {'-', 0x0C}, {'=', 0x0D}, {'!', 0x02}, {'@', 0x03},
    {'#', 0x04}, {'$', 0x05}, {'%', 0x06}, {'^', 0x07}, {'&', 0x08}, {'*', 0x09}, {'(', 0x0A},
    {')', 0x0B}, {'_', 0x0C}, {'+', 0x0D}, {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13},
    {'t', 0x14}, {'y', 0x15}, {'u', 0x16}, {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'[', 0x1A},
    {']', 0x1B}, {'{', 0x1A}, {'}', 0x1B}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21},
    {'g', 0x22}, {'h', 0x23}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {';', 0x27}, {'\'', 0x28},
    {'`', 0x29}, {':', 0x27}, {'"', 0x28}, {'~', 0x29}, {'\\', 0x2B}, {'|', 0x2B}, {'z', 0x2C},
    {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30}, {'n', 0x31}, {'m', 0x32}, {',', 0x33},
    {'.', 0x34}, {'/', 0x35}, {'<', 0x33}, {'>', 0x34}, {'?', 0x35}, {' ', 0x39},
};
// clang-format on

int scan_of_char(char c)
{
    char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    for (const CharKey& k : CHAR_KEYS)
        if (k.ch == lower) return k.scan;
    return -1;
}

struct NamedKey {
    std::string_view name;
    uint16_t word;
};
// clang-format off
constexpr NamedKey NAMED_KEYS[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"Tab", 0x0F09},   {"ShiftTab", 0x0F00},
    {"Backspace", 0x0E08}, {"Up", 0x4800}, {"Down", 0x5000}, {"Left", 0x4B00},
    {"Right", 0x4D00}, {"Home", 0x4700},  {"End", 0x4F00},   {"PgUp", 0x4900},
    {"PgDn", 0x5100},  {"Ins", 0x5200},   {"Del", 0x5300},   {"Space", 0x3920},
};
// clang-format on

bool parse_int(std::string_view text, int& out)
{
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Attribute letters of the golden format, in order of first appearance on the screen.
constexpr std::string_view ATTR_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

std::string cp437_to_utf8(uint8_t code)
{
    return utf8(CP437[code]);
}

std::string cells_text(const Report& r, int row, int col, int length)
{
    std::string s;
    for (int i = 0; i < length; ++i) s += char(r.char_at(row, col + i));
    return s;
}

std::string hex2(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

std::string dump_cell(const Report& r, int address)
{
    return cells_text(r, 20 + address / 16, 18 + 3 * (address % 16), 2);
}

uint32_t sounded(uint32_t hz)
{
    return uint32_t(std::lround(1193182.0 / double(1331000 / hz)));
}

uint16_t key_word_for(std::string_view name)
{
    for (const NamedKey& k : NAMED_KEYS)
        if (k.name == name) return k.word;
    int n = 0;
    if (name.size() >= 2 && name[0] == 'F' && parse_int(name.substr(1), n) && n >= 1 && n <= 10)
        return uint16_t((0x3A + n) << 8);
    if (name.starts_with("Shift+F") && parse_int(name.substr(7), n) && n >= 1 && n <= 10)
        return uint16_t((0x53 + n) << 8);
    if (name.starts_with("Ctrl+F") && name.size() > 6 && parse_int(name.substr(6), n) && n >= 1 && n <= 10)
        return uint16_t((0x5D + n) << 8);
    if (name.starts_with("Alt+F") && name.size() > 5 && parse_int(name.substr(5), n) && n >= 1 && n <= 10)
        return uint16_t((0x67 + n) << 8);
    if (name.size() == 6 && name.starts_with("Ctrl+")) {
        char c = name[5];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return uint16_t(scan_of_char(c) << 8 | (c - 'A' + 1));
    }
    if (name.size() == 5 && name.starts_with("Alt+")) {
        char c = name[4];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') return uint16_t(scan_of_char(c) << 8);
        if (c >= '1' && c <= '9') return uint16_t((0x78 + (c - '1')) << 8);
        if (c == '0') return 0x8100;
    }
    if (name.size() == 1) {
        int scan = scan_of_char(name[0]);
        if (scan >= 0) return uint16_t(scan << 8 | uint8_t(name[0]));
    }
    throw std::invalid_argument("harness: unknown key name \"" + std::string(name) + "\"");
}

// ---- Report ---------------------------------------------------------------------------

uint16_t Report::cell_at(int row, int col) const
{
    if (row < 0 || row >= rows || col < 0 || col >= cols || cells.size() < size_t(rows * cols)) return 0;
    return cells[size_t(row * cols + col)];
}

std::string Report::row_text(int row) const
{
    std::string out;
    for (int c = 0; c < cols; ++c) out += cp437_to_utf8(char_at(row, c));
    return out;
}

bool Report::contains(std::string_view text) const
{
    for (int r = 0; r < rows; ++r)
        if (row_text(r).find(text) != std::string::npos) return true;
    return false;
}

std::string Report::golden_text() const
{
    std::string out;
    for (int r = 0; r < rows; ++r) out += row_text(r) + "\n";
    out += "-- attributes\n";
    std::map<uint8_t, char> letters;
    std::vector<uint8_t> order;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            uint8_t a = attr_at(r, c);
            auto it = letters.find(a);
            if (it == letters.end()) {
                char letter = order.size() < ATTR_LETTERS.size() ? ATTR_LETTERS[order.size()] : '#';
                it = letters.emplace(a, letter).first;
                order.push_back(a);
            }
            out += it->second;
        }
        out += "\n";
    }
    for (uint8_t a : order) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%c %02X\n", letters[a], a);
        out += buf;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "-- cursor %d %d shape %02X %02X %s\n", cursor_row, cursor_col,
                  cursor_start, cursor_end, cursor_visible ? "shown" : "hidden");
    out += buf;
    return out;
}

// ---- Scenario -------------------------------------------------------------------------

Scenario::Scenario(ScenarioOptions options)
{
    std::string templ = (std::filesystem::temp_directory_path() / "zeltir-scenario-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("harness: cannot make a temporary directory");
    dir_ = templ;
    for (char letter : options.drives) std::filesystem::create_directories(drive_dir(letter));
    if (options.battery) {
        std::ofstream out(battery_path(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(options.battery->data()),
                  std::streamsize(options.battery->size()));
    }

    std::vector<std::string> args = {options.binary.empty() ? std::string(ZELTIR_BINARY) : options.binary};
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        throw std::runtime_error("harness: socketpair failed");
    args.insert(args.end(), {"--cmos", battery_path().string(), "--printer", (dir_ / "printer.txt").string(),
                             "--time", options.time});
    for (char letter : options.drives)
        args.push_back("--drive"), args.push_back(std::string(1, letter) + "=" + drive_dir(letter).string());
    args.insert(args.end(), options.machine_args.begin(), options.machine_args.end());
    args.push_back("--");
    args.insert(args.end(), options.program_args.begin(), options.program_args.end());

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("ADAPTER=") || v.starts_with("MONITOR=") || v.starts_with("ZELTIR_HARNESS_FD="))
            continue;
        bool overridden = false;
        for (auto& [name, value] : options.env)
            if (v.starts_with(name + "=")) overridden = true;
        if (!overridden) env.emplace_back(v);
    }
    for (auto& [name, value] : options.env) env.push_back(name + "=" + value);
    // The connection is no option: only the harness sets this.
    env.push_back("ZELTIR_HARNESS_FD=" + std::to_string(sv[1]));

    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("harness: fork failed");
    if (pid == 0) {
        // The child's end of the socket must survive exec; its working directory is the C: drive, as a user would start it.
        int flags = fcntl(sv[1], F_GETFD);
        fcntl(sv[1], F_SETFD, flags & ~FD_CLOEXEC);
        if (chdir(drive_dir('C').c_str()) != 0) _exit(126);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    close(sv[1]);
    fd_ = sv[0];
    try {
        read_report();
    } catch (...) {
        // No destructor runs for a constructor that throws: a program that does not start
        // must not leave its socket and directory behind (a fuzzer starts thousands).
        kill_child();
        std::error_code ec;
        if (!std::getenv("ZELTIR_KEEP_SCENARIO")) std::filesystem::remove_all(dir_, ec);
        throw;
    }
}

Scenario::~Scenario()
{
    kill_child();
    std::error_code ec;
    if (!dir_.empty() && !std::getenv("ZELTIR_KEEP_SCENARIO")) std::filesystem::remove_all(dir_, ec);
}

void Scenario::kill_child()
{
    if (fd_ >= 0) close(fd_), fd_ = -1;
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
    }
}

void Scenario::send(const std::string& line)
{
    if (exited_) throw std::runtime_error("harness: the program has already exited");
    std::string data = line + "\n";
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("harness: the program is gone");
        done += size_t(n);
    }
}

std::string Scenario::read_line()
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(REPORT_TIMEOUT_MS);
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        pollfd p{fd_, POLLIN, 0};
        int r = left > 0 ? poll(&p, 1, left) : 0;
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            kill_child();
            exited_ = true;
            throw std::runtime_error("harness: no report from the program within 20 s");
        }
        char chunk[65536];
        ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};  // end of stream
        buffer_.append(chunk, size_t(n));
    }
}

void Scenario::read_report()
{
    for (;;) {
        Report rep;
        bool got_header = false;
        for (;;) {
            std::string line = read_line();
            if (line.empty() && !got_header) {
                // The program went away without a word: a crash or a refusal at start-up.
                int status = 0;
                if (pid_ > 0) {
                    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
                    pid_ = -1;
                }
                exited_ = true;
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                throw std::runtime_error("harness: the program ended without a report (exit status " +
                                         std::to_string(exit_code_) + ")");
            }
            std::istringstream in(line);
            std::string word;
            in >> word;
            if (word == "report") {
                got_header = true;
                std::string reason;
                in >> reason;
                if (reason == "exit") rep.reason = Report::Reason::exit, in >> rep.exit_code;
                else if (reason == "reset") rep.reason = Report::Reason::reset;
            } else if (word == "video") {
                int mode = 0, mono = 0, text = 0;
                in >> mode >> rep.rows >> rep.cols >> mono >> text;
                rep.mode = uint8_t(mode), rep.monochrome = mono, rep.text_mode = text;
            } else if (word == "cursor") {
                int start = 0, end = 0, visible = 0;
                in >> rep.cursor_row >> rep.cursor_col >> start >> end >> visible;
                rep.cursor_start = uint8_t(start), rep.cursor_end = uint8_t(end);
                rep.cursor_visible = visible;
            } else if (word == "row") {
                std::string hex;
                in >> hex;
                for (size_t i = 0; i + 3 < hex.size(); i += 4)
                    rep.cells.push_back(uint16_t(hex_digit(hex[i]) << 12 | hex_digit(hex[i + 1]) << 8 |
                                                 hex_digit(hex[i + 2]) << 4 | hex_digit(hex[i + 3])));
            } else if (word == "tones") {
                std::string t;
                while (in >> t) {
                    Tone tone;
                    if (std::sscanf(t.c_str(), "%u:%u", &tone.frequency_hz, &tone.duration_ms) == 2)
                        rep.tones.push_back(tone);
                }
            } else if (word == "cmos") {
                std::string hex;
                in >> hex;
                rep.cmos = hex_bytes(hex);
            } else if (word == "kbd") {
                std::string hex;
                in >> hex;
                rep.keyboard_bytes = hex_bytes(hex);
            } else if (word == "time") {
                long long ns = 0;
                in >> ns;
                rep.time_ns = ns;
            } else if (word == "end") {
                break;
            } else if (line.empty()) {
                throw std::runtime_error("harness: the program's report was cut off");
            }
        }
        if (rep.reason == Report::Reason::reset) {
            // The machine restarts in a fresh process on the same connection; its first
            // report is the one the test sees. Tones of the old process are kept.
            ++resets_;
            std::vector<Tone> tones = std::move(rep.tones);
            read_report();
            report_.tones.insert(report_.tones.begin(), tones.begin(), tones.end());
            return;
        }
        report_ = std::move(rep);
        if (report_.reason == Report::Reason::exit) {
            exited_ = true;
            exit_code_ = report_.exit_code;
            int status = 0;
            if (pid_ > 0) {
                while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
                pid_ = -1;
                if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
            }
        }
        return;
    }
}

void Scenario::key(std::string_view name)
{
    key_word(key_word_for(name));
}

void Scenario::keys(std::string_view text)
{
    for (char c : text) key_word(key_word_for(std::string_view(&c, 1)));
}

void Scenario::key_word(uint16_t word)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "key %04X", word);
    send(buf);
    read_report();
}

void Scenario::paste(const std::vector<std::string>& names)
{
    std::vector<uint16_t> words;
    for (const std::string& name : names) words.push_back(key_word_for(name));
    paste_words(words);
}

void Scenario::paste_words(const std::vector<uint16_t>& words)
{
    std::string line = "paste";
    char buf[8];
    for (uint16_t word : words) {
        std::snprintf(buf, sizeof buf, " %04X", word);
        line += buf;
    }
    send(line);
    read_report();
}

void Scenario::advance_ms(int64_t ms)
{
    send("advance " + std::to_string(ms));
    read_report();
}

std::filesystem::path Scenario::battery_path() const
{
    return dir_ / "battery.cmos";
}

std::filesystem::path Scenario::drive_dir(char letter) const
{
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    return dir_ / std::string(1, letter);
}

std::vector<uint8_t> Scenario::battery() const
{
    std::string data = read_file(battery_path());
    return std::vector<uint8_t>(data.begin(), data.end());
}

std::string Scenario::printer_output() const
{
    return read_file(dir_ / "printer.txt");
}

void Scenario::expect_screen(const std::string& golden_name) const
{
    std::filesystem::path path =
        std::filesystem::path(ZELTIR_TESTS_DIR) / "scenarios" / "golden" / (golden_name + ".txt");
    std::string actual = report_.golden_text();
    const char* update = std::getenv("ZELTIR_UPDATE_GOLDEN");
    if (update && std::string_view(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    if (!std::filesystem::exists(path)) {
        ADD_FAILURE() << "no golden screen " << path
                      << " (run with ZELTIR_UPDATE_GOLDEN=1 to write it); the screen is:\n"
                      << actual;
        return;
    }
    std::string expected = read_file(path);
    if (expected == actual) return;
    std::vector<std::string> want = split_lines(expected), got = split_lines(actual);
    std::ostringstream diff;
    diff << "screen differs from " << path << " (- expected, + actual):\n";
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "<none>";
        const std::string g = i < got.size() ? got[i] : "<none>";
        if (w == g) continue;
        int rows = report_.rows;
        std::string where = int(i) < rows ? "row " + std::to_string(i)
                            : int(i) > rows && int(i) <= 2 * rows
                                ? "attributes of row " + std::to_string(i - rows - 1)
                                : "line " + std::to_string(i + 1);
        diff << where << ":\n- " << w << "\n+ " << g << "\n";
    }
    ADD_FAILURE() << diff.str();
}

}  // namespace scenario
