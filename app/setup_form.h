// The CMOS setup form: the essential settings of an AT picked from choice lists and spin
// fields, rebuilt into the CmosImage on Enter. The chip is written only by Update CMOS. Its
// handler, run_setup_form, is declared with the rest of the command table.
#pragma once
#include "app/commands.h"

// The accept step without the screen: rebuilds 10h, 12h, 14h-1Ah, 30h, 31h and bit 7 of 33h
// of cmos_image from the first entries of the choice lists, the two fixed-disk values and the
// coprocessor detected at this moment. Every other byte, the checksum included, stays.
void store_setup_choices();
