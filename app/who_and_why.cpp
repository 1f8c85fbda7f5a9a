#include "app/who_and_why.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "app/colour_scheme.h"
#include "app/commands.h"
#include "app/contact_text.h"
#include "app/shadowed_window.h"
#include "lib/entry/number_routines.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

constexpr int TITLE_TOP_RIGHT = 2;
constexpr int PROMPT_ROW = 16;

struct ScreenLine {
    int row;
    int col;
    const char* text;
};

// clang-format off
constexpr ScreenLine SCREEN_TEXT[] = {
    {1, 4, "ZELTIR is one of the sample programs"},
    {2, 1, "for LUVOS library. We support C, C++,"},
    {3, 1, "BASIC, FORTRAN and PROLOG."},
    {4, 4, "LUVOS includes over 550 functions"},
    {5, 1, "aimed to ease your life (and wallet)."},
    {6, 1, "Screen designer, very fast auto detect"},
    {7, 1, "graphics with screen grabber, data entry"},
    {8, 1, "and easy to use screen designer are just"},
    {9, 1, "few examples from LUVOS's repertoire."},
    {10, 4, "Please feel free to contact us on the"},
    {11, 1, "following address :"},
    {14, 1, "If you are one of those lazy geniuses,"},
    {15, 1, "please turn printer ON and press 'F1'..."},
    {16, 1, "or any other key to skip printing."},
};
// clang-format on

// DOS's standard printer handle (PRN).
constexpr int PRINTER_HANDLE = 4;

// Hands one piece of the letter to DOS as it stands: DOS adds no carriage return to a line
// feed and keeps tabs. Once a piece is not taken whole, the rest is not sent.
LUVOS_PRINTF(1, 2) void print_letter(const char* format, ...)
{
    if (!app_state.letter_taken)
        return;
    va_list args;
    va_start(args, format);
    int length = vsnprintf(app_state.letter_piece, sizeof app_state.letter_piece, format, args);
    va_end(args);
    if (length < 0 || length >= int(sizeof app_state.letter_piece)) {
        app_state.letter_taken = 0;
        return;
    }
    if (length > 0 && file_write(PRINTER_HANDLE, length, app_state.letter_piece) != length)
        app_state.letter_taken = 0;
}

// DOS's commit (function 68h) on the printer handle ends the print job: a spooler behind the
// printer says only then whether it took the letter.
int end_print_job()
{
    RegisterBlock regs{};
    regs.ax = 0x6800;
    regs.bx = PRINTER_HANDLE;
    return (call_interrupt(0x21, &regs, &regs) & 1) == 0;
}

}  // namespace

int print_enquiry_letter(int dos_date)
{
    app_state.letter_taken = 1;
    print_letter("\t\t\t\t\t\t\t%s\n", dos_date_to_text(dos_date));
    for (int i = 0; CONTACT_LETTER_LINES[i] != nullptr; ++i)
        print_letter("%s\n", CONTACT_LETTER_LINES[i]);
    print_letter("\n\n\n");
    print_letter("\tDear Sirs,\n");
    print_letter("\t\tplease send me more info on the following:\n\n");
    print_letter("\t1)\tLUVOS library for .......... language.\n\n");
    print_letter("\t2)\tGRENIT system protection/DOS navigator software\n\n");
    print_letter("\t3)\tMALVENO copy protection software\n\n");
    print_letter("\tMy address is:");
    // The job is ended even after a failed piece, so that the printer is not left holding
    // half a letter.
    int ended = end_print_job();
    return app_state.letter_taken && ended;
}

int show_who_and_why(int row, int col)
{
    WindowRecord* window = open_shadowed_window(row, col - 10, row + 19, col + 33);
    if (window == nullptr)
        return 1;
    print_title(TITLE_TOP_RIGHT, colour_scheme.bar_attr, " Marketing Dept. ");
    for (const ScreenLine& line : SCREEN_TEXT)
        print_at(line.row, line.col, line.text);
    print_at(12, 1, CONTACT_SCREEN_LINES[0]);
    print_at(13, 1, CONTACT_SCREEN_LINES[1]);

    if (get_key() == KEY_F1) {
        if (printer_ready()) {
            // Eleven characters and 23 blanks cover the 34 of the line they replace.
            print_at(PROMPT_ROW, 1, "Printing...                       ");
            uint16_t time = 0, date = 0;
            dos_file_stamp(&time, &date);
            if (print_enquiry_letter(date)) {
                print_at(PROMPT_ROW, 1, "Printing done.");
            } else {
                error_box("Printer did not take the letter !");
                // "Printing..." must not stay behind as if the letter were still on its way.
                print_at(PROMPT_ROW, 1, "Printing failed.");
            }
        } else {
            error_box("Printer not ready !");
        }
    }
    wait_any_key();
    close_window(window);
    return 1;
}
