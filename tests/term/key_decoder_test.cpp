#include "term/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace term {
namespace {

using Keys = std::vector<uint16_t>;

// Everything the decoder makes of `bytes` arriving at once, with the Esc wait run out.
Keys decode_all(KeyDecoder& decoder, const std::string& bytes) {
    Keys keys = decoder.feed(bytes, 0);
    const Keys late = decoder.expire(ESC_DELAY_NS);
    keys.insert(keys.end(), late.begin(), late.end());
    return keys;
}

Keys decode_all(const std::string& bytes) {
    KeyDecoder decoder;
    return decode_all(decoder, bytes);
}

struct Case {
    const char* bytes;
    Keys keys;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(decode_all(c.bytes), c.keys) << "input: " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, PlainCharactersWithUsScanCodes) {
    check({
        {"a", {0x1E61}}, {"A", {0x1E41}},          {"z", {0x2C7A}},  {"1", {0x0231}}, {"0", {0x0B30}},
        {" ", {0x3920}}, {"!", {0x0221}},          {"@", {0x0340}},  {"-", {0x0C2D}}, {"_", {0x0C5F}},
        {"=", {0x0D3D}}, {"[", {0x1A5B}},          {"}", {0x1B7D}},  {";", {0x273B}}, {"\"", {0x2822}},
        {"`", {0x2960}}, {"~", {0x297E}},          {"\\", {0x2B5C}}, {",", {0x332C}}, {">", {0x343E}},
        {"?", {0x353F}}, {"x1", {0x2D78, 0x0231}},
    });
}

TEST(KeyDecoder, ControlCharacters) {
    check({
        {"\r", {0x1C0D}},
        {"\t", {0x0F09}},
        {"\x7f", {0x0E08}},
        {"\b", {0x0E08}},
        {"\x01", {0x1E01}},
        {"\x1a", {0x2C1A}},
        {"\x03", {0x2E03}},
        {"\x13", {0x1F13}},
    });
    EXPECT_EQ(decode_all(std::string(1, '\0')), Keys{0x0300});
}

TEST(KeyDecoder, CursorAndEditingKeysInEveryForm) {
    check({
        {"\x1b[A", {0x4800}},  {"\x1bOA", {0x4800}},  {"\x1b[B", {0x5000}},  {"\x1bOB", {0x5000}},
        {"\x1b[C", {0x4D00}},  {"\x1b[D", {0x4B00}},  {"\x1bOD", {0x4B00}},  {"\x1b[H", {0x4700}},
        {"\x1bOH", {0x4700}},  {"\x1b[1~", {0x4700}}, {"\x1b[7~", {0x4700}}, {"\x1b[F", {0x4F00}},
        {"\x1bOF", {0x4F00}},  {"\x1b[4~", {0x4F00}}, {"\x1b[8~", {0x4F00}}, {"\x1b[5~", {0x4900}},
        {"\x1b[6~", {0x5100}}, {"\x1b[2~", {0x5200}}, {"\x1b[3~", {0x5300}}, {"\x1b[Z", {0x0F00}},
    });
}

TEST(KeyDecoder, FunctionKeysOfXtermLinuxAndRxvt) {
    check({
        {"\x1bOP", {0x3B00}},
        {"\x1bOQ", {0x3C00}},
        {"\x1bOR", {0x3D00}},
        {"\x1bOS", {0x3E00}},
        {"\x1b[11~", {0x3B00}},
        {"\x1b[12~", {0x3C00}},
        {"\x1b[13~", {0x3D00}},
        {"\x1b[14~", {0x3E00}},
        {"\x1b[15~", {0x3F00}},
        {"\x1b[17~", {0x4000}},
        {"\x1b[18~", {0x4100}},
        {"\x1b[19~", {0x4200}},
        {"\x1b[20~", {0x4300}},
        {"\x1b[21~", {0x4400}},
        {"\x1b[[A", {0x3B00}},
        {"\x1b[[B", {0x3C00}},
        {"\x1b[[E", {0x3F00}},
    });
}

TEST(KeyDecoder, ModifiedKeys) {
    check({
        {"\x1b[1;5D", {0x7300}},
        {"\x1b[1;5C", {0x7400}},
        {"\x1b[1;5H", {0x7700}},
        {"\x1b[1;5F", {0x7500}},
        {"\x1b[5;5~", {0x8400}},
        {"\x1b[6;5~", {0x7600}},
        {"\x1b[1;2A", {0x4800}},
        {"\x1b[1;3B", {0x5000}},
        {"\x1b[1;2P", {0x5400}},
        {"\x1b[1;5P", {0x5E00}},
        {"\x1b[1;3P", {0x6800}},
        {"\x1b[21;2~", {0x5D00}},
        {"\x1b[21;5~", {0x6700}},
        {"\x1b[21;3~", {0x7100}},
        {"\x1b[11^", {0x5E00}},
        {"\x1b[2$", {0x5200}},
        {"\x1bOd", {0x7300}},
        {"\x1bO5P", {0x5E00}},
    });
}

TEST(KeyDecoder, ApplicationKeypad) {
    check({{"\x1bOp", {0x5230}},
           {"\x1bOw", {0x4737}},
           {"\x1bOM", {0x1C0D}},
           {"\x1bOk", {0x4E2B}},
           {"\x1bOm", {0x4A2D}}});
}

TEST(KeyDecoder, AltAsEscPrefixAndMetaBit) {
    check({
        {"\x1b"
         "a",
         {0x1E00}},
        {"\x1b"
         "A",
         {0x1E00}},
        {"\x1bx", {0x2D00}},
        {"\x1b"
         "1",
         {0x7800}},
        {"\x1b"
         "0",
         {0x8100}},
        {"\x1b-", {0x8200}},
        {"\x1b=", {0x8300}},
        {"\x1b;", {0x273B}},
        {"\xe1", {0x1E00}},
        {"\x1b\r", {0x1C0D}},
    });
}

TEST(KeyDecoder, EscOnItsOwn) {
    check({{"\x1b", {0x011B}}, {"\x1b\x1b", {0x011B, 0x011B}}, {"\x1b\x1b[A", {0x011B, 0x4800}}});

    KeyDecoder decoder;
    EXPECT_EQ(decoder.feed("\x1b", 1000), Keys{});
    EXPECT_EQ(decoder.deadline_ns(), 1000 + ESC_DELAY_NS);
    EXPECT_EQ(decoder.expire(1000 + ESC_DELAY_NS - 1), Keys{});
    EXPECT_EQ(decoder.expire(1000 + ESC_DELAY_NS), Keys{0x011B});
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.deadline_ns(), -1);
}

TEST(KeyDecoder, EscDelayFollowsEscdelayInMilliseconds) {
    const std::pair<const char*, int64_t> cases[] = {
        {nullptr, ESC_DELAY_NS},
        {"", ESC_DELAY_NS},
        {"10", 10'000'000},
        {"0", 0},
        {"25ms", ESC_DELAY_NS},
        {"-5", ESC_DELAY_NS},
        {"99999999999999999999", 10'000'000'000},
    };
    for (const auto& [text, ns] : cases) EXPECT_EQ(escape_delay_ns(text), ns) << (text ? text : "unset");

    KeyDecoder decoder;
    decoder.set_escape_delay_ns(5'000'000);
    EXPECT_EQ(decoder.feed("\x1b", 1000), Keys{});
    EXPECT_EQ(decoder.expire(1000 + 5'000'000 - 1), Keys{});
    EXPECT_EQ(decoder.expire(1000 + 5'000'000), Keys{0x011B});
    // A byte that cannot go on from Esc ends the wait at once: Alt with it, or Esc and Esc.
    EXPECT_EQ(decoder.feed("\x1b", 0), Keys{});
    EXPECT_EQ(decoder.feed("q", 1), Keys{0x1000});
    EXPECT_EQ(decoder.feed("\x1b\x1b", 2), Keys{0x011B});
    EXPECT_TRUE(decoder.pending());
}

TEST(KeyDecoder, EscFollowedLateByALetterIsTwoKeys) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.feed("\x1b", 0), Keys{});
    // The caller missed the deadline: the Esc still stands alone.
    EXPECT_EQ(decoder.feed("x", 2 * ESC_DELAY_NS), (Keys{0x011B, 0x2D78}));
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
    struct Split {
        const char* first;
        const char* second;
        Keys keys;
    };
    // clang-format off
    const Split splits[] = {
        {"\x1b", "[A", {0x4800}},   {"\x1b[", "A", {0x4800}},    {"\x1b[1", "5~", {0x3F00}},
        {"\x1b", "OP", {0x3B00}},   {"\x1bO", "P", {0x3B00}},    {"\x1b[1;", "5D", {0x7300}},
        {"\x1b[", "[B", {0x3C00}},  {"\x1b", "x", {0x2D00}},     {"\xc3", "\xa9", {0x0082}},
    };
    // clang-format on
    for (const Split& s : splits) {
        KeyDecoder decoder;
        Keys keys = decoder.feed(s.first, 0);
        EXPECT_TRUE(keys.empty()) << s.first;
        const Keys rest = decoder.feed(s.second, ESC_DELAY_NS / 2);
        keys.insert(keys.end(), rest.begin(), rest.end());
        EXPECT_EQ(keys, s.keys) << testing::PrintToString(std::string(s.first) + s.second);
        EXPECT_FALSE(decoder.pending());
    }
}

TEST(KeyDecoder, BrokenOffSequencesBecomeAltOrNothing) {
    check({{"\x1b[", {0x1A5B}}, {"\x1bO", {0x1800}}, {"\x1b[1;5", {}}});
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    check({
        {"\x1b[23~", {}},       // F11: only the extended services know it
        {"\x1b[I", {}},         // focus in
        {"\x1b[?1;2c", {}},     // a device attributes report
        {"\x1b[<0;10;5M", {}},  // a mouse report
        {"\x1b[99~q", {0x1071}},
    });
}

TEST(KeyDecoder, Utf8CharactersOfCodePage437) {
    check({{"é", {0x0082}}, {"ß", {0x00E1}}, {"█", {0x00DB}}, {"€", {}}, {"aé", {0x1E61, 0x0082}}});
}

TEST(KeyDecoder, TerminfoSequencesComeFirst) {
    KeyDecoder decoder;
    decoder.add_sequence("\x1b\t", 0x0F00);  // the linux console's Shift+Tab
    decoder.add_sequence("\x1b[G", 0);       // keypad centre: nothing
    decoder.add_sequence("\x1bOx", 0x4800);  // some terminal's odd Up
    EXPECT_EQ(decode_all(decoder, "\x1b\t"), Keys{0x0F00});
    EXPECT_EQ(decode_all(decoder, "\x1b[G"), Keys{});
    EXPECT_EQ(decode_all(decoder, "\x1bOx"), Keys{0x4800});
    EXPECT_EQ(decode_all(decoder, "\x1b[A"), Keys{0x4800});
}

// However the bytes are split into reads, they mean the same keys, and nothing stays behind.
TEST(KeyDecoder, SplittingNeverChangesTheKeys) {
    static const char* const PIECES[] = {"\x1b", "[",    "O",    "1",  ";",    "5",    "~",
                                         "A",    "P",    "[",    "x",  "\xc3", "\xa9", "\xe2",
                                         "\x96", "\x88", "\x7f", "\r", "2",    "$"};
    std::mt19937 random(99);
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        for (int k = 0; k < 12; ++k) bytes += PIECES[random() % std::size(PIECES)];
        KeyDecoder whole;
        const Keys expected = decode_all(whole, bytes);
        KeyDecoder split;
        Keys keys;
        for (size_t at = 0; at < bytes.size();) {
            const size_t n = 1 + random() % 3;
            const Keys got = split.feed(bytes.substr(at, n), 0);
            keys.insert(keys.end(), got.begin(), got.end());
            at += n;
        }
        const Keys late = split.expire(ESC_DELAY_NS);
        keys.insert(keys.end(), late.begin(), late.end());
        ASSERT_EQ(keys, expected) << testing::PrintToString(bytes);
        ASSERT_FALSE(split.pending());
    }
}

}  // namespace
}  // namespace term
