// The Info menu's "Who and why ?" command: a word from the makers, and on F1 a ready-made
// enquiry letter to them on the printer.
#pragma once

// The command handler: the window's top-left corner is at (row, col - 10). Waits for one key
// after the printing or the skip, closes the window and returns 1, which closes the Info
// pull-down.
int show_who_and_why(int row, int col);

// Writes the enquiry letter, dated `dos_date` (packed DOS date), to the DOS printer and ends
// the print job. 1 when the printer took all of it, else 0.
int print_enquiry_letter(int dos_date);
