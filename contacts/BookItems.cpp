// A book's cards and lists handed on, in book order, to the sink that writes them, each with what reading
// the book repaired in it; what could not be read is named to the sink as failed.
#include "contacts/BookItems.h"

#include "contacts/CPreviewContact.h"
#include "contacts/ContactRows.h"

#include <algorithm>

namespace velquin
{

// Issues are routed in a fixed order. An issue with nCard >= 0 always goes to its card, even if it
// also has nList. A list issue goes to its list only when withLists is set; otherwise it falls
// through to the tests below. A failure counts at least one item, so nItems 0 still fails one. An
// issue that matches none of the tests is dropped when run.log is empty.
bool YieldBookItems(const AddressBookContents& book, const std::string& what, bool withLists,
                    NodeItemSink& sink, const BookItemsRun& run)
{
    if (!book.strError.empty())
        sink.Failed(what + ": not read: " + book.strError);
    std::map<size_t, std::vector<ItemRepair>> cardRepairs, listRepairs;
    for (const ContactReadIssue& issue : book.arrIssues)
    {
        if (issue.nCard >= 0)
            cardRepairs[size_t(issue.nCard)].push_back(issue.Repair());
        else if (issue.nList >= 0 && withLists)
            AddRepair(listRepairs[size_t(issue.nList)], issue.Repair());
        else if (issue.bLoss && issue.OfBook())
            sink.Failed(what + ": " + issue.Text(), std::max<int64_t>(issue.nItems, 1));
        else if (run.log)
            run.log(issue.Text());
    }
    // The static empty vector gives the call a list it can reference safely when withLists is
    // false.
    static const std::vector<ContactList> kNoLists;
    return YieldContactsAndLists(book.arrCards, withLists ? book.arrLists : kNoLists, cardRepairs,
                                 listRepairs, sink, run);
}

// This mirrors the failures YieldBookItems names. For example, 3 cards, 2 lists, a strError and
// one book-loss issue with nItems 4 give 3 + 2 + 1 + 4 = 10.
int64_t BookItemCount(const AddressBookContents& book, bool withLists)
{
    int64_t items = int64_t(book.arrCards.size()) + (withLists ? int64_t(book.arrLists.size()) : 0);
    if (!book.strError.empty())
        ++items;
    for (const ContactReadIssue& issue : book.arrIssues)
        if (issue.OfBook() && issue.bLoss)
            items += std::max<int64_t>(issue.nItems, 1);
    return items;
}

// Stop is tested before each card and each list. A stop leaves the items already handed on and
// returns false, and no lists follow a stop that came during the cards.
bool YieldContactsAndLists(const std::vector<ContactCard>& cards, const std::vector<ContactList>& lists,
                           const std::map<size_t, std::vector<ItemRepair>>& cardRepairs,
                           const std::map<size_t, std::vector<ItemRepair>>& listRepairs, NodeItemSink& sink,
                           const BookItemsRun& run)
{
    static const std::vector<ItemRepair> kNoRepairs;
    for (size_t i = 0; i < cards.size(); ++i)
    {
        if (run.stopped && run.stopped())
            return false;
        // The request only points at context and details, which are locals, so they stay valid
        // just through the sink.Contact call.
        SaveItemContext context;
        ContactSaveDetails details;
        CPreviewContact::FillContactSave(cards[i], details, context);
        ItemSaveRequest request;
        request.m_pContext = &context;
        request.m_pContact = &details;
        request.m_nItemKind = 9;
        const auto repairs = cardRepairs.find(i);
        sink.Contact(request, repairs == cardRepairs.end() ? kNoRepairs : repairs->second);
        if (run.progress)
            run.progress();
    }
    // One members vector is reused across the lists and cleared for each list.
    std::vector<DIST_List> members;
    for (size_t l = 0; l < lists.size(); ++l)
    {
        const ContactList& list = lists[l];
        if (run.stopped && run.stopped())
            return false;
        SaveItemContext context;
        context.m_strSubject = list.strName;
        context.m_strBody = list.strDescription;
        // The nickname goes on its own line after the description. For example, "Team" with
        // nickname "t" gives "Team\nNickname: t", and an empty description gives just "Nickname:
        // t".
        if (!list.strNickName.empty())
            context.m_strBody +=
                (context.m_strBody.empty() ? "" : "\n") + std::string("Nickname: ") + list.strNickName;
        members.clear();
        // A member index at or past cards.size() is skipped, so a list can come out with fewer
        // members than arrMembers holds.
        for (uint32_t member : list.arrMembers)
            if (member < cards.size())
                members.push_back({cards[member].Title(), MemberAddress(cards[member]), {}});
        ItemSaveRequest request;
        request.m_pContext = &context;
        request.m_nItemKind = 14;
        const auto repairs = listRepairs.find(l);
        sink.DistributionList(request, members, repairs == listRepairs.end() ? kNoRepairs : repairs->second);
        if (run.progress)
            run.progress();
    }
    return true;
}

} // namespace velquin
