/*
 * Checks the zero-terminated text helpers on literals and small local buffers. copy_text,
 * append_text and trim_text work in the caller's buffer and hand the same pointer back, so both
 * the address and the text are compared. The searches return a pointer into the text they were
 * given, or null when nothing matches. directory_part instead fills and returns the shared
 * directory_buffer, so its result holds until the next call.
 */
#include "lib/entry/text_routines.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TextRoutines, LengthCopyAppend)
{
    char buffer[32] = "ab";
    EXPECT_EQ(text_length(""), 0);
    EXPECT_EQ(text_length("hello"), 5);
    EXPECT_EQ(copy_text(buffer, "xyz"), buffer);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(append_text(buffer, "12"), buffer);
    EXPECT_STREQ(buffer, "xyz12");
    append_text(buffer, "");
    EXPECT_STREQ(buffer, "xyz12");
}

TEST(TextRoutines, FindCharIncludesTheTerminator)
{
    const char* text = "abc";
    EXPECT_EQ(find_char(text, 0), text + 3);
    EXPECT_EQ(find_char(text, 'b'), text + 1);
    EXPECT_EQ(find_char(text, 'd'), nullptr);
    EXPECT_EQ(find_char(text, 0x100 | 'c'), text + 2);  // only the low 8 bits count
    const char high[] = {'a', char(0xE4), 0};
    // Where char is signed, E4h is stored as a negative value, so it matches the positive 0xE4
    // only if both are compared as bytes.
    EXPECT_EQ(find_char(high, 0xE4), high + 1);
}

TEST(TextRoutines, FindTextNocase)
{
    const char* text = "Run /HELP now";
    EXPECT_EQ(find_text_nocase(text, "help"), text + 5);
    EXPECT_EQ(find_text_nocase(text, ""), text);
    EXPECT_EQ(find_text_nocase(text, "now"), text + 10);  // at the very end
    EXPECT_EQ(find_text_nocase("ab", "abc"), nullptr);
    // [ is 5Bh and { is 7Bh, 20h apart just as A and a are, so folding that bit without a letter
    // check would match here.
    EXPECT_EQ(find_text_nocase("a[b", "A{B"), nullptr);  // [ and { are not letters
    const char* empty = "";
    EXPECT_EQ(find_text_nocase(empty, ""), empty);
    const char accented[] = {char(0x84), 0};  // a byte above 127 matches only itself
    const char other[] = {char(0x8E), 0};
    EXPECT_EQ(find_text_nocase(accented, other), nullptr);
}

TEST(TextRoutines, UpperCaseLeavesOtherBytes)
{
    char text[] = {'a', 'Z', 'm', '1', char(0x84), '{', 0};
    upper_case_text(text);
    const char expected[] = {'A', 'Z', 'M', '1', char(0x84), '{', 0};
    EXPECT_STREQ(text, expected);
}

TEST(TextRoutines, BlanksAndTrimming)
{
    const char* text = " \t x ";
    EXPECT_EQ(skip_blanks(text), text + 3);
    EXPECT_EQ(*skip_blanks("  \t"), 0);

    char right[] = "ab \t ";
    EXPECT_STREQ(trim_right(right), "ab");
    char blanks[] = " \t ";
    EXPECT_STREQ(trim_right(blanks), "");

    char both[] = "\t  x y \t";
    // Leading blanks go by moving the text to the front of its buffer, not by returning a later
    // pointer.
    EXPECT_EQ(trim_text(both), both);
    EXPECT_STREQ(both, "x y");
    char empty[] = " \t";
    EXPECT_STREQ(trim_text(empty), "");
}

TEST(TextRoutines, PrependAndFill)
{
    char text[8] = "bc";
    EXPECT_STREQ(prepend_char(text, 'a'), "abc");
    char empty[4] = "";
    EXPECT_STREQ(prepend_char(empty, '-'), "-");

    char buffer[8] = "keep";
    EXPECT_STREQ(fill_text(buffer, '-', 3), "---");
    char untouched[8] = "keep";
    EXPECT_STREQ(fill_text(untouched, '-', 0), "keep");
}

TEST(TextRoutines, DirectoryPart)
{
    EXPECT_STREQ(directory_part("C:\\DOS\\EDIT.COM"), "C:\\DOS\\");
    EXPECT_STREQ(directory_part("EDIT.COM"), "");
    EXPECT_STREQ(directory_part("\\"), "\\");
    EXPECT_EQ(directory_part("A:\\X"), directory_buffer);

    // A path longer than the buffer is cut, never overflowed.
    char long_path[DIRECTORY_BUFFER_SIZE + 40];
    std::memset(long_path, 'D', sizeof long_path);
    long_path[DIRECTORY_BUFFER_SIZE + 20] = '\\';
    long_path[sizeof long_path - 1] = 0;
    // The backslash at index size + 20 would make a part of size + 21 characters; size - 1 are
    // kept, which leaves room for the terminator.
    EXPECT_EQ(text_length(directory_part(long_path)), DIRECTORY_BUFFER_SIZE - 1);
}
