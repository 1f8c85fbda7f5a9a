#include "app/cmos_image.h"

#include "app/hex_dump.h"
#include "lib/machine/dos_bios.h"

// Each index/data pair runs with interrupts off, so that no handler (the BIOS clock services
// included) can move the index register between the two accesses.
int read_cmos_byte(int index)
{
    disable_interrupts();
    out_byte(CMOS_INDEX_PORT, index & 0xFF);
    int value = in_byte(CMOS_DATA_PORT);
    enable_interrupts();
    return value & 0xFF;
}

void write_cmos_byte(int index, int value)
{
    disable_interrupts();
    out_byte(CMOS_INDEX_PORT, index & 0xFF);
    out_byte(CMOS_DATA_PORT, value & 0xFF);
    enable_interrupts();
}

void read_cmos_into_image()
{
    for (int address = 0; address <= CMOS_LAST_CHIP_ADDRESS; ++address)
        cmos_image.bytes[address] = uint8_t(read_cmos_byte(address));
    if (first_read)
        mem_move(original_image.bytes, cmos_image.bytes, CMOS_IMAGE_SIZE);
    first_read = 0;
    show_hex_dump();
}

void write_image_to_cmos(CmosImage* source)
{
    // The original copy goes back with the checksum it was read with.
    if (source == &cmos_image && checksum_differs()) {
        cmos_image.bytes[CMOS_CHECKSUM_HIGH] = uint8_t(checksum_sum >> 8);
        cmos_image.bytes[CMOS_CHECKSUM_LOW] = uint8_t(checksum_sum);
    }
    store_dos_date(source);
    store_dos_time(source);
    for (int address = 0; address <= CMOS_LAST_CHIP_ADDRESS; ++address)
        write_cmos_byte(address, source->bytes[address]);
    show_hex_dump();
}

namespace {

// A clock byte in the form the image's register B gives the chip, so that the chip reads back
// the time that was stamped.
uint8_t clock_byte(const CmosImage* image, int value)
{
    if (image->bytes[CMOS_STATUS_B] & CMOS_MODE_BINARY)
        return uint8_t(value);
    return uint8_t(int_to_bcd(value));
}

uint8_t hours_byte(const CmosImage* image, int hour)
{
    if (image->bytes[CMOS_STATUS_B] & CMOS_MODE_24_HOUR)
        return clock_byte(image, hour);
    // 12-hour clock: 12, 1 .. 11, with the PM bit from noon on.
    int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return uint8_t(clock_byte(image, twelve) | (hour >= 12 ? CMOS_HOURS_PM_BIT : 0));
}

}  // namespace

void store_dos_date(CmosImage* destination)
{
    RegisterBlock regs{};
    regs.ax = 0x2A00;
    call_interrupt(0x21, &regs, &regs);
    // DOS counts the days of the week from 0 = Sunday, the chip (and every BIOS that reads it)
    // from 1 = Sunday: DOS's day as it stands would put Saturday down as Friday and Sunday as
    // 00h, which the chip never holds.
    destination->bytes[CMOS_DAY_OF_WEEK] = uint8_t((regs.ax & 0xFF) + 1);
    destination->bytes[CMOS_DAY_OF_MONTH] = clock_byte(destination, regs.dx & 0xFF);
    destination->bytes[CMOS_MONTH] = clock_byte(destination, regs.dx >> 8);
    destination->bytes[CMOS_YEAR] = clock_byte(destination, regs.cx % 100);
    // The chip counts only the year within the century: BIOSes and systems take the century
    // from 32h, so a 2026 stamp beside a 19h there would read as 1926. 32h lies outside the
    // checksummed area.
    destination->bytes[CMOS_CENTURY] = clock_byte(destination, regs.cx / 100);
}

void store_dos_time(CmosImage* destination)
{
    RegisterBlock regs{};
    regs.ax = 0x2C00;
    call_interrupt(0x21, &regs, &regs);
    destination->bytes[CMOS_SECONDS] = clock_byte(destination, regs.dx >> 8);
    destination->bytes[CMOS_MINUTES] = clock_byte(destination, regs.cx & 0xFF);
    destination->bytes[CMOS_HOURS] = hours_byte(destination, regs.cx >> 8);
}
