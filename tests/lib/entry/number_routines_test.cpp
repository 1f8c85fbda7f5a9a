#include "lib/entry/number_routines.h"

#include <gtest/gtest.h>

#include <string>

TEST(NumberReaders, TextToInt)
{
    const struct {
        const char* text;
        int value;
        // clang-format off
    } cases[] = {
        {"  -12x", -12}, {"+7", 7},       {"-", 0},        {"", 0},         {"40000", -25536},
        {"\x01\x1F 5", 5}, {"- 5", 0},    {"32767", 32767}, {"-32768", -32768}, {"65536", 0},
        {"12 34", 12},   {"--3", 0},      {"x1", 0},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(text_to_int(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberReaders, TextToUnsigned)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"640K", 640}, {"12800k", 12800}, {"0     ", 0}, {"+5", 0},
        {"-5", 0},     {" 65535", 65535}, {"65536", 0},  {"70000", 4464},
    };
    for (const auto& c : cases) EXPECT_EQ(text_to_unsigned(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberReaders, HexText)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {" 0x1aF", 0x1AF},       {"FFFFF", 0xFFFF}, {"0x", 0}, {"G1", 0},
        {"\t\n\v\f\r 7f", 0x7F}, {"0X10", 0x10},    {"", 0},   {"12g4", 0x12},
    };
    for (const auto& c : cases) EXPECT_EQ(hex_text_to_int(c.text), c.value) << '"' << c.text << '"';

    EXPECT_EQ(hex_text_to_long("0xDEADbeef"), 0xDEADBEEFu);
    EXPECT_EQ(hex_text_to_long("123456789"), 0x23456789u);  // modulo 32 bits
    EXPECT_EQ(hex_text_to_long("x12"), 0u);
}

TEST(NumberWriters, Decimal)
{
    EXPECT_STREQ(int_to_text(0), "0");
    EXPECT_STREQ(int_to_text(-1), "-1");
    EXPECT_STREQ(int_to_text(-32768), "-32768");
    EXPECT_STREQ(int_to_text(32767), "32767");
    EXPECT_STREQ(int_to_text(0xFFFF), "-1");  // the argument is a 16-bit value
    EXPECT_STREQ(uint_to_text(0xFFFF), "65535");
    EXPECT_STREQ(uint_to_text(-1), "65535");
    EXPECT_STREQ(ulong_to_text(0), "0");
    EXPECT_STREQ(ulong_to_text(4294967295u), "4294967295");
    EXPECT_STREQ(long_to_text(INT32_MIN), "-2147483648");
    EXPECT_STREQ(long_to_text(100), "100");
    EXPECT_EQ(int_to_text(5), decimal_text_buffer);
}

TEST(NumberWriters, HexShared)
{
    EXPECT_STREQ(ulong_to_hex_text(0), "0");
    EXPECT_STREQ(ulong_to_hex_text(0xABCDEF01u), "ABCDEF01");
    EXPECT_STREQ(uint_to_hex_text(0x00AF), "AF");
    EXPECT_STREQ(uint_to_hex_text(-1), "FFFF");
    EXPECT_EQ(uint_to_hex_text(1), hex_text_buffer);
    // The two shared buffers are distinct: a hex result does not spoil a decimal one.
    char* decimal = int_to_text(42);
    uint_to_hex_text(0x99);
    EXPECT_STREQ(decimal, "42");
}

TEST(NumberWriters, FixedWidthHex)
{
    char b3[3], b5[5], b9[9];
    EXPECT_STREQ(byte_to_hex2(0x0A, b3), "0A");
    EXPECT_STREQ(byte_to_hex2(0x1FF, b3), "FF");
    EXPECT_STREQ(word_to_hex4(0xAF, b5), "00AF");
    EXPECT_STREQ(word_to_hex4(0x12345, b5), "2345");
    EXPECT_STREQ(long_to_hex8(0x1Fu, b9), "0000001F");
    EXPECT_STREQ(long_to_hex8(0xFEDCBA98u, b9), "FEDCBA98");
    EXPECT_EQ(byte_to_hex2(0, b3), b3);
}

TEST(NumberWriters, DosDate)
{
    auto packed = [](int year, int month, int day) { return ((year - 1980) << 9) | (month << 5) | day; };
    EXPECT_STREQ(dos_date_to_text(packed(1999, 12, 31)), "31/12/99");
    EXPECT_STREQ(dos_date_to_text(packed(1995, 1, 2)), "02/01/95");
    EXPECT_STREQ(dos_date_to_text(packed(2005, 7, 4)), "04/07/105");
    EXPECT_STREQ(dos_date_to_text(0xFFFF), "31/15/207");  // every field at its maximum fits
    EXPECT_EQ(dos_date_to_text(0), date_text_buffer);
}
