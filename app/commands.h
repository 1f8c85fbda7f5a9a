// ZELTIR's command table: every item of the menu tree runs one of these handlers, and the two
// feedback routines that all commands share.
//
// A handler takes the screen row and column just below the chosen item (where it opens its
// own window) and returns 0 to keep its pull-down open, anything else to close the menus.
#pragma once

// File
int read_cmos_file(int row, int col);
int save_cmos_file(int row, int col);
int write_file_to_cmos(int row, int col);
int quit_program(int row, int col);

// View
int show_disk_table_view(int row, int col);
int show_dos_disk_view(int row, int col);
int show_bios_disk_view(int row, int col);

// Setup
int run_setup_form(int row, int col);

// CMOS I/O
int restore_original_cmos(int row, int col);
int update_cmos(int row, int col);
int read_cmos(int row, int col);
int reboot_machine(int row, int col);
int toggle_clock(int row, int col);

// CMOS data views and the byte editor
int show_cmos_data_view(int row, int col);
int show_cmos_misc_view(int row, int col);
int run_byte_editor(int row, int col);

// Info
int show_help(int row, int col);
int show_who_and_why(int row, int col);

// Outcome of a command on the bar line: 1 flashes "Done", anything else "Aborted".
constexpr int OUTCOME_DONE = 1;
constexpr int OUTCOME_ABORTED = 0;
void flash_status(int outcome);

// A framed error message (at most 58 characters) with a tone; waits for a key.
constexpr int ERROR_MESSAGE_MAX = 58;
void error_box(const char* message);
