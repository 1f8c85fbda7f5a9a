// zeltir-cmos among the shell's tools: standard input and pipes for the commands that only read,
// new - on standard output, dump --xxd through xxd -r, help COMMAND, -q, and the words that the
// shell's completion gets from --complete.
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <thread>

#include "cmos_tool_fixture.h"

namespace {

namespace fs = std::filesystem;

// The read end of a pipe that holds `bytes` and whose writer has gone: a process
// substitution's /dev/fd/N as the tool sees it.
class FilledPipe {
public:
    // The whole of `bytes` is written before anything reads, so it has to fit in the pipe's
    // buffer; the largest case here, 4000 bytes, does. A larger vector than the kernel buffers
    // would block the constructor for good.
    explicit FilledPipe(const std::vector<uint8_t>& bytes)
    {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        read_fd_ = fds[0];
        // Empty input skips the write, which leaves a pipe whose first read already meets end of
        // file: that is how the tests make a stream of 0 bytes.
        if (!bytes.empty() && write(fds[1], bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            throw std::runtime_error("write to pipe");
        // With the write end closed, a reader gets end of file after the last byte. Left open, it
        // would keep the tool waiting for more.
        close(fds[1]);
    }
    ~FilledPipe() { close(read_fd_); }
    int fd() const { return read_fd_; }
    // The name means this descriptor in the process that opens it, so it holds only while this
    // object lives. Reading through it empties the pipe, and a second run needs a new FilledPipe.
    std::string path() const { return "/dev/fd/" + std::to_string(read_fd_); }

private:
    int read_fd_ = -1;
};

struct Outcome {
    // Stays -1 when the binary could not be started, and is set to -1 when a signal ended it. No
    // exit status equals -1, so a comparison with 0, 1 or 2 fails in both cases.
    int status = -1;
    std::string out, err;
};

// Reads until end of file, which comes only after each copy of the write end is closed; run_binary
// closes its own copies first. A read error ends the text just as end of file does.
std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

// The real binary with `input` as its standard input and, when `output` is given, that as its
// standard output (else a pipe that is read).
Outcome run_binary(const std::vector<std::string>& args, int input, int output = -1)
{
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    // When `output` is given, nothing is written to out_pipe, so Outcome::out comes back empty and
    // only the status and standard error tell what happened.
    posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    std::vector<std::string> argv_text = {ZELTIR_CMOS_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of argv_text, so that vector must be complete before this
    // loop and stay unchanged until the spawn. The closing null pointer marks the end of the list
    // for the new program.
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The child gets this one variable and nothing of the test's own environment, so its messages
    // do not vary with the locale of the machine that runs the tests.
    char locale[] = "LC_ALL=C";
    char* env[] = {locale, nullptr};
    pid_t pid;
    // posix_spawn returns the error number itself and does not report through errno. `pid` has a
    // meaning only when the result is 0, which is why the wait below is inside that condition.
    int spawned = posix_spawn(&pid, ZELTIR_CMOS_BINARY, &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends are closed before any reading; otherwise read_all would wait for an
    // end of file that this process itself holds back. This is done after a failed spawn too.
    close(out_pipe[1]);
    close(err_pipe[1]);
    Outcome outcome;
    if (spawned == 0) {
        // The outputs are small: the child never waits on a full pipe.
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = read_all(out_pipe[0]);
        outcome.err = read_all(err_pipe[0]);
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    return outcome;
}

// The pipe has to outlive the child's run. It does, because run_binary waits for the child before
// it returns and the local pipe is closed after that.
Outcome run_binary_on(const std::vector<std::string>& args, const std::vector<uint8_t>& input)
{
    FilledPipe pipe(input);
    return run_binary(args, pipe.fd());
}

// The command's exit status is dropped here. A test that needs it has the command print it, as
// with `echo $?` below, or calls run_shell itself.
std::string shell_output(const std::string& command)
{
    return run_shell(command).output;
}

// Copies by length and not up to a first zero, since a CMOS image in a string is full of zero
// bytes.
std::vector<uint8_t> bytes_of(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An image of bytes of every kind above 3Fh: text, hex digits, blanks, control codes, high bytes.
std::vector<uint8_t> every_byte_image(size_t size)
{
    std::vector<uint8_t> bytes = at_image(size);
    // 37 is odd, so 256 addresses in a row get 256 different values: 40h gets 4Bh, 41h gets 70h.
    // The 512-byte image, with 448 bytes filled this way, therefore holds every value. The first
    // 64 bytes stay the AT's.
    for (size_t i = 0x40; i < size; ++i) bytes[i] = uint8_t(i * 37 + 11);
    return bytes;
}

TEST_F(CmosToolTest, TheReadingCommandsTakeAPipeAsTheyTakeAFile)
{
    std::vector<uint8_t> bad = at_image(128);
    // The stored checksum becomes 0215h while the sum stays 0214h. That makes checksum and diff
    // answer 1, yet show and dump still succeed with 0, so both kinds of status are compared
    // between pipe and file.
    bad[0x2F] ^= 1;
    const std::string file = write_image("image.bin", bad);
    const std::string other = write_image("other.bin", at_image(128));
    struct Case {
        std::vector<std::string> args;  // PIPE stands for the pipe, FILE for the same bytes in a file
        int status;
    };
    // clang-format off
    const Case cases[] = {
        {{"show", "PIPE"}, 0},
        {{"dump", "PIPE"}, 0},
        {{"dump", "--xxd", "PIPE"}, 0},
        {{"checksum", "PIPE"}, 1},
        {{"diff", "PIPE", other}, 1},
        {{"diff", other, "PIPE"}, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new pipe for each case, because the run before has emptied the last one.
        FilledPipe pipe(bad);
        std::vector<std::string> from_pipe = c.args, from_file = c.args;
        std::replace(from_pipe.begin(), from_pipe.end(), std::string("PIPE"), pipe.path());
        std::replace(from_file.begin(), from_file.end(), std::string("PIPE"), file);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // The file is read first and its output copied, because the next run replaces what out()
        // returns. The pipe's run then has to give the same text and the same status.
        ASSERT_EQ(run(from_file), c.status) << err();
        std::string expected = out();
        // checksum names the file on its line.
        if (c.args[0] == "checksum") expected = pipe.path() + expected.substr(file.size());
        EXPECT_EQ(run(from_pipe), c.status) << err();
        EXPECT_EQ(out(), expected);
        EXPECT_EQ(err(), "");
    }
}

TEST_F(CmosToolTest, AStreamThatIsNoImageIsRefusedAndOneThatCannotBeWrittenIsNotWritten)
{
    const std::string file = write_image("image.bin", at_image());
    const std::string fifo = path("fifo");
    // Nothing ever opens the other end of this FIFO. The two cases that use it expect a refusal
    // for what the file is; a tool that first opened it in blocking mode would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<uint8_t> bytes;  // in the pipe
        std::vector<std::string> args;
        // The messages for a pipe start at the closing quote of the name, because the descriptor's
        // number in /dev/fd/N is not known when the table is written. For 4000 bytes the text says
        // "more than 512" and gives no count.
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {std::vector<uint8_t>(63, 1), {"show", "PIPE"}, "\" has 63 bytes; a CMOS image has 64, 128, 256 or 512"},
        {{}, {"dump", "PIPE"}, "\" has 0 bytes; a CMOS image has 64, 128, 256 or 512"},
        {std::vector<uint8_t>(4000, 0), {"checksum", "PIPE"}, "\" has more than 512 bytes; a CMOS image has"},
        {{}, {"diff", "-", "-"}, "standard input (-) can be read once; diff takes it as one FILE only"},
        {{}, {"show", "-", file, "-"}, "standard input (-) can be read once"},
        {{}, {"set", "-", "fpu=no"}, "set writes its FILE, and standard input (-) cannot be written"},
        {{}, {"checksum", "--fix", "-"}, "checksum --fix writes its FILE, and standard input (-) cannot be written"},
        {{}, {"set", fifo, "fpu=no"}, "it is not a regular file"},
        {{}, {"checksum", "--fix", fifo}, "it is not a regular file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Made for each case, also for those without PIPE among their words; there the replacement
        // below finds nothing and the pipe stays unread.
        FilledPipe pipe(c.bytes);
        std::vector<std::string> args = c.args;
        std::replace(args.begin(), args.end(), std::string("PIPE"), pipe.path());
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(err().find(c.message), std::string::npos) << err();
        // Exactly one newline: a refusal is a single line, without a usage text after it.
        EXPECT_EQ(std::count(err().begin(), err().end(), '\n'), 1) << err();
    }
    EXPECT_EQ(read_image("image.bin"), at_image());
}

// A named FIFO is a pipe too: read once its writer comes.
TEST_F(CmosToolTest, ANamedPipeIsReadWhenItsWriterComes)
{
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = write_image("image.bin", at_image(256));
    // The writer needs a thread of its own: opening a FIFO for writing blocks until a reader opens
    // it, and here the reader is the tool, run by the test's own thread.
    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        std::vector<uint8_t> bytes = at_image(256);
        if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            ADD_FAILURE() << "write";
        if (fd >= 0) close(fd);
    });
    // The status is kept and checked only after the join. An assertion that left the test earlier
    // would destroy a thread that can still be joined, and that ends the whole test program.
    int status = run({"diff", fifo, file});
    // A tool that never opened the pipe leaves the writer waiting for a reader: be one.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Joined while `reader` is still open, so a writer that was left waiting can open the FIFO and
    // put its 256 bytes into the buffer. Closing first could leave it blocked or without a reader.
    // O_NONBLOCK lets the reader's own open return without a writer.
    writer.join();
    close(reader);
    EXPECT_EQ(status, 0) << err();
    EXPECT_EQ(out(), "");
}

// The real binary, as a script runs it: "-" on its standard input, process substitution, and
// new - on its standard output.
TEST_F(CmosToolTest, StandardInputAndProcessSubstitutionReachTheInstalledCommand)
{
    std::vector<uint8_t> bytes = at_image(128);
    bytes[0x10] = 0x24;  // a 360K drive A:, checksum left wrong
    const std::string file = write_image("image.bin", bytes);
    for (const std::string command : {"show", "dump"}) {
        SCOPED_TRACE(command);
        // The run on the file gives the expected text. Neither command prints a file name for a
        // single FILE, so the output for "-" can be compared unchanged.
        ASSERT_EQ(run({command, file}), 0);
        Outcome outcome = run_binary_on({command, "-"}, bytes);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, out());
    }
    // A dump of /dev/nvram comes through a pipe as it comes from a file.
    const std::vector<uint8_t> dump(bytes.begin() + 0x0E, bytes.end());
    // The dump leaves out the first 0Eh bytes, the clock's: 128 - 14 = 114 bytes. Both the file
    // and the pipe have to be recognized by that length.
    const std::string dump_file = write_image("dump.nvr", dump);
    for (const std::string command : {"show", "dump"}) {
        SCOPED_TRACE(command + " of a dump");
        ASSERT_EQ(run({command, dump_file}), 0) << err();
        Outcome outcome = run_binary_on({command, "-"}, dump);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, out());
    }
    // Byte 10h went from 42h to 24h, which is 1Eh less, so the sum falls from 0214h to 01F6h while
    // the stored word stays. The line names the input "-", as it was given.
    Outcome checksum = run_binary_on({"checksum", "-"}, bytes);
    EXPECT_EQ(checksum.status, 1) << checksum.err;
    EXPECT_EQ(checksum.out, "-: stored 0214h, computed 01F6h, does not match\n");
    Outcome diff = run_binary_on({"diff", file, "-"}, at_image(128));
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_EQ(diff.out.substr(0, 4), "10h ");

    const std::string tool = ZELTIR_CMOS_BINARY;
    ASSERT_EQ(run({"show", file}), 0);
    // Process substitution is bash's, so bash is called by name. The single quotes hold its whole
    // command and the double quotes inside hold the paths, so neither path may contain a quote.
    EXPECT_EQ(shell_output("bash -c '\"" + tool + "\" show <(cat \"" + file + "\")'"), out());
    // `$?` after a pipeline is the status of its last command, here checksum. A matching checksum
    // prints no line, so the 0 is all the output there is.
    EXPECT_EQ(
        shell_output("bash -c '\"" + tool + "\" new --size 256 - | \"" + tool + "\" checksum -; echo $?'"),
        "0\n");
}

TEST_F(CmosToolTest, NewDashWritesTheImageToStandardOutputButNotToATerminal)
{
    for (size_t size : {size_t(64), size_t(512)}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(run({"new", "--size", std::to_string(size), "-"}), 0) << err();
        std::vector<uint8_t> image = bytes_of(out());
        // The size is asserted first, because the iterator ranges below would run past the end of
        // a shorter image.
        ASSERT_EQ(image.size(), size);
        std::vector<uint8_t> at = at_image(size);
        // Compares 0Ah to 31h. The bytes below are left out because they hold the time and date,
        // and 32h, where the range ends, is the century.
        EXPECT_TRUE(std::equal(image.begin() + 0x0A, image.begin() + 0x32, at.begin() + 0x0A))
            << "the AT's settings; the clock is now's";
        EXPECT_EQ(std::count(image.begin() + 64, image.end(), 0), long(size) - 64);
        // The image goes back in through a pipe: what new wrote must have a checksum that the tool
        // itself accepts.
        FilledPipe pipe(image);
        EXPECT_EQ(run({"checksum", pipe.path()}), 0);
    }
    EXPECT_FALSE(fs::exists(path("-"))) << "no file named -";
    EXPECT_EQ(run({"new", "-q", "-"}), 2);
    EXPECT_NE(err().find("which -q leaves empty"), std::string::npos) << err();

    // Bytes for a terminal, or bytes waited for at one, are refused.
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The terminal is standard input and output, but standard error still goes to run_binary's
    // pipe, so the refusal can be read.
    Outcome to_terminal = run_binary({"new", "-"}, slave, slave);
    EXPECT_EQ(to_terminal.status, 2);
    EXPECT_NE(to_terminal.err.find("standard output is a terminal"), std::string::npos) << to_terminal.err;
    // Nothing is ever typed at the master side. A tool that read from this terminal would wait
    // without end, and so would the test in waitpid.
    Outcome from_terminal = run_binary({"show", "-"}, slave);
    EXPECT_EQ(from_terminal.status, 2);
    EXPECT_NE(from_terminal.err.find("standard input is a terminal"), std::string::npos) << from_terminal.err;
    close(slave);
    close(master);
}

// xxd's layout exactly, so that xxd -r gives the image back whatever its bytes.
TEST_F(CmosToolTest, DumpXxdIsXxdsOwnDumpAndXxdReverseGivesTheImageBack)
{
    std::vector<uint8_t> unmatched = at_image(64);
    // The stored checksum becomes 7E14h and no longer matches. The plain dump puts brackets round
    // such bytes; this layout has no place for them and must stay as xxd prints it.
    unmatched[0x2E] = 0x7E;
    // 114 bytes: a dump of /dev/nvram, which xxd -r gives back in its own layout.
    const std::vector<std::vector<uint8_t>> images = {at_image(64),          unmatched,
                                                      every_byte_image(114), every_byte_image(128),
                                                      every_byte_image(256), every_byte_image(512)};
    for (const std::vector<uint8_t>& image : images) {
        SCOPED_TRACE(image.size());
        const std::string file = write_image("image.bin", image);
        ASSERT_EQ(run({"dump", "--xxd", file}), 0) << err();
        EXPECT_EQ(out(), shell_output("xxd '" + file + "'"));
        // The temporary stream is closed at the end of this statement, so the whole dump is in the
        // file before xxd -r reads it.
        std::ofstream(path("dump.txt")) << out();
        EXPECT_EQ(bytes_of(shell_output("xxd -r '" + path("dump.txt") + "'")), image);
    }
    ASSERT_EQ(run({"dump", "--xxd", write_image("image.bin", at_image(64))}), 0);
    // One row is 68 characters: 10 for the address, 39 for eight groups of four digits, 2 blanks,
    // 16 of text and the newline. Of these sixteen bytes only 26h is printable, as "&".
    EXPECT_EQ(out().substr(0, 68), "00000000: 0000 0000 1200 0517 0394 2602 0080 0000  ..........&.....\n");
}

TEST_F(CmosToolTest, HelpCommandAndCommandHelpAreTheCommandsOwnText)
{
    for (const cmos_tool::ToolCommand& command : cmos_tool::cmos_tool_commands()) {
        const std::string name = command.name;
        SCOPED_TRACE(name);
        ASSERT_EQ(run({"help", name}), 0);
        // A copy, because each later run replaces out(), and all the other ways of asking are
        // compared with this text.
        const std::string help = out();
        EXPECT_EQ(help.rfind("Usage: zeltir-cmos " + name + " ", 0), 0u) << help;
        EXPECT_NE(help.find("Exit status:"), std::string::npos);
        for (const char* asking : {"--help", "-h"}) {
            EXPECT_EQ(run({name, asking}), 0);
            EXPECT_EQ(out(), help);
        }
        // No image.bin exists in this test, so the 0 also shows that --help is answered before any
        // FILE is opened.
        EXPECT_EQ(run({name, path("image.bin"), "--help"}), 0) << "anywhere before --";
        EXPECT_EQ(out(), help);
        // Every option the help and the completion offer is one the command takes.
        for (std::string_view option : command.options) {
            EXPECT_NE(help.find(option), std::string::npos) << option;
            std::vector<std::string> args = {name, std::string(option)};
            if (option == "--size") args.push_back("128");
            // The status is not looked at. With no FILE given many of these runs are refused for
            // that reason, and what counts is that the option itself is not called unknown.
            run(args);
            EXPECT_EQ(err().find("unknown option"), std::string::npos) << err();
        }
    }
    ASSERT_EQ(run({"help", "set"}), 0);
    for (const std::string& name : cmos_tool::setting_names())
        EXPECT_NE(out().find("  " + name), std::string::npos);
    EXPECT_EQ(run({"help"}), 0);
    EXPECT_EQ(out(), cmos_tool::cmos_tool_usage());
    EXPECT_EQ(run({"help", "edit"}), 2);
    EXPECT_EQ(
        err(),
        "zeltir-cmos: unknown command \"edit\"; the commands are show, dump, checksum, set, diff, new and "
        "help\n");
    EXPECT_EQ(run({"help", "show", "dump"}), 2);
    EXPECT_EQ(err(), "zeltir-cmos: help takes one COMMAND (see zeltir-cmos help)\n");
}

TEST_F(CmosToolTest, QuietLeavesTheExitStatusAloneToAnswer)
{
    std::vector<uint8_t> bad = at_image();
    // The stored word becomes 0200h against a sum of 0214h, so checksum and diff have a "no" to
    // give without printing anything.
    bad[0x2F] = 0;
    const std::string good = write_image("good.bin", at_image());
    const std::string wrong = write_image("bad.bin", bad);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // clang-format off
    const Case cases[] = {
        {{"checksum", "-q", good}, 0},
        {{"checksum", "-q", wrong}, 1},
        {{"checksum", "--quiet", good, wrong}, 1},
        {{"diff", "-q", good, wrong}, 1},
        {{"diff", good, good, "--quiet"}, 0},
        {{"show", "-q", "--json", wrong}, 0},
        {{"dump", "-q", wrong}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(run(c.args), c.status);
        EXPECT_EQ(out(), "");
        EXPECT_EQ(err(), "");
    }
    // A refusal still says why on standard error.
    EXPECT_EQ(run({"show", "-q", path("missing.bin")}), 2);
    EXPECT_EQ(out(), "");
    EXPECT_NE(err().find("missing.bin"), std::string::npos);
    // Quiet takes away the words, not the work: the low checksum byte is put back to 14h, and the
    // file is the plain AT image again.
    EXPECT_EQ(run({"checksum", "-q", "--fix", wrong}), 0);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(read_image("bad.bin"), at_image());
}

TEST_F(CmosToolTest, CompletionOffersTheToolsOwnWordsForEachPlace)
{
    struct Case {
        std::vector<std::string> words;  // after the program name; the last is being typed
        // The offers are compared in order. ":file" comes back where a file name is due, also as
        // the value of --layout. A setting with a fixed list offers the values that fit what is
        // typed, as 1.2M and 1.44M for "diskette-a=1"; a disk type, being a free number, offers
        // nothing.
        std::vector<std::string> offered;
    };
    // clang-format off
    const Case cases[] = {
        {{""}, {"show", "dump", "checksum", "set", "diff", "new", "help"}},
        {{"s"}, {"show", "set"}},
        {{"--v"}, {"--version"}},
        {{"help", "d"}, {"dump", "diff"}},
        {{"help", "dump", ""}, {}},
        {{"show", ""}, {":file"}},
        {{"show", "--"}, {"--json", "--layout", "--quiet", "--help"}},
        {{"show", "--layout", ""}, {":file"}},
        {{"show", "--layout", "bochs.layout", ""}, {":file"}},
        {{"show", "--", "--"}, {":file"}},
        {{"dump", "-"}, {"--xxd", "--layout", "-q", "--quiet", "-h", "--help"}},
        {{"checksum", "--f"}, {"--fix"}},
        {{"set", ""}, {":file"}},
        {{"set", "image.bin", "disk-"}, {"disk-c=", "disk-d="}},
        {{"set", "image.bin", "fpu=no", ""}, {"diskette-a=", "diskette-b=", "disk-c=", "disk-d=", "base-memory=",
                                              "extended-memory=", "video=", "fpu=", "boot=", "cpus=", "memory=",
                                              "skip-floppy-check=", "byte:"}},
        {{"set", "image.bin", "diskette-a=1"}, {"diskette-a=1.2M", "diskette-a=1.44M"}},
        {{"set", "image.bin", "base-memory="}, {"base-memory=256K", "base-memory=512K", "base-memory=640K"}},
        {{"set", "image.bin", "video=c"}, {"video=cga40", "video=cga80"}},
        {{"set", "image.bin", "disk-c=1"}, {}},
        {{"set", "image.bin", "floppy="}, {}},
        {{"set", "image.bin", "boot="}, {"boot=floppy", "boot=disk", "boot=cdrom", "boot=network"}},
        {{"set", "image.bin", "skip"}, {"skip-floppy-check="}},
        {{"set", "image.bin", "skip-floppy-check=y"}, {"skip-floppy-check=yes"}},
        {{"diff", "a.bin", ""}, {":file"}},
        {{"diff", "a.bin", "b.bin", ""}, {}},
        {{"new", "--size", ""}, {"64", "128", "256", "512"}},
        {{"new", "--size=1"}, {"--size=128"}},
        {{"new", "--size", "128", ""}, {":file"}},
        {{"new", "fresh.bin", ""}, {}},
        {{"new", "--for", ""}, {"bochs", "qemu"}},
        {{"new", "--for=q"}, {"--for=qemu"}},
        {{"new", "--for", "bochs", "--boot", "d"}, {"disk"}},
        {{"new", "--for", "bochs", "--disk-c", "1024/16/63", ""}, {":file"}},
        {{"new", "--for", "bochs", "--d"}, {"--disk-c", "--disk-d"}},
        {{"edit", ""}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each word is put in brackets so that an empty last word, which asks for everything
        // possible at that place, can be seen in a failure's trace.
        std::string line;
        for (const std::string& word : c.words) line += "[" + word + "]";
        SCOPED_TRACE(line);
        EXPECT_EQ(cmos_tool::complete_words(c.words), c.offered);
    }
    // The same words through the command line: what follows --complete is the typed line, and each
    // offer is printed on a line of its own.
    std::vector<std::string> args = {"--complete", "set", "image.bin", "fpu="};
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(out(), "fpu=yes\nfpu=no\n");
}

}  // namespace
