#include "support/test_pc.h"

#include <stdlib.h>

#include <cstdio>
#include <stdexcept>

#include "lib/machine/machine_link.h"

namespace test_support {

namespace fs = std::filesystem;

TestPc::TestPc(const std::string& kind)
{
    std::string pattern = (fs::temp_directory_path() / ("zeltir-" + kind + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory for " + pattern);
    dir_ = pattern;
    fs::create_directory(c_dir());
    config.battery_file = dir_ / "cmos.bin";
    config.drives[2] = c_dir();
    config.printer.kind = pc::PrinterConfig::Kind::file;
    config.printer.file = dir_ / "printer.txt";
    config.time.kind = pc::TimeConfig::Kind::virtual_;
    config.time.start_local_seconds = TEST_START;
}

TestPc::~TestPc()
{
    shut_down();
    std::error_code ignored;
    // A test may have taken the rights away to see a refusal.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
}

void TestPc::shut_down()
{
    if (attached_) attach_machine(nullptr);
    attached_ = false;
    machine_.reset();
}

pc::Machine& TestPc::build()
{
    shut_down();
    machine_ = std::make_unique<pc::Machine>(config);
    return *machine_;
}

pc::Machine& TestPc::boot()
{
    build().power_on();
    machine_->set_frontend(&frontend);
    return *machine_;
}

void TestPc::attach()
{
    attach_machine(machine_.get());
    attached_ = true;
}

void TestPc::write_battery(const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(config.battery_file.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + config.battery_file.string());
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

uint16_t page_cell(pc::Machine& machine, int row, int col, int cols, uint16_t segment)
{
    return machine.peek16(segment, uint16_t((row * cols + col) * 2));
}

std::string page_text(pc::Machine& machine, int row, int col, int length, int cols, uint16_t segment)
{
    std::string text;
    for (int i = 0; i < length; ++i) text += char(page_cell(machine, row, col + i, cols, segment) & 0xFF);
    return text;
}

std::string view_text(const pc::VideoView& view, int row, int first, int count)
{
    std::string text;
    for (int col = first; col < first + count && col < view.cols; ++col)
        text.push_back(char(view.cells[size_t(row * view.cols + col)] & 0xFF));
    return text;
}

std::vector<std::pair<uint32_t, uint32_t>> take_tones(pc::Machine& machine)
{
    std::vector<std::pair<uint32_t, uint32_t>> tones;
    for (const pc::Tone& tone : machine.take_tones()) tones.emplace_back(tone.frequency_hz, tone.duration_ms);
    return tones;
}

}  // namespace test_support
