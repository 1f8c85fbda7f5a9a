#include "lib/entry/entry_state.h"

#include "lib/entry/text_state.h"

constinit EntryState entry_state;

void reset_entry_state()
{
    entry_state = EntryState{};
    text_state = TextState{};
}
