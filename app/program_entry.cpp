#include "app/program_entry.h"

int zeltir_main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    for (;;) {
    }
}
