#include "app/program_entry.h"

#include "app/app_state.h"
#include "app/cmos_image.h"
#include "app/menu_tree.h"
#include "app/start_up.h"
#include "lib/entry/line_editor.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/command_line.h"
#include "lib/machine/display_state.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/screen_driver.h"
#include "lib/menu/menu_state.h"
#include "lib/window/window.h"

namespace {

constexpr int TITLE_ROW = 0;
constexpr int TITLE_COL = 68;

}  // namespace

int asks_for_help(int argc, char** argv)
{
    if (argc < 2 || argv[1] == nullptr)
        return 0;
    const char* first = argv[1];
    return find_char(first, '?') != nullptr || find_text_nocase(first, "help") != nullptr;
}

void apply_command_line(int argc, char** argv)
{
    if (!asks_for_help(argc, argv))
        return;
    // The Info pull-down opens at once with "Help" highlighted; the stuffed Enter chooses it.
    menu_bar.selected = INFO_BAR_ITEM;
    const char enter[2] = {13, 0};
    stuff_keys(enter);
}

void reset_program_state()
{
    reset_app_state();
    reset_menu_state();
    reset_entry_state();
    reset_window_state();
    reset_machine_state();
}

int zeltir_main(int, char**)
{
    // A reset starts the program again in the same process: every layer begins from its values
    // at load, as a program loaded afresh does.
    reset_program_state();
    // What the host was given is not what DOS hands the program: the arguments come from the
    // command tail in the PSP, split as a DOS C start-up splits it.
    read_command_line(&app_state.command_line, "ZELTIR");
    start_up();
    init_menus();

    // The menu bar later paints row 0 in its own attribute and writes its items only up to
    // column 45, so the title stays visible.
    put_text_at(TITLE_ROW, TITLE_COL, "ZELTIR 1.1");

    read_cmos_into_image();

    apply_command_line(app_state.command_line.argc, app_state.command_line.argv);

    for (;;)
        run_menu_bar(&menu_bar);
}
