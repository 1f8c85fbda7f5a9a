#include "host/own_cmos.h"

#include <cstdio>

#include "pc/devices/rtc.h"
#include "pc/machine.h"
#include "store/battery_file.h"
#include "store/printable_name.h"

namespace host {

OwnCmos::OwnCmos(std::string path, bool writing) : device_(std::move(path), writing), writing_(writing) {}

std::unique_ptr<OwnCmos> OwnCmos::open(pc::MachineConfig& config, bool writing) {
    const std::string path = config.battery_file.string();
    if (path.empty() || !store::is_nvram_device(path)) return nullptr;
    try {
        std::unique_ptr<OwnCmos> own(new OwnCmos(path, writing));
        store::UnknownBytes unknown = 0;
        // The clock comes from the PC's time: the chip's clock bytes are not read as the time.
        std::vector<uint8_t> chip = store::read_machine_cmos(own->device_, unknown);
        own->held_ = store::nvram_from_chip(chip);
        config.chip_bytes = std::move(chip);
        config.chip_bytes_reason = writing ? "it is the machine's own CMOS"
                                           : "it is the machine's own CMOS, written only with --write-cmos";
        return own;
    } catch (const store::NvramError& e) {
        throw pc::StartupError(e.what());
    }
}

void OwnCmos::attach(pc::Machine& machine) {
    if (!writing_) return;
    machine.rtc().set_write_listener(
        [this](uint8_t address, uint8_t value) { write_through(address, value); });
}

void OwnCmos::write_through(uint8_t address, uint8_t value) {
    if (address < store::NVRAM_FIRST_ADDRESS || address >= store::NVRAM_CHIP_SIZE) return;
    if (held_[address - store::NVRAM_FIRST_ADDRESS] == value) return;
    try {
        device_.write_byte(address, value);
        written_.insert(address);
        // The driver has set the checksum bytes meanwhile.
        held_ = device_.read();
    } catch (const store::NvramError& e) {
        throw store::BatteryError(std::string(e.what()) + " (writing " + store::address_list({address}) +
                                  "; " +
                                  (written_.empty() ? std::string("nothing was written before")
                                                    : "written before: " + store::address_list(written_)) +
                                  ")");
    }
}

void OwnCmos::tell(pc::Machine& machine) const {
    const std::string name = store::quoted_name(device_.path());
    const char* path = name.c_str();
    if (!writing_) {
        if (machine.rtc().dirty())
            std::fprintf(stderr,
                         "zeltir: %s was not written (--write-cmos writes through to it); the CMOS "
                         "changes of this run stayed in the PC's chip\n",
                         path);
        return;
    }
    if (written_.empty()) {
        std::fprintf(stderr, "zeltir: nothing was written to %s\n", path);
        return;
    }
    std::fprintf(stderr, "zeltir: wrote %s at %s (the nvram driver set the checksum 2Eh-2Fh after each)\n",
                 path, store::address_list(written_).c_str());
}

}  // namespace host
