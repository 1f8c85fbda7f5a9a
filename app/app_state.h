// Everything ZELTIR itself keeps from call to call, in one record with the values it has at load
// written beside each field, and the names the program uses for them. A restart in the same
// process puts it back as a whole, with the CMOS decoding's record (decoding_state.h), so a
// field added here can never keep a value from the run before.
#pragma once
#include <cstdint>

#include "app/decoding_state.h"
#include "lib/machine/command_line.h"
#include "lib/menu/menu_record.h"

struct WindowRecord;

// The ten text attributes every screen of ZELTIR draws with, chosen once at start-up
// (colour_scheme.h). Each field holds a PC text attribute in its low byte (background high
// nibble, foreground low nibble).
struct ColourScheme {
    uint16_t shadow_attr;
    uint16_t bar_attr;
    uint16_t bar_select_attr;
    uint16_t menu_attr;
    uint16_t menu_select_attr;
    uint16_t backdrop_attr;
    uint16_t window_attr;
    uint16_t field_attr;
    uint16_t emphasis_attr;
    uint16_t dump_attr;

    bool operator==(const ColourScheme&) const = default;
};

// A far address in the PC's first megabyte.
struct FarPointer {
    int segment;
    int offset;

    bool operator==(const FarPointer&) const = default;
};

constexpr int IMAGE_STATUS_SIZE = 11;
// Both Clock item texts are nine characters (menu_tree.h).
constexpr int CLOCK_ITEM_SIZE = 10;
// The data file dialog's buffer (data_file.h).
constexpr int DATA_FILE_NAME_SIZE = 28;
// The device parameter block of the get-device-parameters request (its BIOS parameter block
// starts at offset 7).
constexpr int DEVICE_PARAMETERS_SIZE = 38;
// The setup form's choice field swaps texts through this buffer: the widest text and its end.
constexpr int FORM_SCRATCH_SIZE = 20;
// One piece of the enquiry letter at a time; every piece is far shorter than the buffer.
constexpr int LETTER_PIECE_SIZE = 128;

struct AppState {
    // The CMOS image's travels (cmos_image.h): the image as the process's first read found it;
    // set at load, the first read clears first_read after taking it; "(original)" or
    // " (changed)": whether cmos_image still holds what the chip held.
    CmosImage original_image = {};
    int first_read = 1;
    char image_status[IMAGE_STATUS_SIZE] = "(original)";

    // All zero until choose_colour_scheme runs.
    ColourScheme colour_scheme = {};

    // The byte editor (byte_editor.h).
    CmosImage edit_copy = {};
    int edit_index = 0;
    int edit_row = 0;
    int edit_column = 0;
    int edit_first_digit = 0;

    // The start of each fixed-disk table as the disk table view found it (disk_table_view.h).
    FarPointer disk_table_c = {};
    FarPointer disk_table_d = {};

    // What DOS last reported through its IOCTL (dos_disk_view.h).
    unsigned char device_parameters[DEVICE_PARAMETERS_SIZE] = {};

    // The menu tree (menu_tree.h), filled by init_menus; the Clock item's text.
    MenuRecord menu_bar = {};
    MenuRecord file_menu = {};
    MenuRecord view_menu = {};
    MenuRecord setup_menu = {};
    MenuRecord cmos_io_menu = {};
    MenuRecord info_menu = {};
    char clock_item_text[CLOCK_ITEM_SIZE] = "Clock OFF";

    // Start-up (start_up.h): the hex dump panel's window, the cursor's scan lines as the BIOS
    // reported them, and whether the on-screen clock's hook is installed (1 at load, start-up
    // starts the clock).
    WindowRecord* dump_window = nullptr;
    uint8_t saved_cursor_start = 0;
    uint8_t saved_cursor_end = 0;
    int clock_running = 1;

    // The name the data file dialog was given.
    char file_name[DATA_FILE_NAME_SIZE] = {};
    // The setup form's swap buffer.
    char form_scratch[FORM_SCRATCH_SIZE] = {};
    // The enquiry letter's piece in hand, and whether the printer took every piece so far.
    char letter_piece[LETTER_PIECE_SIZE] = {};
    int letter_taken = 0;
    // The arguments, read from the PSP at every start; they live as long as the program, as a
    // C start-up's do.
    CommandLine command_line = {};

    bool operator==(const AppState&) const = default;
};

extern AppState app_state;

// This record and the CMOS decoding's back to their values at load, as for a program started
// afresh. The library's layers have their own (reset_menu_state and those below it).
void reset_app_state();

inline constexpr CmosImage& original_image = app_state.original_image;
inline constexpr int& first_read = app_state.first_read;
inline constexpr char (&image_status)[IMAGE_STATUS_SIZE] = app_state.image_status;
inline constexpr ColourScheme& colour_scheme = app_state.colour_scheme;
// The copy all edits go into, taken from cmos_image when the editor starts.
inline constexpr CmosImage& edit_copy = app_state.edit_copy;
// The byte under the cursor, its panel row (0-3) and the panel column of its high digit
// (5, 8, ... 50); they always agree with the dump's layout.
inline constexpr int& edit_index = app_state.edit_index;
inline constexpr int& edit_row = app_state.edit_row;
inline constexpr int& edit_column = app_state.edit_column;
// Set when the next digit typed replaces the high digit.
inline constexpr int& edit_first_digit = app_state.edit_first_digit;
inline constexpr FarPointer& disk_table_c = app_state.disk_table_c;
inline constexpr FarPointer& disk_table_d = app_state.disk_table_d;
inline constexpr unsigned char (&device_parameters)[DEVICE_PARAMETERS_SIZE] =
    app_state.device_parameters;
inline constexpr MenuRecord& menu_bar = app_state.menu_bar;
inline constexpr MenuRecord& file_menu = app_state.file_menu;
inline constexpr MenuRecord& view_menu = app_state.view_menu;
inline constexpr MenuRecord& setup_menu = app_state.setup_menu;
inline constexpr MenuRecord& cmos_io_menu = app_state.cmos_io_menu;
inline constexpr MenuRecord& info_menu = app_state.info_menu;
inline constexpr char (&clock_item_text)[CLOCK_ITEM_SIZE] = app_state.clock_item_text;
inline constexpr WindowRecord*& dump_window = app_state.dump_window;
inline constexpr uint8_t& saved_cursor_start = app_state.saved_cursor_start;
inline constexpr uint8_t& saved_cursor_end = app_state.saved_cursor_end;
inline constexpr int& clock_running = app_state.clock_running;
