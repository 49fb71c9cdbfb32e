// The program-wide settings read from the program's key at start-up and changed by the window for the
// run: the visual style, the calendar layout, the display scale and the grid's grouping. The application
// object reads them and hands them to the main window, which keeps its own copy.
#pragma once

namespace velquin
{

struct AppSettings
{
    int m_nAppLook = 8; // the visual style, 0-9
    int m_nCalendarView = 3;
    int m_nDisplayScale = 100;
    bool m_bShowInGroup = false; // the mail grid groups its rows
};

} // namespace velquin
