/*
 * Checks the text helpers from state/TextUtil.h with tables of input and expected result, one
 * EXPECT per row. ParseInt must read a leading signed decimal number and give zero for anything
 * unreadable or outside int. SplitString must keep inner and leading empty pieces, drop a trailing
 * one, and append to the caller's vector. RemoveAll must strip every occurrence of a pattern.
 * NewGuidText must give fresh 36-character identifiers, checked against a template by the local
 * helper HasGuidShape.
 */
#include "state/TextUtil.h"

#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Whitespace before the number is skipped, but a sign counts only when a digit follows it at once,
// so "- 3" gives 0. "0x10" gives 0, so no hex prefix is read. A value past int gives 0 rather than
// a clamped value: "2147483648" is INT_MAX + 1 and yields 0, while "-2147483648" is still
// accepted. Leading zeros do not count toward overflow, so the 23-digit "000…1" gives 1.
TEST(ParseInt, ReadsTheLeadingDecimalNumber) {
    struct Case {
        const wchar_t* text;
        int value;
    };
    for (const Case& c :
         {Case{L"  42abc", 42}, Case{L"abc", 0}, Case{L"-7", -7}, Case{L"+5", 5},
          Case{L"\t\n 12", 12}, Case{L"", 0}, Case{L"-", 0}, Case{L"- 3", 0},
          Case{L"1005-1010", 1005}, Case{L"0x10", 0}, Case{L"007", 7}, Case{L"2147483647", INT_MAX},
          Case{L"2147483648", 0}, Case{L"-2147483648", INT_MIN}, Case{L"-2147483649", 0},
          Case{L"99999999999999999999999", 0}, Case{L"00000000000000000000001", 1}}) {
        // The failure note shows the input's length in quotes, which with the table order points
        // to the failing row.
        EXPECT_EQ(ParseInt(c.text), c.value) << '"' << std::wstring(c.text).size() << '"';
    }
}

// A trailing separator adds no piece, but a leading one or two separators in a row add an empty
// piece. So "," alone gives one empty piece and "" gives none. "1000,1005-1010," gives exactly two
// pieces.
TEST(SplitString, KeepsInnerAndLeadingEmptyPiecesButNotATrailingOne) {
    struct Case {
        const wchar_t* separator;
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    };
    // The separator is a string argument, so the same call splits on "-" as well as on ",".
    const std::vector<Case> cases = {
        {L",", L"1000,1005-1010,", {L"1000", L"1005-1010"}},
        {L",", L",5", {L"", L"5"}},
        {L",", L"a,,b", {L"a", L"", L"b"}},
        {L",", L"", {}},
        {L",", L",", {L""}},
        {L",", L"abc", {L"abc"}},
        {L"-", L"1005-1010", {L"1005", L"1010"}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> pieces;
        SplitString(c.separator, c.text, pieces);
        EXPECT_EQ(pieces, c.pieces) << std::wstring(c.text).size();
    }
}

// SplitString does not clear its output: the two new pieces land after the "x" that was already
// there.
TEST(SplitString, AppendsToWhatTheListAlreadyHolds) {
    std::vector<std::wstring> pieces = {L"x"};
    SplitString(L",", L"a,b", pieces);
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L"x", L"a", L"b"}));
}

// Occurrences do not overlap, and the text is not rescanned after a removal. "abab" loses both
// "ab" and becomes empty; "--a--" loses all four dashes.
TEST(RemoveAll, RemovesEveryOccurrence) {
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        const wchar_t* result;
    };
    for (const Case& c : {Case{L"2014-03-05", L"-", L"20140305"}, Case{L"1.0.2", L".", L"102"},
                          Case{L"--a--", L"-", L"a"}, Case{L"abab", L"ab", L""},
                          Case{L"abc", L"x", L"abc"}, Case{L"", L"-", L""},
                          // An empty pattern would otherwise never finish.
                          Case{L"abc", L"", L"abc"}}) {
        EXPECT_EQ(RemoveAll(c.text, c.pattern), c.result);
    }
}

// H: an upper-case hexadecimal digit, V: the variant digit; others literal.
bool HasGuidShape(const std::wstring& text) {
    // The "4" and the hyphens are matched literally. Comparing lengths first keeps shape[i] in
    // range for every i of text.
    const std::wstring shape = L"HHHHHHHH-HHHH-4HHH-VHHH-HHHHHHHHHHHH";
    if (text.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const bool hex = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
        // The chained conditional picks one test per template position. Lower-case hex digits fail
        // the H test, so the generator has to produce upper case.
        if (shape[i] == L'H'   ? !hex
            : shape[i] == L'V' ? std::wstring(L"89AB").find(c) == std::wstring::npos
                               : c != shape[i]) {
            return false;
        }
    }
    return true;
}

// Each of 100 calls must have the right length and shape. The set then holds 100 entries only if
// no identifier repeats.
TEST(NewGuidText, GivesFreshVersionFourIdentifiers) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 100; ++i) {
        const std::wstring guid = NewGuidText();
        EXPECT_EQ(guid.size(), 36u);
        EXPECT_TRUE(HasGuidShape(guid)) << i;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
