// How a mail node's mailbox file is listed for the chosen client.
#include "engine/MailboxNodeLoad.h"

#include <gtest/gtest.h>

using namespace velquin;

// The chosen client's lister lists a mail node, except a Google Takeout "All mail" file among the
// Thunderbird family's mbox files, which only the Takeout reader lists (by label).
TEST(MailboxNodeLoad, ListerByClientAndPath)
{
    SourceSelection selection;
    selection.m_nChosenClient = kClientThunderbird;
    EXPECT_EQ(MailListerFor(selection, "/p/Inbox"), MailLister::Mbox);
    EXPECT_EQ(MailListerFor(selection, "/p/All mail Including Spam and Trash.mbox"), MailLister::None);
    selection.m_nChosenClient = kClientEudora;
    EXPECT_EQ(MailListerFor(selection, "/p/In.mbx"), MailLister::MboxByReader);
    selection.m_nChosenClient = kClientEvolution;
    EXPECT_EQ(MailListerFor(selection, "/p/Inbox"), MailLister::LabelFolder);
}
