// The Info menu's Help command: the help text in a window, a page of 14 lines at a time.
#pragma once

// The command handler: the window starts at `row` and always spans columns 5 to 73, so the
// column is not used. PgUp and PgDn page, Esc leaves; any other key shows the page again.
// Returns 0.
int show_help(int row, int col);

// Clears the current window and prints the page whose first line is `first`.
void show_help_page(int first);
