// Small text helpers shared by the settings, update and download code.
#pragma once

#include <string>
#include <vector>

// The decimal integer at the start of text: leading white space skipped, an
// optional '+' or '-', then digits up to the first non-digit. 0 when there
// are no digits or the number does not fit in a 32-bit signed integer.
int ParseInt(const std::wstring& text);

// Appends the pieces of text between separators to pieces. Adjacent
// separators give empty pieces, a leading one an empty first piece; a
// trailing separator adds nothing and an empty text adds nothing. Only the
// first character of separator is used; an empty separator appends the
// whole text as one piece.
void SplitString(const std::wstring& separator, const std::wstring& text,
                 std::vector<std::wstring>& pieces);

// text with every occurrence of pattern removed; the search goes on from
// each removal point. An empty pattern leaves text unchanged.
std::wstring RemoveAll(const std::wstring& text, const std::wstring& pattern);

// A fresh random (version 4) identifier as 36 upper-case characters without
// braces, e.g. 3F2504E0-4F89-41D3-9A0C-0305E82C3301. Safe from any thread.
// Should the random source fail, the previous identifier of the process is
// returned again (empty before the first success).
std::wstring NewGuidText();
