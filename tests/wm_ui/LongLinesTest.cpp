// Lines longer than any window, under a real window manager: the log report's path and the Save Details
// list's "Item and reason" are not cut. The column is as wide as the longest line, so the list scrolls
// sideways to its end, and the selected line is shown whole, wrapped, under the list. Screenshots of both
// dialogs, at the start of the line and scrolled to its end, are kept under the build folder.
#include "frame/ConversionLog.h"
#include "output/SaveCompletion.h"
#include "output/ui/CSaveListDialog.h"
#include "support/DialogDriver.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingFrameServices.h"
#include "views/CLogReport.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/WindowShot.h"

namespace velquin
{
namespace
{

std::string LongPath()
{
    std::string path = "/home/user/Mail";
    for (int i = 0; i < 12; ++i)
        path += "/A folder nested deeper than any window is wide " + std::to_string(i);
    return path + "/Inbox";
}

// Shows the dialog without a modal loop, selects the row, and checks that the row's text fits the column
// and that the box under the list shows it whole; screenshots at both ends of the line.
void CheckLineReadWhole(wxDialog* dialog, wxListCtrl* list, long row, int column, const wxString& text,
                        const std::string& shot)
{
    ASSERT_NE(list, nullptr);
    dialog->SetSize(dialog->FromDIP(wxSize(640, 420)));
    dialog->Show();
    test::Pump(300);
    wxClientDC dc(list);
    dc.SetFont(list->GetFont());
    EXPECT_GT(list->GetColumnWidth(column), dc.GetTextExtent(text).x)
        << "the line is cut at the column's end";
    EXPECT_GT(dc.GetTextExtent(text).x, list->GetClientSize().x)
        << "the case needs a line wider than the list";

    auto* box = test::FindControl<wxTextCtrl>(dialog, "WholeLine");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsEmpty());
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(row);
    EXPECT_TRUE(test::PumpUntil([&] { return box->GetValue() == text; }, 5000)) << box->GetValue();
    EXPECT_TRUE(test::SaveScreenshot(dialog, shot));
    // The list scrolls on sideways to the line's end (the toolkit shows its bar while the pointer is near).
    int unitX = 0, unitY = 0, startX = 0, startY = 0;
    list->GetScrollPixelsPerUnit(&unitX, &unitY);
    ASSERT_GT(unitX, 0);
    list->Scroll(list->GetColumnWidth(column) / unitX, -1);
    test::Pump(200);
    list->GetViewStart(&startX, &startY);
    EXPECT_GE((startX + 1) * unitX + list->GetClientSize().x, dc.GetTextExtent(text).x);
    EXPECT_TRUE(test::SaveScreenshot(dialog, shot + "-end"));
    dialog->Destroy();
    test::Pump(100);
}

TEST(LongLines, TheLogReportsPathsAreReadWhole)
{
    ConversionState state;
    test::RecordingFrameServices frame(state);
    state.m_selection.m_strClientFamily = "MBOX File";
    state.m_outcome.m_nLogFileSize = 260096;
    state.m_outcome.m_strLogTime = "Tue Dec 15 06:00:00 2026";
    AddLogEntry(state, LongPath(), "Tue Dec 15 06:00:04 2026");
    const std::vector<std::string> lines = LogReportLines(state);
    const auto at =
        std::find_if(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.find(LongPath()) != std::string::npos; });
    ASSERT_NE(at, lines.end());

    auto* report = new CLogReport(nullptr, state, frame);
    CheckLineReadWhole(report, test::FindControl<wxListCtrl>(report, "LogLines"), long(at - lines.begin()), 0,
                       wxString::FromUTF8(*at), "log-report-long-path");
}

TEST(LongLines, TheSaveListsReasonsAreReadWhole)
{
    SaveOutcome outcome;
    outcome.ItemsFailed("open failed: " + LongPath() + ": message file could not be opened");
    outcome.ItemsFailed("a short reason");
    auto* dialog = new CSaveListDialog(nullptr, outcome);
    const int column = int(SaveListColumn::Text);
    CheckLineReadWhole(dialog, dialog->List(), 0, column,
                       wxString::FromUTF8(SaveListCell(outcome, 0, SaveListColumn::Text)),
                       "save-list-long-reason");
}

} // namespace
} // namespace velquin
