// The program's arguments as a DOS C start-up makes them: from the command tail that DOS leaves
// in the program segment prefix, not from anything the host was given.
#pragma once

// The tail holds at most 127 characters, so at most 64 arguments.
constexpr int COMMAND_TAIL_MAX = 127;
constexpr int COMMAND_LINE_MAX_ARGS = 1 + 64;

struct CommandLine {
    int argc;
    char* argv[COMMAND_LINE_MAX_ARGS + 1];  // argv[argc] is null
    char text[COMMAND_TAIL_MAX + COMMAND_LINE_MAX_ARGS + 16];

    bool operator==(const CommandLine&) const = default;
};

// Splits the command tail at PSP:80h into `line`: blanks and tabs separate arguments, double
// quotes group blanks into one (the quotes themselves are dropped, "" is an empty argument).
// argv[0] is `program_name`, cut to 15 characters.
void read_command_line(CommandLine* line, const char* program_name);
