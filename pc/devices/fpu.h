#pragma once
#include <cstdint>
#include <optional>

#include "pc/machine_config.h"

namespace pc {

// The numeric coprocessor, as far as the coprocessor test can tell the kinds apart: whether
// FNINIT/FNSTCW answer at all, whether FDISI sets the interrupt mask bit (8087 only), and
// whether +infinity and -infinity compare equal after FNINIT (projective closure, the
// 8087/80287 default) or not (affine, the 80387).
class Fpu {
public:
    explicit Fpu(FpuKind kind) : kind_(kind) {}
    FpuKind kind() const { return kind_; }

    void fninit();
    // FNSTCW: the control word, or nothing when no coprocessor answers (memory is unchanged).
    std::optional<uint16_t> fnstcw() const;
    void fldcw(uint16_t control_word);
    void fdisi();
    // FLD1/FLDZ/FDIV gives +inf, FCHS -inf, FCOMPP: true when they compare equal.
    bool infinities_compare_equal() const;

private:
    FpuKind kind_;
    uint16_t control_word_ = 0x037F;
};

}  // namespace pc
