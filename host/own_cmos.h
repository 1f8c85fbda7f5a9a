#pragma once
// zeltir --cmos /dev/nvram: the PC's chip starts from the machine's own CMOS (0Eh-7Fh from the
// nvram driver; the clock is the PC's, that is the host's), and no file is kept. By default
// nothing reaches the device: the program's writes stay in the chip for the run and the exit
// says so. With --write-cmos each byte of 0Eh and up that the program writes with a new value
// goes to the device at that moment (the clock bytes never: the host's clock is not the
// program's to set), and the exit lists the addresses written.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pc/machine_config.h"
#include "store/nvram_device.h"

namespace pc {
class Machine;
}

namespace host {

class OwnCmos {
public:
    // Empty when `config.battery_file` is not the device. Otherwise opens it (for writing when
    // `writing`) and puts its bytes into `config` as the chip's. Throws pc::StartupError with
    // the device's refusal: nothing is read or written then.
    static std::unique_ptr<OwnCmos> open(pc::MachineConfig& config, bool writing);

    // After power-on, so that POST's own writes stay in the chip: from now on the program's
    // writes go through (when writing). A write the device refuses throws store::BatteryError,
    // which ends the run.
    void attach(pc::Machine& machine);

    // The exit's line on standard error: what was written, or that nothing was.
    void tell(pc::Machine& machine) const;

private:
    OwnCmos(std::string path, bool writing);
    void write_through(uint8_t address, uint8_t value);

    store::NvramDevice device_;
    bool writing_;
    std::vector<uint8_t> held_;  // what the device holds, 114 bytes
    std::set<uint8_t> written_;
};

}  // namespace host
