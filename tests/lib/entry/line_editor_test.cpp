#include "lib/entry/line_editor.h"

#include <cstring>

#include "entry_test_pc.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/keyboard.h"

namespace {

constexpr int ROW = 3, COL = 10;
constexpr char DECIMAL[] = "0123456789+-.";

class LineEditorTest : public EntryTestPc {
protected:
    // Runs one edit of a 20-character buffer that starts as `initial`.
    std::string edit(const char* initial, int max_length, int keep_text, const Keys& keys,
                     const char* allowed = nullptr, int echo = 1, int row = ROW)
    {
        std::strcpy(buffer, initial);
        type(keys);
        char* result = edit_line(buffer, max_length, echo, row, COL, keep_text, allowed);
        EXPECT_EQ(result, buffer);
        EXPECT_EQ(frontend_.pending(), 0u) << "the edit ended before its last key";
        return buffer;
    }
    char buffer[21];
};

TEST_F(LineEditorTest, KeysEditTheText)
{
    struct Case {
        const char* name;
        const char* initial;
        int max_length;
        int keep_text;
        Keys keys;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"typing fills an empty field", "", 8, 0, {"abc", K_ENTER}, "abc"},
        {"without keep_text the old text is gone", "OLD", 8, 0, {"ab", K_ENTER}, "ab"},
        {"kept text starts with the cursor on its first character", "CMOS.DAT", 12, 1, {"X", K_ENTER}, "XMOS.DAT"},
        {"overwrite at the end appends up to the limit", "", 4, 0, {"abcdef", K_ENTER}, "abcd"},
        {"overwrite inside a full text replaces", "", 3, 0, {"abc", K_HOME, "X", K_ENTER}, "Xbc"},
        {"insert shifts the rest right", "", 8, 0, {"abc", K_HOME, K_INS, "XY", K_ENTER}, "XYabc"},
        {"insert into a full text is dropped", "", 3, 0, {"abc", K_LEFT, K_INS, "X", K_ENTER}, "abc"},
        {"a second Ins is overwrite again", "", 8, 0, {"abc", K_HOME, K_INS, K_INS, "X", K_ENTER}, "Xbc"},
        {"backspace removes before the cursor", "", 8, 0, {"abcd", K_LEFT, K_LEFT, K_BACKSPACE, K_ENTER}, "acd"},
        {"backspace at the start does nothing", "", 8, 0, {"ab", K_HOME, K_BACKSPACE, K_ENTER}, "ab"},
        {"del removes at the cursor", "", 8, 0, {"abcd", K_HOME, K_RIGHT, K_DEL, K_ENTER}, "acd"},
        {"del at the end does nothing", "", 8, 0, {"ab", K_DEL, K_ENTER}, "ab"},
        {"right stops at the end", "", 8, 0, {"ab", K_HOME, K_RIGHT, K_RIGHT, K_RIGHT, "c", K_ENTER}, "abc"},
        {"left stops at the start", "", 8, 0, {"ab", K_LEFT, K_LEFT, K_LEFT, "X", K_ENTER}, "Xb"},
        {"end goes after the last character", "abc", 8, 1, {K_END, "d", K_ENTER}, "abcd"},
        {"tab changes nothing and goes on", "", 8, 0, {"ab", K_TAB, "c", K_ENTER}, "abc"},
        {"an unlisted extended key enters its scan code", "", 8, 0, {K_F1, K_ENTER}, ";"},
        {"esc without keep_text discards the text", "", 8, 0, {"abc", K_ESC}, ""},
        {"esc with keep_text keeps the text as edited", "CMOS.DAT", 12, 1, {"X", K_ESC}, "XMOS.DAT"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edit(c.initial, c.max_length, c.keep_text, c.keys), c.expected);
        EXPECT_TRUE(tones().empty());
    }
}

TEST_F(LineEditorTest, EndingKeysAreLeftInLastEditKey)
{
    const std::pair<uint16_t, int> endings[] = {
        {K_ENTER, KEY_ENTER}, {K_ESC, KEY_ESC},   {K_UP, KEY_UP},
        {K_DOWN, KEY_DOWN},   {K_PGUP, KEY_PGUP}, {K_PGDN, KEY_PGDN},
    };
    for (const auto& [word, code] : endings) {
        SCOPED_TRACE(code);
        EXPECT_EQ(edit("ab", 8, 1, {"x", word}), "xb");
        EXPECT_EQ(last_edit_key, code);
    }
}

TEST_F(LineEditorTest, CharactersOutsideTheAllowedSetSoundTheToneAndAreDropped)
{
    EXPECT_EQ(edit("", 8, 0, {"1a2", K_F1, "-", K_ENTER}, DECIMAL), "12-");
    const std::vector<std::pair<uint32_t, uint32_t>> two_refusals{refusal_tone(), refusal_tone()};
    EXPECT_EQ(tones(), two_refusals);

    // The set is tested before the length: a refused character at full length still sounds.
    EXPECT_EQ(edit("", 2, 0, {"12", "x", "3", K_ENTER}, DECIMAL), "12");
    EXPECT_EQ(tones().size(), 1u);
}

TEST_F(LineEditorTest, FieldIsClearedInScreenAttrAndShowsTheTextAsEdited)
{
    fill_pattern();
    const uint16_t after_field = cell(ROW, COL + 6);
    screen_attr = 0x1E;
    std::vector<std::string> shown;
    frontend_.set_on_sleep([&](pc::Machine&) { shown.push_back(text_at(ROW, COL, 6)); });
    EXPECT_EQ(edit("abc", 6, 1, {"X", K_END, K_BACKSPACE, K_BACKSPACE, K_ENTER}), "X");
    EXPECT_EQ(shown, (std::vector<std::string>{"abc   ", "Xbc   ", "Xbc   ", "Xb    ", "X     "}));
    for (int col = COL; col < COL + 6; ++col) EXPECT_EQ(attr_at(ROW, col), 0x1E) << col;
    EXPECT_EQ(cell(ROW, COL + 6), after_field);
    EXPECT_EQ(screen_attr, 0x1E);
}

TEST_F(LineEditorTest, ClearingStopsAtTheRightEdge)
{
    fill_pattern();
    const uint16_t next_row = cell(ROW + 1, 0);
    const uint16_t before_field = cell(ROW, 76);
    type(K_ENTER);
    edit_line(buffer, 6, 1, ROW, 77, 0, nullptr);
    EXPECT_EQ(text_at(ROW, 77, 3), "   ");
    EXPECT_EQ(cell(ROW, 76), before_field);
    EXPECT_EQ(cell(ROW + 1, 0), next_row);
}

TEST_F(LineEditorTest, FieldOffTheScreenIsEditedWithoutTouchingIt)
{
    const auto before = fill_pattern();
    for (int row : {-1, 25}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(edit("", 8, 0, {"abcd", K_BACKSPACE, K_HOME, K_DEL, K_ENTER}, nullptr, 1, row), "bc");
        EXPECT_EQ(screen(), before) << screen_diff(before, screen());
    }
}

TEST_F(LineEditorTest, HiddenEntryShowsNothingButStillWipesTheShortenedEnd)
{
    fill_pattern();
    // Before Backspace and Del, the field is marked, so the blanks they write show.
    frontend_.set_on_sleep([&](pc::Machine&) {
        if (frontend_.pending() == 4)
            for (int col = COL; col < COL + 5; ++col) set_cell(ROW, col, uint16_t(0x07 << 8 | 'Z'));
    });
    EXPECT_EQ(edit("", 5, 0, {"pass", K_BACKSPACE, K_HOME, K_DEL, K_ENTER}, nullptr, 0), "as");
    // Backspace wiped cell 3 (length 3), Del cell 2 (length 2).
    EXPECT_EQ(text_at(ROW, COL, 5), "ZZ  Z");
}

TEST_F(LineEditorTest, CursorFollowsTheIndexAndChangesShapeWithInsert)
{
    struct Seen {
        int col, start, end;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    frontend_.set_on_sleep([&](pc::Machine&) {
        pc::VideoView v = view();
        EXPECT_EQ(v.cursor_row, ROW);
        seen.push_back({v.cursor_col - COL, v.cursor_start, v.cursor_end});
    });
    constexpr int UL = 6, BLOCK = 0, END = 7;  // colour text: underline lines 6-7, block 0-7
    edit("", 8, 0, {"ab", K_LEFT, K_INS, "x", K_INS, K_HOME, K_ENTER});
    const std::vector<Seen> expected{{0, UL, END},    {1, UL, END},    {2, UL, END}, {1, UL, END},
                                     {1, BLOCK, END}, {2, BLOCK, END}, {2, UL, END}, {0, UL, END}};
    EXPECT_EQ(seen, expected);

    // Ended in insert mode, the call still leaves the underline; the next call starts in
    // overwrite mode.
    frontend_.set_on_sleep(nullptr);
    EXPECT_EQ(edit("abc", 8, 1, {K_INS, K_ENTER}), "abc");
    EXPECT_EQ(view().cursor_start, UL);
    EXPECT_EQ(edit("abc", 8, 1, {"X", K_ENTER}), "Xbc");
}

TEST_F(LineEditorTest, KeysTypedAheadOfTheEndingKeyAreDiscarded)
{
    bool typed = false;
    frontend_.set_on_sleep([&](pc::Machine& machine) {
        if (typed) return;
        typed = true;
        for (uint16_t word :
             {test_support::key_word_for('a'), K_ENTER, test_support::key_word_for('z'), K_DOWN})
            machine.type_key(word);
    });
    EXPECT_EQ(edit("", 8, 0, {}), "a");
    EXPECT_EQ(last_edit_key, KEY_ENTER);
    EXPECT_EQ(peek_key(), 0);
}

}  // namespace
