// The bytes that each setting of the setup form stands for. Every operation rebuilds only its
// own bits of cmos_image, so the settings can be stored one at a time (the shell tool) or all
// together (the form's Enter) with the same result. The checksum is left as it is.
#pragma once

// Diskette drive 'A' (high nibble of 10h) or any other letter for B: (low nibble). Type 0 =
// none, 1-4 = 360K, 1.2M, 720K, 1.44M. Equipment bit 0 (drives installed) and bits 6-7 (their
// count less one) then follow both nibbles.
void store_diskette_type(int letter, int type);
// Fixed disk 'C' (high nibble of 12h, 19h) or any other letter for D: (low nibble, 1Ah), type
// 0-255.
void store_fixed_disk_type(int letter, int type);
// Base memory in K into 15h-16h; bit 7 of 33h says whether it is 640K.
void store_base_memory(int kilobytes);
// Extended memory in K into 17h-18h and the same into 30h-31h.
void store_extended_memory(int kilobytes);
// The primary video adapter, code 0-3 of equipment bits 4-5.
void store_video_code(int code);
// Equipment bit 1: a math coprocessor is installed.
void store_coprocessor(int installed);

// What the form's choice texts stand for: the diskette type (0 for "None ") and the video code.
int diskette_choice_type(const char* choice);
int video_choice_code(const char* choice);
