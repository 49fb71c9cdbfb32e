// The modal progress dialog of every scan, folder load, save and item preview: it shows what its job
// reports, offers Stop, and closes when its job ends. In preview form it shows only a wait line.
#pragma once

#include "scan/ProgressModel.h"
#include "scan/ui/CJobDialog.h"
#include "state/ConversionState.h"

class wxButton;
class wxGauge;
class wxStaticText;
class wxDialog;

namespace velquin
{

class CProgressControl : public CJobDialog
{
public:
    CProgressControl(wxWindow* parent, ConversionState& state, std::function<void()> job,
                     bool previewForm = false);

    // A progress report: the texts are read from the state (the job waits meanwhile).
    void OnProgressUpdate();
    void OnProgressStep();
    // The Stop button: asks whether to stop, and on Yes sets the state's stop request. The question is
    // dismissed, without stopping anything, when the job ends while it is open.
    void OnStop();

    const ProgressModel& Model() const { return m_model; }
    wxButton* StopButton() const { return m_pStop; }
    // The open Stop question, or null.
    wxDialog* StopQuestion() const { return m_pQuestion; }

protected:
    void OnJobEnded() override;

private:
    void ShowModel();

    ConversionState& m_state;
    ProgressModel m_model;
    wxStaticText* m_pStatus = nullptr;
    wxStaticText* m_pFolder = nullptr;
    wxStaticText* m_pItem = nullptr;
    wxGauge* m_pBar = nullptr;
    wxButton* m_pStop = nullptr;
    wxDialog* m_pQuestion = nullptr;
};

} // namespace velquin
