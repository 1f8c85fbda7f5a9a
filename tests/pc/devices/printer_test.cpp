// The printer behind PRN and INT 17h: a file, a spooler command, or none.
#include "pc/devices/printer.h"

#include "pc/dos/dos_test_fixture.h"
#include "pc/dos/dos.h"

namespace {

using dos_test::DosTest;
using pc::Printer;
using pc::PrinterConfig;
namespace fs = std::filesystem;

class PrinterTest : public DosTest {
protected:
    Printer& printer() { return m().printer(); }
    bool print(const std::string& text) {
        return printer().write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
};

TEST_F(PrinterTest, FileIsCreatedOnFirstByteAndAppendedTo) {
    config_.printer.file.clear();  // PRINTER.TXT in C:'s directory
    boot();
    fs::path file = c_dir_ / "PRINTER.TXT";
    EXPECT_TRUE(printer().ready());
    EXPECT_EQ(printer().status(), 0x90);
    EXPECT_FALSE(fs::exists(file)) << "nothing printed, no file";

    EXPECT_TRUE(print("\t\tfirst\n"));
    EXPECT_EQ(slurp(file), "\t\tfirst\n") << "bytes reach the file at once, as they stand";
    printer().flush();
    EXPECT_TRUE(print("second"));
    printer().flush();
    EXPECT_EQ(slurp(file), "\t\tfirst\nsecond");

    // A later PC appends to what is there.
    boot();
    print("!");
    printer().flush();
    EXPECT_EQ(slurp(file), "\t\tfirst\nsecond!");
}

TEST_F(PrinterTest, FileThatCannotBeOpenedFails) {
    config_.printer.file = root_ / "no-such-directory" / "out.txt";
    boot();
    EXPECT_TRUE(printer().ready()) << "not known before the first byte";
    EXPECT_FALSE(print("x"));
    EXPECT_FALSE(printer().ready());
    EXPECT_TRUE(printer().failed());
    EXPECT_EQ(printer().status(), Printer::STATUS_IO_ERROR);
    // Through DOS: a write fault, carry set.
    put(DATA, "x");
    pc::Registers r = dos(0x4000, 4, 1, DATA);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, pc::Dos::ERROR_WRITE_FAULT);
}

TEST_F(PrinterTest, CommandGetsTheBytesOnItsStdin) {
    fs::path out = root_ / "spooled";
    config_.printer.kind = PrinterConfig::Kind::command;
    config_.printer.command = {"sh", "-c", "cat > \"$0\"", out.string()};
    boot();
    EXPECT_EQ(printer().status(), 0x90);
    EXPECT_TRUE(print("Dear Sirs,\n"));
    EXPECT_TRUE(print("\tMy address is:"));
    printer().flush();  // the end of the job: stdin closed, the command waited for
    EXPECT_EQ(slurp(out), "Dear Sirs,\n\tMy address is:");

    // The next byte starts a new job.
    EXPECT_TRUE(print("again"));
    printer().flush();
    EXPECT_EQ(slurp(out), "again");
}

TEST_F(PrinterTest, CommandArgumentsAreNotShellWords) {
    fs::path out = root_ / "a file; with $(odd) words";
    config_.printer.kind = PrinterConfig::Kind::command;
    config_.printer.command = {"tee", out.string()};
    boot();
    EXPECT_TRUE(print("x"));
    printer().flush();
    EXPECT_EQ(slurp(out), "x");
}

TEST_F(PrinterTest, CommandThatFails) {
    config_.printer.kind = PrinterConfig::Kind::command;
    config_.printer.command = {"/no/such/spooler"};
    boot();
    EXPECT_FALSE(print("x"));
    EXPECT_FALSE(printer().ready());
    EXPECT_EQ(printer().status(), Printer::STATUS_IO_ERROR);

    // A spooler that stops reading: the PC is not killed by SIGPIPE.
    config_.printer.command = {"true"};
    boot();
    std::string page(1 << 20, 'x');
    bool delivered = true;
    for (int i = 0; i < 4 && delivered; ++i) delivered = print(page);
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(printer().failed());
}

TEST_F(PrinterTest, EndOfJobTellsWhetherTheCommandTookIt) {
    struct Case {
        const char* name;
        std::vector<std::string> command;
        bool taken;
    };
    // clang-format off
    const Case cases[] = {
        {"a spooler that reads everything and succeeds", {"sh", "-c", "cat > /dev/null"}, true},
        {"a spooler that fails at once", {"false"}, false},
        {"a spooler that reads, then fails", {"sh", "-c", "cat > /dev/null; exit 3"}, false},
        {"a spooler ended by a signal", {"sh", "-c", "kill -9 $$"}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config_.printer.kind = PrinterConfig::Kind::command;
        config_.printer.command = c.command;
        boot();
        print("\tDear Sirs,\n");  // may or may not reach a spooler that is already gone
        EXPECT_EQ(printer().flush(), c.taken);
        EXPECT_EQ(printer().status(), c.taken ? 0x90 : Printer::STATUS_IO_ERROR);
        EXPECT_EQ(printer().flush(), c.taken) << "a failed job leaves the printer failed";
    }
}

TEST_F(PrinterTest, DosCommitOnThePrinterHandleEndsTheJob) {
    fs::path out = root_ / "spooled";
    config_.printer.kind = PrinterConfig::Kind::command;
    config_.printer.command = {"tee", out.string()};
    boot();
    put(DATA, "letter");
    EXPECT_FALSE(dos(0x4000, 4, 6, DATA).carry());
    EXPECT_FALSE(dos(0x6800, 4).carry());
    EXPECT_EQ(slurp(out), "letter") << "the spooler has finished";

    config_.printer.command = {"false"};
    boot();
    dos(0x4000, 4, 6, DATA);
    pc::Registers r = dos(0x6800, 4);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, pc::Dos::ERROR_WRITE_FAULT);

    // A handle that is not open, and a device that holds nothing back.
    r = dos(0x6800, 9);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, pc::Dos::ERROR_INVALID_HANDLE);
    EXPECT_FALSE(dos(0x6800, 1).carry());
}

TEST_F(PrinterTest, NoPrinter) {
    config_.printer.kind = PrinterConfig::Kind::none;
    boot();
    EXPECT_FALSE(printer().ready());
    EXPECT_EQ(printer().status(), Printer::STATUS_TIMEOUT);
    EXPECT_FALSE(print("x"));
    put(DATA, "x");
    pc::Registers r = dos(0x4000, 4, 1, DATA);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, pc::Dos::ERROR_NOT_READY);
    EXPECT_EQ(listing(c_dir_), std::vector<std::string>{});
}

}  // namespace
