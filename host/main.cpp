#include "app/program_entry.h"
#include "host/launcher.h"

int main(int argc, char** argv) {
    return host::run_launcher(argc, argv, zeltir_main);
}
