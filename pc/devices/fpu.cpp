#include "pc/devices/fpu.h"

namespace pc {

void Fpu::fninit() {
    // FNINIT: all exceptions masked, 64-bit precision, round to nearest; the 8087 and 80287
    // come up in projective infinity (bit 12 clear), which the 80387 ignores.
    control_word_ = 0x037F;
}

std::optional<uint16_t> Fpu::fnstcw() const {
    if (kind_ == FpuKind::none) return std::nullopt;
    return control_word_;
}

void Fpu::fldcw(uint16_t control_word) {
    if (kind_ == FpuKind::none) return;
    control_word_ = control_word;
}

void Fpu::fdisi() {
    // Only the 8087 has an interrupt mask in its control word (bit 7); later chips treat
    // FDISI as a no-op.
    if (kind_ == FpuKind::i8087) control_word_ |= 0x0080;
}

bool Fpu::infinities_compare_equal() const {
    if (kind_ == FpuKind::i80387) return false;  // affine only
    // 8087/80287: bit 12 (infinity control) 0 = projective, where both infinities are one.
    return (control_word_ & 0x1000) == 0;
}

}  // namespace pc
