// What DOS reports about drives C: and D: through its generic IOCTL for block devices.
#pragma once

#include "app/app_state.h"

// The device parameter block of the get-device-parameters request, device_parameters:
// app_state.h.

// The text of a device type of the parameter block ("Floppy disk", "Fixed disk", ...).
const char* device_type_text(int device_type);
