#pragma once
// The kernel's nvmem file of the RTC itself (store/nvram_layout.h has its layout): a file of sysfs,
// read and written in place, a byte at its offset. Unlike /dev/nvram it reads whatever the
// checksum, and its writes leave 2Eh-2Fh as they are: whoever writes it keeps the checksum.
#include <string>
#include <vector>

#include "store/nvram_device.h"

namespace store {

// Whether `path` is such a file: named nvmem, on sysfs.
bool is_nvmem_file(const std::string& path);

// Its 242 bytes. Throws NvramError.
std::vector<uint8_t> read_nvmem(const std::string& path);
// The bytes of `wanted` that differ from `held` (both 242, the file's layout), each written at
// its offset, in address order; on an error those already written are put back. Returns their
// addresses. Throws NvramError.
std::vector<uint8_t> write_nvmem_changes(const std::string& path, const std::vector<uint8_t>& held,
                                         const std::vector<uint8_t>& wanted);

}  // namespace store
