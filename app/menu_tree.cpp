#include "app/menu_tree.h"

#include <iterator>

#include "app/colour_scheme.h"
#include "app/commands.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_driver.h"
#include "lib/machine/sound.h"
#include "lib/machine/timing.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

const char* const bar_items[] = {" File ", " View ", " Setup ", " CMOS I/O ", " Info "};
MenuRecord* const bar_sub_menus[] = {&file_menu, &view_menu, &setup_menu, &cmos_io_menu,
                                     &info_menu};

const char* const file_items[] = {"Read CMOS file", "Save CMOS data to file", "Write file to CMOS",
                                  "Quit"};
const MenuHandler file_handlers[] = {read_cmos_file, save_cmos_file, write_file_to_cmos,
                                     quit_program};

const char* const view_items[] = {"Disk table view", "CMOS data view", "CMOS misc. data",
                                  "DOS disk data", "BIOS disk data"};
const MenuHandler view_handlers[] = {show_disk_table_view, show_cmos_data_view, show_cmos_misc_view,
                                     show_dos_disk_view, show_bios_disk_view};

const char* const setup_items[] = {"CMOS Setup", "Edit CMOS"};
const MenuHandler setup_handlers[] = {run_setup_form, run_byte_editor};

// The empty text is a separator line, never selectable.
const char* const cmos_io_items[] = {
    "Restore original CMOS", "Update CMOS", "Read CMOS", "", "Reboot", clock_item_text};
const MenuHandler cmos_io_handlers[] = {restore_original_cmos, update_cmos, read_cmos, nullptr,
                                        reboot_machine,        toggle_clock};

const char* const info_items[] = {"Help", "Who and why ?"};
const MenuHandler info_handlers[] = {show_help, show_who_and_why};

// Every item has its handler (or its sub-menu) at the same place.
static_assert(std::size(bar_items) == std::size(bar_sub_menus));
static_assert(std::size(file_items) == std::size(file_handlers));
static_assert(std::size(view_items) == std::size(view_handlers));
static_assert(std::size(setup_items) == std::size(setup_handlers));
static_assert(std::size(cmos_io_items) == std::size(cmos_io_handlers));
static_assert(std::size(info_items) == std::size(info_handlers));

constexpr int PULL_DOWN_FLAGS = WF_FRAME | WF_SHADOW | WF_SHADOW_ATTR;

void init_pull_down(MenuRecord* menu, const char* const* items, int count,
                    const MenuHandler* handlers)
{
    menu->left_col = 0;  // both placed by the bar when it opens the pull-down
    menu->top_row = 0;
    menu->items = items;
    menu->disabled_mask = 0;
    menu->item_count = uint16_t(count);
    menu->normal_attr = colour_scheme.menu_attr;
    menu->highlight_attr = colour_scheme.menu_select_attr;
    menu->disabled_attr = 0;
    menu->frame_attr = colour_scheme.menu_attr;
    menu->shadow_attr = colour_scheme.shadow_attr;
    menu->window_flags = PULL_DOWN_FLAGS;
    menu->sub_menus = nullptr;
    menu->handlers = handlers;
    menu->selected = -1;
    menu->window = nullptr;
}

}  // namespace

void init_menus()
{
    menu_bar.left_col = 0;
    menu_bar.top_row = 0;
    menu_bar.items = bar_items;
    menu_bar.disabled_mask = 0;
    menu_bar.item_count = uint16_t(std::size(bar_items));
    menu_bar.normal_attr = colour_scheme.bar_attr;
    menu_bar.highlight_attr = colour_scheme.bar_select_attr;
    menu_bar.disabled_attr = 0;
    menu_bar.frame_attr = colour_scheme.bar_attr;
    menu_bar.shadow_attr = colour_scheme.shadow_attr;
    menu_bar.window_flags = 0;
    menu_bar.sub_menus = bar_sub_menus;
    menu_bar.handlers = nullptr;
    menu_bar.selected = -1;  // first item highlighted, no pull-down open
    menu_bar.window = nullptr;

    init_pull_down(&file_menu, file_items, int(std::size(file_items)), file_handlers);
    init_pull_down(&view_menu, view_items, int(std::size(view_items)), view_handlers);
    init_pull_down(&setup_menu, setup_items, int(std::size(setup_items)), setup_handlers);
    init_pull_down(&cmos_io_menu, cmos_io_items, int(std::size(cmos_io_items)), cmos_io_handlers);
    init_pull_down(&info_menu, info_items, int(std::size(info_items)), info_handlers);
}

namespace {

constexpr int STATUS_ROW = 0;
constexpr int STATUS_COL = 58;

}  // namespace

void flash_status(int outcome)
{
    sound_tone(5000, 10);
    put_text_attr(STATUS_ROW, STATUS_COL, colour_scheme.window_attr,
                  outcome == OUTCOME_DONE ? "Done" : "Aborted");
    delay_dos_time(0, 0, 66);
    // Seven cells: as long as the longer word, so either leaves nothing behind.
    put_text_attr(STATUS_ROW, STATUS_COL, colour_scheme.bar_attr, "       ");
}

void error_box(const char* message)
{
    sound_tone(500, 50);
    WindowRecord* box = open_window(10, 10, 15, 70, 0x70, 0x70, colour_scheme.shadow_attr,
                                    WF_FRAME | WF_SHADOW | WF_SHADOW_ATTR);
    if (box != nullptr) {
        print_title(0, 0x0C, " ERROR ");
        // A message longer than the box would run into the frame; start it at the left edge.
        int length = text_length(message);
        int col = length < ERROR_MESSAGE_MAX ? (ERROR_MESSAGE_MAX - length) / 2 : 0;
        print_at(1, col, message);
        print_at(3, 1, "Press any key to continue...");
    }
    // Type-ahead is not discarded: a key already waiting closes the box at once.
    wait_any_key();
    close_window(box);
}
