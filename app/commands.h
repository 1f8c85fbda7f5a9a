// ZELTIR's commands: every item of the menu tree runs one of these handlers. Each takes the
// screen row and column just below the chosen item and returns 0 to keep its pull-down open,
// anything else to close the menus.
#pragma once

// File
int quit_program(int row, int col);
