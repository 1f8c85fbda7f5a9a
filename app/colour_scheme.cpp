#include "app/colour_scheme.h"

void choose_colour_scheme(int mode)
{
    colour_scheme = (mode == 7) ? MONOCHROME_SCHEME : COLOUR_SCHEME;
}
