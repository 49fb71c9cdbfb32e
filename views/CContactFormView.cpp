// The contact view.
#include "views/CContactFormView.h"

#include "views/CContactCardsCtrl.h"

#include <wx/sizer.h>
#include <wx/utils.h>

namespace velquin
{

CContactFormView::CContactFormView(wxWindow* parent, wxWindowID id, ConversionState& state)
    : wxPanel(parent, id), m_state(state)
{
    SetBackgroundColour(*wxWHITE);
    // The cards take all of the panel's height and width: proportion 1 in the vertical sizer, with
    // wxEXPAND.
    m_pCards = new CContactCardsCtrl(this, 1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pCards, 1, wxEXPAND);
    SetSizer(sizer);
}

void CContactFormView::ShowContacts()
{
    wxBusyCursor wait;
    std::vector<const ContactsDetailsData*> contacts;
    // The cards hold pointers into the state's vector, so it must not grow or be cleared while
    // they are shown; ClearContacts drops the cards first for this reason.
    contacts.reserve(m_state.m_views.m_arrContacts.size());
    for (const auto& contact : m_state.m_views.m_arrContacts)
        contacts.push_back(&contact);
    m_pCards->SetContacts(std::move(contacts));
    // Update repaints at once, while the busy cursor is still up.
    m_pCards->Update();
    if (m_onItemCount)
        m_onItemCount(static_cast<int>(m_state.m_views.m_arrContacts.size()));
}

void CContactFormView::ClearContacts()
{
    // The cards go before the records because the control only points into m_arrContacts.
    m_pCards->RemoveAll();
    m_pCards->Update();
    m_state.m_views.m_arrContacts.clear();
    // shrink_to_fit asks to release the capacity, which clear alone keeps.
    m_state.m_views.m_arrContacts.shrink_to_fit();
}

} // namespace velquin
