#include "app/app_state.h"

constinit AppState app_state;

void reset_app_state()
{
    app_state = AppState{};
    decoding_state = DecodingState{};
}
