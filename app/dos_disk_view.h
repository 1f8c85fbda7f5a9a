// What DOS reports about drives C: and D: through its generic IOCTL for block devices.
#pragma once

// The device parameter block of the get-device-parameters request (its BIOS parameter block
// starts at offset 7).
constexpr int DEVICE_PARAMETERS_SIZE = 38;
extern unsigned char device_parameters[DEVICE_PARAMETERS_SIZE];

// The text of a device type of the parameter block ("Floppy disk", "Fixed disk", ...).
const char* device_type_text(int device_type);
