#include "app/decoding_state.h"

constinit DecodingState decoding_state;
