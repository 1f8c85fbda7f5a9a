#include "lib/entry/choice_fields.h"

#include <cstring>

#include "entry_test_pc.h"
#include "lib/machine/key_codes.h"

namespace {

constexpr int ROW = 8, COL = 20, NORMAL = 0x70, BAR = 0x1F;

class ChoiceFieldsTest : public EntryTestPc {
protected:
    void SetUp() override
    {
        EntryTestPc::SetUp();
        fields_display_only = 0;
        const char* texts[] = {"None ", " 360K", "1.2M ", "720K "};
        for (int i = 0; i < 4; ++i) {
            std::strcpy(entries[i], texts[i]);
            list[i] = entries[i];
        }
        list[4] = nullptr;
    }
    void TearDown() override
    {
        fields_display_only = 0;
        EntryTestPc::TearDown();
    }
    // The field's text and whether it is highlighted, at every wait for a key.
    void watch(int width)
    {
        frontend_.set_on_sleep([this, width](pc::Machine&) {
            shown.push_back(text_at(ROW, COL, width));
            bool all_bar = true;
            for (int col = COL; col < COL + width; ++col) all_bar = all_bar && attr_at(ROW, col) == BAR;
            highlighted.push_back(all_bar);
        });
    }
    int choose(const Keys& keys)
    {
        type(keys);
        return choice_field(scratch, ROW, COL, NORMAL, BAR, list);
    }
    int spin(const Keys& keys, int16_t* value, int16_t minimum, int16_t maximum, int16_t step = 1)
    {
        type(keys);
        return spin_field(ROW, COL, NORMAL, BAR, value, minimum, maximum, step);
    }
    std::vector<std::string> order() { return {list[0], list[1], list[2], list[3]}; }
    void expect_normal(int width)
    {
        for (int col = COL; col < COL + width; ++col) EXPECT_EQ(attr_at(ROW, col), NORMAL) << col;
    }

    char entries[4][6];
    char* list[5];
    char scratch[6];
    std::vector<std::string> shown;
    std::vector<bool> highlighted;
};

TEST_F(ChoiceFieldsTest, ChoiceMovesToTheFrontAndTheNextCallStartsOnIt)
{
    watch(5);
    EXPECT_EQ(choose({K_TAB, K_TAB, K_ENTER}), KEY_ENTER);
    EXPECT_EQ(shown, (std::vector<std::string>{"None ", " 360K", "1.2M "}));
    EXPECT_EQ(highlighted, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(order(), (std::vector<std::string>{"1.2M ", " 360K", "None ", "720K "}));
    EXPECT_STREQ(scratch, "1.2M ");
    EXPECT_EQ(text_at(ROW, COL, 5), "1.2M ");
    expect_normal(5);

    shown.clear();
    EXPECT_EQ(choose({K_TAB, K_TAB, K_ESC}), KEY_ESC);
    EXPECT_EQ(shown, (std::vector<std::string>{"1.2M ", " 360K", "None "}));
    EXPECT_EQ(order(), (std::vector<std::string>{"None ", " 360K", "1.2M ", "720K "}));
}

TEST_F(ChoiceFieldsTest, ChoiceCyclesBothWays)
{
    watch(5);
    EXPECT_EQ(choose({K_SHIFT_TAB, K_SHIFT_TAB, K_TAB, K_TAB, K_TAB, K_ENTER}), KEY_ENTER);
    EXPECT_EQ(shown, (std::vector<std::string>{"None ", "720K ", "1.2M ", "720K ", "None ", " 360K"}));
    EXPECT_EQ(order(), (std::vector<std::string>{" 360K", "None ", "1.2M ", "720K "}));

    // Leaving on the first entry keeps the order.
    EXPECT_EQ(choose({K_ENTER}), KEY_ENTER);
    EXPECT_EQ(order(), (std::vector<std::string>{" 360K", "None ", "1.2M ", "720K "}));
}

TEST_F(ChoiceFieldsTest, AnyOtherKeyEndsEitherFieldAndIsReturned)
{
    const std::pair<uint16_t, int> keys[] = {
        {K_ENTER, KEY_ENTER},
        {K_ESC, KEY_ESC},
        {K_UP, KEY_UP},
        {K_DOWN, KEY_DOWN},
        {K_LEFT, KEY_LEFT},
        {K_RIGHT, KEY_RIGHT},
        {test_support::key_word_for('x'), 'x'},
        {K_F1, KEY_F1},
    };
    for (const auto& [word, code] : keys) {
        SCOPED_TRACE(code);
        EXPECT_EQ(choose({word}), code);
        int16_t value = 5;
        EXPECT_EQ(spin({word}, &value, 0, 9), code);
        EXPECT_EQ(value, 5);
    }
    EXPECT_EQ(frontend_.pending(), 0u);
}

TEST_F(ChoiceFieldsTest, SpinWrapsToTheOppositeBound)
{
    struct Case {
        const char* name;
        int16_t start, minimum, maximum, step;
        Keys keys;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"tab steps up", 5, 0, 255, 1, {K_TAB, K_TAB, K_ENTER}, 7},
        {"shift+tab steps down", 5, 0, 255, 1, {K_SHIFT_TAB, K_ENTER}, 4},
        {"below the minimum is the maximum", 0, 0, 255, 1, {K_SHIFT_TAB, K_ENTER}, 255},
        {"above the maximum is the minimum", 255, 0, 255, 1, {K_TAB, K_ENTER}, 0},
        {"an overshoot does not carry over", 250, 0, 255, 10, {K_TAB, K_ENTER}, 0},
        {"an undershoot does not carry over", 15, 10, 100, 10, {K_SHIFT_TAB, K_ENTER}, 100},
        {"negative ranges", -3, -5, -1, 2, {K_SHIFT_TAB, K_SHIFT_TAB, K_ENTER}, -1},
        {"a value out of range is brought in before the first key", 300, 0, 255, 1, {K_ENTER}, 0},
        {"a step past 32767 wraps to a negative number, below the range", 32767, 0, 32767, 1, {K_TAB, K_ENTER}, 32767},
        {"and so into a range that holds negatives", 32767, -100, 32767, 1, {K_TAB, K_ENTER}, 32767},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int16_t value = c.start;
        EXPECT_EQ(spin(c.keys, &value, c.minimum, c.maximum, c.step), KEY_ENTER);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(ChoiceFieldsTest, SpinClearsSixCellsAndHighlightsOnlyTheDigits)
{
    fill_pattern();
    const uint16_t seventh = cell(ROW, COL + 6);
    std::vector<std::string> seen;
    std::vector<std::vector<int>> attrs;
    frontend_.set_on_sleep([&](pc::Machine&) {
        seen.push_back(text_at(ROW, COL, 6));
        std::vector<int> a;
        for (int col = COL; col < COL + 6; ++col) a.push_back(attr_at(ROW, col));
        attrs.push_back(a);
    });
    int16_t value = 100;
    EXPECT_EQ(spin({K_SHIFT_TAB, K_ENTER}, &value, 0, 255), KEY_ENTER);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(seen, (std::vector<std::string>{"100   ", "99    "}));
    EXPECT_EQ(attrs[0], (std::vector<int>{BAR, BAR, BAR, NORMAL, NORMAL, NORMAL}));
    EXPECT_EQ(attrs[1], (std::vector<int>{BAR, BAR, NORMAL, NORMAL, NORMAL, NORMAL}));
    EXPECT_EQ(text_at(ROW, COL, 6), "99    ");
    expect_normal(6);
    EXPECT_EQ(cell(ROW, COL + 6), seventh);
}

TEST_F(ChoiceFieldsTest, DisplayOnlyDrawsWithoutReadingOrChanging)
{
    fields_display_only = 1;
    type(K_TAB);  // must stay unread

    // The highlight of an earlier pass is taken off as well.
    for (int col = COL; col < COL + 5; ++col) set_cell(ROW, col, uint16_t(BAR << 8 | '?'));
    EXPECT_EQ(choice_field(scratch, ROW, COL, NORMAL, BAR, list), 0);
    EXPECT_EQ(text_at(ROW, COL, 5), "None ");
    expect_normal(5);
    EXPECT_EQ(order(), (std::vector<std::string>{"None ", " 360K", "1.2M ", "720K "}));

    int16_t value = 300;
    EXPECT_EQ(spin_field(ROW + 1, COL, NORMAL, BAR, &value, 0, 255, 1), 0);
    EXPECT_EQ(value, 300);
    EXPECT_EQ(text_at(ROW + 1, COL, 6), "300   ");
    EXPECT_EQ(attr_at(ROW + 1, COL), NORMAL);

    EXPECT_EQ(frontend_.pending(), 1u);
    EXPECT_EQ(frontend_.sleeps(), 0u);
}

}  // namespace
