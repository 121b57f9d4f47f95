// Our menu and string-table text formats, including damaged input.
#include "platform/Resources.h"

#include <gtest/gtest.h>

// Nesting comes from indentation of two spaces per level. Lines may end in CRLF or LF, and blank
// lines and lines starting with # are skipped. An item's id is followed by text that may hold
// spaces, and 65535 is still a valid id.
TEST(MenuText, NestsByIndentationWithSeparators) {
    const std::string text = "# comment\r\n"
                             "popup File\r\n"
                             "  item 1 Open here\r\n"
                             "  separator\r\n"
                             "  popup More\n"
                             "    item 65535 Last\n"
                             "\n"
                             "  item 2 Quit\n"
                             "item 3 Top\n";
    plat::MenuResource menu;
    ASSERT_TRUE(plat::ParseMenuText(text, menu));
    ASSERT_EQ(menu.Items.size(), 2u);
    const plat::MenuItem& file = menu.Items[0];
    EXPECT_EQ(file.Text, L"File");
    // The separator and the nested popup count as entries, so File has four.
    ASSERT_EQ(file.Items.size(), 4u);
    EXPECT_EQ(file.Items[0].Id, 1u);
    EXPECT_EQ(file.Items[0].Text, L"Open here");
    EXPECT_TRUE(file.Items[1].Separator);
    EXPECT_TRUE(file.Items[2].Popup);
    ASSERT_EQ(file.Items[2].Items.size(), 1u);
    EXPECT_EQ(file.Items[2].Items[0].Id, 65535u);
    EXPECT_EQ(file.Items[3].Text, L"Quit");
    EXPECT_EQ(menu.Items[1].Id, 3u);
}

// Each text must be refused, and the menu must end up empty even though it held an item before the
// call. The cases show ids must be whole decimal numbers from 1 to 65535, indentation must grow by
// exactly one level under a popup only, and a separator takes no text.
TEST(MenuText, DamagedTextIsRefusedAndLeavesNothing) {
    const char* damaged[] = {
        "", // nothing in it
        "# only a comment\n",
        "popup A\n    item 1 too deep\n", // skips a level
        "item 1 X\n  item 2 under an item\n",
        "popup A\n item 1 odd indent\n",
        "popup A\n  item 0 zero id\n",
        "popup A\n  item 65536 too large\n",
        "popup A\n  item 12x bad id\n",
        "popup A\n  item -3 negative\n",
        "popup A\n  button 1 unknown\n",
        "popup A\n  separator with text\n",
    };
    for (const char* text : damaged) {
        plat::MenuResource menu;
        // The placeholder item shows that a failed parse clears what the menu held.
        menu.Items.push_back({});
        EXPECT_FALSE(plat::ParseMenuText(text, menu)) << text;
        EXPECT_TRUE(menu.Items.empty()) << text;
    }
}

TEST(StringTable, FindsByIdAndUnescapes) {
    const std::string table = "# strings\n"
                              "7 first line\\nsecond \\\\ end\r\n"
                              "bad line\n"
                              "70 seventy\n"
                              "8\n";
    std::wstring text;
    ASSERT_TRUE(plat::FindStringInTable(table, 7, text));
    EXPECT_EQ(text, L"first line\nsecond \\ end");
    // Looking up 70 must not stop at the line for 7.
    ASSERT_TRUE(plat::FindStringInTable(table, 70, text));
    EXPECT_EQ(text, L"seventy");
    ASSERT_TRUE(plat::FindStringInTable(table, 8, text));
    EXPECT_EQ(text, L"");
    // A missing id gives false.
    EXPECT_FALSE(plat::FindStringInTable(table, 9, text));
}
