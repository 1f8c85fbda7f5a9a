#include "app/shadowed_window.h"

#include "app/colour_scheme.h"

WindowRecord* open_shadowed_window(int top, int left, int bottom, int right)
{
    return open_window(top, left, bottom, right, colour_scheme.window_attr,
                       colour_scheme.window_attr, colour_scheme.shadow_attr,
                       WF_FRAME | WF_SHADOW | WF_SHADOW_ATTR);
}
