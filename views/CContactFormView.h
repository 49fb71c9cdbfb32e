// The contact view: the cards of the contacts that the loader of the selected contact folder left in the
// conversion state. The view frees the records when it is cleared.
#pragma once

#include "state/ConversionState.h"

#include <functional>
#include <wx/panel.h>

namespace velquin
{

class CContactCardsCtrl;

class CContactFormView : public wxPanel
{
public:
    CContactFormView(wxWindow* parent, wxWindowID id, ConversionState& state);

    // Rebuilds the cards from the state's contacts and shows the count.
    void ShowContacts();
    // Removes the cards, then frees the contact records.
    void ClearContacts();
    CContactCardsCtrl& Cards() { return *m_pCards; }

    std::function<void(int)> m_onItemCount;

private:
    ConversionState& m_state;
    CContactCardsCtrl* m_pCards = nullptr;
};

} // namespace velquin
