#!/usr/bin/env bash
# zeltir-cmos links the CMOS decoding and the CMOS images as files and devices, and nothing of
# the windows, menus, data entry, machine services, the PC, the launcher or the terminal: their
# symbols are not in its binary.
# Usage: links_no_screen_code_test.sh ZELTIR_CMOS_BINARY
set -euo pipefail
export LC_ALL=C
binary=$1
symbols=$(nm -C --defined-only "$binary")
# The decoding is there, so that an empty or unreadable symbol table cannot pass.
grep -q ' describe_fixed_disk(' <<<"$symbols" || { echo "no decoding in $binary" >&2; exit 1; }
# So are the images' files, which it reads and writes.
grep -q ' store::BatteryFile::write(' <<<"$symbols" || { echo "no battery file in $binary" >&2; exit 1; }
# One operation of each library that must stay out, and anything of the PC, the launcher and
# the terminal.
forbidden=' (open_window|put_text_at|run_menu_bar|show_popup_choice|edit_line|get_key|clock_on|attach_machine|show_hex_dump|start_up)\(|pc::|host::|term::'
if found=$(grep -E "$forbidden" <<<"$symbols"); then
  echo "zeltir-cmos holds code it must not link:" >&2
  echo "$found" >&2
  exit 1
fi
