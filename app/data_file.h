// The CMOS data file: the 64 bytes of the CmosImage, addresses 00h-3Fh in order, no header.
// The File-menu commands that load the image from such a file, save it to one, and load one
// straight into the chip. Their handlers are declared with the rest of the command table.
#pragma once
#include "app/commands.h"

constexpr const char* DEFAULT_DATA_FILE_NAME = "CMOS.DAT";
// The longest name the dialog's field takes (its buffer: DATA_FILE_NAME_SIZE, app_state.h).
constexpr int DATA_FILE_NAME_MAX = 26;

// Open modes and the attribute of a created file, as DOS numbers them.
constexpr int OPEN_FOR_READING = 0;
constexpr int OPEN_FOR_WRITING = 1;
constexpr int NORMAL_FILE = 0;
