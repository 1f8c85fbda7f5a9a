// All of LUVOS's machine services in one include.
#pragma once
#include "lib/machine/display_setup.h"
#include "lib/machine/display_state.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/machine_link.h"
#include "lib/machine/screen_clock.h"
#include "lib/machine/screen_driver.h"
#include "lib/machine/sound.h"
#include "lib/machine/timing.h"
