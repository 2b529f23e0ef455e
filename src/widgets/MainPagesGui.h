// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>

namespace korvale {

// The two notebooks of the main window, in the order of the outer tabs.
enum class Notebook { Tools, UserEditor };

// The control that a jump to a page puts the focus on.
enum class PageFocus {
    NodeList, // ListBox1
    CallerList, // ListBox2
    ExitButton, // CancelBtn
    QuickSearch, // TUSearchUser
    UserName, // TUName
    ConferenceList, // TUConfAll
    MessagesSent, // TUTimesPosted
    FlaggedFiles, // TUUsersFlags
    BoardCheck, // BoardCheckRun
};

// What the paging keys (Page Up, Page Down, Home, End, Up, Down) do on a page.
enum class PagingKeys {
    None,
    ScrollUserList, // they move the focus to the user list, which then scrolls
    StepUsers, // Page Up opens the next user, Page Down the one before, Home the first, End the last
};

// What a jump to a page does beyond selecting it.
enum class JumpExtra {
    None,
    RefillUserList, // the list is filled again after the page is selected
    ShowFlaggedFiles, // page 5 in its normal view, with the current user's files
};

// The main timer's interval on the Tools pages and on the others.
constexpr int ToolsInterval = 1500;
constexpr int EditorInterval = 8000;

// One page of the main window.
struct MainPage
{
    int key; // its function key: 1 for F1
    Notebook notebook;
    int tab; // its index in its notebook
    const char *caption; // of its tab
    PageFocus focus; // after a jump
    int interval; // of the main timer after a jump
    // A click on its tab focuses and sets the interval as the key does (else the
    // click leaves the focus and sets EditorInterval).
    bool tabClickAsJump;
    PagingKeys paging;
    JumpExtra jump;
    // Its item in the navigation menu: the objectName, the text and the key text
    // shown beside it (none when the text names the key already).
    const char *menuName;
    const char *menuText;
    const char *menuKey;
};

// The pages in the order of their keys: the one table that the keys, the
// navigation menu, the tab clicks and the command line read.
inline constexpr std::array<MainPage, 9> MainPages { {
    { 1, Notebook::Tools, 0, "Nodewatcher   F1", PageFocus::NodeList, ToolsInterval, true, PagingKeys::None,
        JumpExtra::None, "PopupNodewatcher", "Nodewatcher", "F1" },
    { 2, Notebook::Tools, 1, "Lastcaller   F2", PageFocus::CallerList, ToolsInterval, true, PagingKeys::None,
        JumpExtra::None, "PopupLastcaller", "Lastcaller", "F2" },
    { 3, Notebook::Tools, 2, "SystemInfo   F3", PageFocus::ExitButton, ToolsInterval, false, PagingKeys::None,
        JumpExtra::None, "PopupSysteminfo", "Systeminfo", "F3" },
    { 4, Notebook::UserEditor, 0, "Page 1   F4", PageFocus::QuickSearch, EditorInterval, false,
        PagingKeys::ScrollUserList, JumpExtra::RefillUserList, "PopupPage1", "Page 1     F4", "" },
    { 5, Notebook::UserEditor, 1, "Page 2   F5", PageFocus::UserName, EditorInterval, false,
        PagingKeys::StepUsers, JumpExtra::None, "PopupPage2", "Page 2     F5", "" },
    { 6, Notebook::UserEditor, 2, "Page 3   F6", PageFocus::ConferenceList, EditorInterval, false,
        PagingKeys::StepUsers, JumpExtra::None, "PopupPage3", "Page 3     F6", "" },
    { 7, Notebook::UserEditor, 3, "Page 4   F7", PageFocus::MessagesSent, EditorInterval, false,
        PagingKeys::StepUsers, JumpExtra::None, "PopupPage4", "Page 4     F7", "" },
    { 8, Notebook::UserEditor, 4, "Page 5   F8", PageFocus::FlaggedFiles, EditorInterval, false,
        PagingKeys::None, JumpExtra::ShowFlaggedFiles, "PopupPage5", "Page 5     F8", "" },
    { 9, Notebook::Tools, 3, "Board check   F9", PageFocus::BoardCheck, ToolsInterval, true, PagingKeys::None,
        JumpExtra::None, "PopupBoardCheck", "Board check", "F9" },
} };

// The caption of a notebook's outer tab.
constexpr const char *NotebookCaption(Notebook notebook)
{
    return notebook == Notebook::Tools ? "Tools" : "Usereditor";
}

// The page of function key n (1 for F1), or null.
constexpr const MainPage *PageForKey(int key)
{
    for (const MainPage &page : MainPages) {
        if (page.key == key) {
            return &page;
        }
    }
    return nullptr;
}

// The page at tab index `tab` of a notebook, or null.
constexpr const MainPage *PageAt(Notebook notebook, int tab)
{
    for (const MainPage &page : MainPages) {
        if (page.notebook == notebook && page.tab == tab) {
            return &page;
        }
    }
    return nullptr;
}

// The number of pages of a notebook.
constexpr int PageCount(Notebook notebook)
{
    int count = 0;
    for (const MainPage &page : MainPages) {
        count += page.notebook == notebook ? 1 : 0;
    }
    return count;
}

// The first and the last key of the pages.
constexpr int FirstPageKey = MainPages.front().key;
constexpr int LastPageKey = MainPages.back().key;

namespace detail {
// The keys run from FirstPageKey to LastPageKey without a gap, and each
// notebook's tabs from 0 without a gap, in the order of the table.
constexpr bool mainPagesInOrder()
{
    int nextTab[2] = { 0, 0 };
    for (std::size_t i = 0; i < MainPages.size(); ++i) {
        const MainPage &page = MainPages[i];
        int &tab = nextTab[static_cast<int>(page.notebook)];
        if (page.key != FirstPageKey + static_cast<int>(i) || page.tab != tab) {
            return false;
        }
        ++tab;
    }
    return true;
}
} // namespace detail
static_assert(
    detail::mainPagesInOrder(), "the pages are listed by their keys, each notebook's tabs in order");

} // namespace korvale
