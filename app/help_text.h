// The help pager's text: 72 lines, read a page of 14 lines at a time.
#pragma once

constexpr int HELP_LINE_COUNT = 72;
constexpr int HELP_PAGE_LINES = 14;
// The first line of the last page the pager shows; lines past that page are never shown.
constexpr int HELP_LAST_PAGE = 56;
// Every line fits the pager's interior printed from its column 1.
constexpr int HELP_LINE_MAX = 66;

extern const char* const HELP_TEXT[HELP_LINE_COUNT];
