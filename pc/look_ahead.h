#pragma once
// A look into the PC's future that leaves no trace: the probe runs in a copy of this process
// (fork), where whatever it does to the machine and to the program is thrown away with the
// copy. Only the numbers it hands back arrive here.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pc {

// Runs `probe` in a copy of the process and returns its numbers; nothing when no copy could be
// made, or the probe failed, or it did not answer within `timeout_ms` (the copy is then
// killed). The copy takes no signal, and it ends as soon as it has answered, without
// destructors or exit handlers, so that it touches none of this process's files, terminal or
// locks on its way out.
std::optional<std::vector<uint32_t>> run_in_copy(const std::function<std::vector<uint32_t>()>& probe,
                                                 int timeout_ms);

// The same, where the copy goes on from the call itself, as a forked child does: in the copy
// `in_copy` is true, and the copy must end with answer_from_copy wherever it stands (it never
// returns to where this process would go on). Here `answer` holds the copy's numbers, as
// run_in_copy returns them.
struct Copy {
    bool in_copy = false;
    std::optional<std::vector<uint32_t>> answer;
};
Copy go_on_in_copy(int timeout_ms);

// In the copy: hands the numbers back and ends the copy at once, without unwinding.
[[noreturn]] void answer_from_copy(std::vector<uint32_t> numbers);

// Waits for the copies that have answered but not yet ended (each is otherwise reaped at a
// later look, so that no look waits for its copy's end).
void end_copies();

}  // namespace pc
