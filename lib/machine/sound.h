// The speaker, driven through the interval timer's counter 2 and the speaker gate.
#pragma once

// Sounds about `frequency` Hz (21-65535) for `duration` units (1 ms each on this PC) and
// silences the speaker again before it returns.
void sound_tone(int frequency, int duration);

// Rings the console bell through DOS (character 07h to standard output).
void dos_beep();
