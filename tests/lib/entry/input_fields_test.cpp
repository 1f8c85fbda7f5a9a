#include "lib/entry/input_fields.h"

#include <cstring>
#include <functional>

#include "entry_test_pc.h"
#include "lib/entry/line_editor.h"
#include "lib/entry/number_routines.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/screen_driver.h"

namespace {

constexpr int SCREEN_ATTR = 0x07, WINDOW_ATTR = 0x1F;

class InputFieldsTest : public EntryTestPc {
protected:
    void SetUp() override
    {
        EntryTestPc::SetUp();
        screen_attr = SCREEN_ATTR;
    }
    // A window whose cursor is at (6, 12) on the screen, with its own text attribute.
    void open_field_window()
    {
        ASSERT_NE(open_window(4, 10, 10, 50, WINDOW_ATTR, 0x1E, 0x08, WF_FRAME), nullptr);
        set_window_cursor(1, 1);
        ASSERT_EQ(win_cursor_row, 6);
        ASSERT_EQ(win_cursor_col, 12);
    }
    // What the field shows while it waits for its first key, and the cursor then.
    void watch_first_wait(int row, int col, int length)
    {
        frontend_.set_on_sleep([this, row, col, length](pc::Machine&) {
            if (!first_text.empty()) return;
            first_text = text_at(row, col, length);
            first_attr = attr_at(row, col);
            first_cursor_col = view().cursor_col;
        });
    }
    std::string first_text;
    int first_attr = -1;
    int first_cursor_col = -1;
    char buffer[32];
};

TEST_F(InputFieldsTest, NumberFieldsReadWhatWasTyped)
{
    struct Case {
        const char* name;
        std::function<int(int)> field;
        Keys keys;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"a negative decimal", input_number, {"-45", K_ENTER}, -45},
        {"a plus sign", input_number, {"+7", K_ENTER}, 7},
        {"digits up to the first other character", input_number, {"12.5", K_ENTER}, 12},
        {"16-bit arithmetic", input_number, {"70000", K_ENTER}, 4464},
        {"esc empties the text, which reads as 0", input_number, {"99", K_ESC}, 0},
        {"letters are refused", input_number, {"1x2", K_ENTER}, 12},
        {"in a window", window_input_number, {"-300", K_DOWN}, -300},
        {"hexadecimal of either case", window_input_hex, {"bEeF", K_ENTER}, 0xBEEF},
        {"hexadecimal refuses other letters", window_input_hex, {"1g2", K_ENTER}, 0x12},
    };
    // clang-format on
    open_field_window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type(c.keys);
        EXPECT_EQ(c.field(8), c.expected);
        EXPECT_EQ(frontend_.pending(), 0u);
    }
}

TEST_F(InputFieldsTest, WindowFieldsDrawInTheWindowAttrAndRestoreScreenAttr)
{
    open_field_window();
    watch_first_wait(6, 12, 6);
    type({"name", K_ENTER});
    EXPECT_EQ(window_input_text(buffer, 6), buffer);
    EXPECT_STREQ(buffer, "name");
    EXPECT_EQ(first_text, "      ");
    EXPECT_EQ(first_attr, WINDOW_ATTR);
    EXPECT_EQ(first_cursor_col, 12);
    EXPECT_EQ(text_at(6, 12, 6), "name  ");
    for (int col = 12; col < 18; ++col) EXPECT_EQ(attr_at(6, col), WINDOW_ATTR) << col;
    EXPECT_EQ(screen_attr, SCREEN_ATTR);
}

TEST_F(InputFieldsTest, ScreenFieldsStartAtTheScreenCursorInScreenAttr)
{
    screen_attr = 0x4E;
    set_cursor(15, 30);
    type({"abc", K_ENTER});
    input_text(buffer, 5);
    EXPECT_EQ(text_at(15, 30, 5), "abc  ");
    EXPECT_EQ(attr_at(15, 34), 0x4E);
    EXPECT_EQ(screen_attr, 0x4E);

    std::strcpy(buffer, "A:\\X.DAT");
    set_cursor(16, 30);
    type({K_END, "Y", K_PGDN});
    EXPECT_EQ(edit_text(buffer, 12), KEY_PGDN);
    EXPECT_STREQ(buffer, "A:\\X.DATY");
    EXPECT_EQ(text_at(16, 30, 9), "A:\\X.DATY");
}

TEST_F(InputFieldsTest, HiddenFieldsShowNothingOfWhatIsTyped)
{
    open_field_window();
    const auto before = screen();
    type({"secret", K_ENTER});
    window_input_hidden_text(buffer, 8);
    EXPECT_STREQ(buffer, "secret");
    // Only the field's blanks changed: it was blank in the window's interior already.
    EXPECT_EQ(screen(), before) << screen_diff(before, screen());

    set_cursor(20, 0);
    type({"pw", K_ENTER});
    input_hidden_text(buffer, 4);
    EXPECT_STREQ(buffer, "pw");
    EXPECT_EQ(text_at(20, 0, 4), "    ");
}

TEST_F(InputFieldsTest, WindowEditTextStartsFromTheBuffer)
{
    open_field_window();
    std::strcpy(buffer, "CMOS.DAT");
    watch_first_wait(6, 12, 12);
    type({"X", K_ESC});
    EXPECT_EQ(window_edit_text(buffer, 12), KEY_ESC);
    EXPECT_STREQ(buffer, "XMOS.DAT");
    EXPECT_EQ(first_text, "CMOS.DAT    ");
    EXPECT_EQ(first_attr, WINDOW_ATTR);
    EXPECT_EQ(screen_attr, SCREEN_ATTR);
}

TEST_F(InputFieldsTest, NumberEditStartsFromTheVariableWithTheCursorOnItsSign)
{
    open_field_window();
    int value = -12;
    watch_first_wait(6, 12, 6);
    type({"5", K_ENTER});
    EXPECT_EQ(window_edit_number(&value, 6), KEY_ENTER);
    EXPECT_EQ(value, 512);
    EXPECT_EQ(first_text, "-12   ");
    EXPECT_EQ(first_cursor_col, 12);
    EXPECT_EQ(first_attr, WINDOW_ATTR);
    EXPECT_EQ(screen_attr, SCREEN_ATTR);

    // Esc keeps the edit, and the variable takes it; the shared decimal buffer holds the text.
    set_cursor(20, 0);
    value = 34;
    type({"5", K_ESC});
    EXPECT_EQ(edit_number(&value, 4), KEY_ESC);
    EXPECT_EQ(value, 54);
    EXPECT_STREQ(decimal_text_buffer, "54");
}

TEST_F(InputFieldsTest, HexEditStartsFromFourDigitsAndTakesEitherCase)
{
    open_field_window();
    uint16_t value = 0x00AF;
    watch_first_wait(6, 12, 4);
    type({"fe", K_ENTER});
    EXPECT_EQ(window_edit_hex(&value, 4), KEY_ENTER);
    EXPECT_EQ(first_text, "00AF");
    EXPECT_EQ(value, 0xFEAF);

    type({K_END, "x", K_UP});
    EXPECT_EQ(window_edit_hex(&value, 4), KEY_UP);
    EXPECT_EQ(value, 0xFEAF);
    EXPECT_EQ(tones().size(), 1u);
}

TEST_F(InputFieldsTest, FieldsWithBuffersOfTheirOwnStayInsideThem)
{
    // Longer limits than the buffers hold are cut to them: 19, 27 and 9 characters.
    fill_pattern();
    const uint16_t beyond_number = cell(20, 19);
    set_cursor(20, 0);
    type({std::string(25, '1').c_str(), K_ENTER});
    input_number(40);
    EXPECT_EQ(text_at(20, 0, 19), std::string(19, '1'));
    EXPECT_EQ(cell(20, 19), beyond_number);

    int value = 1;
    set_cursor(21, 0);
    type({K_END, std::string(40, '0').c_str(), K_ENTER});
    edit_number(&value, 60);
    EXPECT_EQ(std::strlen(decimal_text_buffer), 27u);

    open_field_window();
    uint16_t hex = 0x1234;
    type({K_END, "ABCDEFABCDEF", K_ENTER});
    window_edit_hex(&hex, 30);
    EXPECT_EQ(text_at(6, 12, 10), "1234ABCDE ");
}

}  // namespace
