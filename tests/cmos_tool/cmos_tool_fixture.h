// zeltir-cmos in the test's own process, on images in a temporary directory of the test's own.
//
//   CmosToolTest: write_image("a.bin", at_image(128)); EXPECT_EQ(run({"show", path("a.bin")}), 0);
//   then out() and err() hold what the command printed.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cmos_tool/cmos_tool.h"
#include "store/battery_file.h"
#include "store/calendar.h"

// The launcher's 386 AT of 17 March 1994, 12:00:00; a larger image carries a pattern above 3Fh
// (bytes that no command may touch unless it names them).
inline std::vector<uint8_t> at_image(size_t size = 64)
{
    std::vector<uint8_t> bytes =
        store::BatteryFile::default_cmos(store::compose_time(1994, 3, 17, 12, 0, 0) * store::NS_PER_SECOND);
    bytes.resize(size);
    for (size_t i = 64; i < size; ++i) bytes[i] = uint8_t(i * 7 + 1);
    return bytes;
}

// A command through the shell, as a script runs the installed tool: what it printed on standard
// output and its exit status (-1 when it could not be run).
struct ShellRun {
    std::string output;
    int status = -1;
};

inline ShellRun run_shell(const std::string& command)
{
    ShellRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

class CmosToolTest : public ::testing::Test {
protected:
    CmosToolTest()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zeltir-cmos-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    ~CmosToolTest() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::string write_image(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path(name);
    }

    std::string write_text(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    std::vector<uint8_t> read_image(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    int run(const std::vector<std::string>& args)
    {
        cmos_tool::ToolOutput out, err;
        int result = cmos_tool::run_cmos_tool(args, out, err);
        out_ = out.text();
        err_ = err.text();
        return result;
    }

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

    std::filesystem::path dir_;

private:
    std::string out_, err_;
};
