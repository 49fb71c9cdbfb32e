// The store save through the save job, with in-memory stores: the folder walk and the folders it makes,
// the saver each family gets, the save filter, the split at every 500th mail, and the outcomes of the
// failures that must never pass for a complete save.
#include "SaveTestFrame.h"
#include "engine/PstSizeLimit.h"
#include "platform/SettingsStore.h"
#include "scan/MailSources.h"
#include "state/MailClientTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velquin::test::save
{
namespace
{
namespace fs = std::filesystem;

class SaveToStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsStore::Instance().SetFiles(dir / "settings.ini", dir / "system.ini");
        state.m_selection.m_nChosenClient = kClientThunderbird;
        state.m_output.m_nOutputType = kOutputPst;
        state.m_output.m_bNewPst = 1;
        state.m_output.m_strOutputFolder = (dir / "out").string();
        fs::create_directories(dir / "out");
        root = frame.Add(0, "Root", "");
        state.m_scan.m_hScanRootItem = root;
    }
    void TearDown() override { SettingsStore::Instance().SetFiles({}, {}); }

    // The program's extraction and filter, with the importer standing in for the store's.
    bool Run()
    {
        return RunClientSaveJob(state, frame,
                                [](CSavetoAll& saver) { saver.Operations().import = ImportHeadersOnly; });
    }
    const MemoryMessageFolder& Pst(const std::string& name = "Outlook.pst")
    {
        return stores.stores.at(name)->Root();
    }

    TempDir dir;
    ConversionState state;
    RecordingFrame frame;
    StoreRecorder stores;
    ScopedOpener opener{stores.Opener()};
    TreeItem root = 0;
};

// Nested folders are made as nested store folders of the mail class, existing ones reused; an unticked
// folder is left out; every handled folder loses its tick; each mail is saved once.
TEST_F(SaveToStoreTest, WalksTickedFoldersIntoNestedStoreFolders)
{
    WriteFile(dir / "Inbox", MboxMessage("a@example.org", "one") + MboxMessage("b@example.org", "two"));
    WriteFile(dir / "Inbox.sbd/Sub", MboxMessage("c@example.org", "three"));
    WriteFile(dir / "Trash", MboxMessage("d@example.org", "four"));
    const TreeItem inbox = frame.Add(root, "Inbox", (dir / "Inbox").string());
    const TreeItem sub = frame.Add(inbox, "Sub", (dir / "Inbox.sbd/Sub").string());
    const TreeItem trash = frame.Add(root, "Trash", (dir / "Trash").string());
    frame.tree.SetCheck(root, CheckState::Checked);
    frame.tree.SetCheck(trash, CheckState::Unchecked);

    EXPECT_TRUE(Run());

    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    EXPECT_TRUE(outcome.Complete()) << outcome.strError;
    EXPECT_EQ(outcome.nSaved, 3);
    EXPECT_EQ(Subjects(FindFolder(Pst(), "Inbox")), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Subjects(FindFolder(Pst(), "Inbox/Sub")), (std::vector<std::string>{"three"}));
    EXPECT_EQ(FindFolder(Pst(), "Trash"), nullptr);
    EXPECT_EQ(FindFolder(Pst(), "Inbox")->ContainerClass(), "IPF.Note");
    EXPECT_EQ(FindFolder(Pst(), "Inbox")->Items().begin()->second.MessageClass(), "IPM.Note");
    EXPECT_EQ(stores.opened, (std::vector<std::string>{(dir / "out" / "Outlook.pst").string()}));
    EXPECT_FALSE(stores.stores.at("Outlook.pst")->IsLoggedOn()) << "the PST is completed at the end";
    for (TreeItem item : {inbox, sub})
        EXPECT_EQ(frame.tree.GetCheck(item), CheckState::Unchecked);
}

// Which saver runs is chosen by the client family: the saving engine walks the whole ticked tree (of
// mailbox files, or of folders of message files for Claws Mail); with no family the previewed folder
// alone is saved.
TEST_F(SaveToStoreTest, ChoosesTheSaverByClientFamily)
{
    struct Case
    {
        const char* name;
        int client;
        int64_t saved;
        bool endedOnError;
        bool messageFolders = false; // the nodes are folders of one message file each
    };
    const Case cases[] = {
        {"thunderbird", kClientThunderbird, 2, false},
        {"mac mbox", kClientEntourage, 2, false},
        {"no family: previewed folder only", -1, 1, false},
        {"claws mail", kClientClawsMail, 2, false, true},
    };
    WriteFile(dir / "A", MboxMessage("a@example.org", "alpha"));
    WriteFile(dir / "B", MboxMessage("b@example.org", "beta"));
    for (const char* name : {"A", "B"})
    {
        const std::string mbox = MboxMessage(std::string(name) + "@example.org", name);
        WriteFile(dir / "folders" / name / "1", mbox.substr(mbox.find('\n') + 1));
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        frame.tree.Clear();
        root = state.m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
        const fs::path at = c.messageFolders ? dir / "folders" : dir.Path();
        frame.Add(root, "A", (at / "A").string());
        state.m_scan.m_hPreviewFolderItem = frame.Add(root, "B", (at / "B").string());
        frame.tree.SetCheck(root, CheckState::Checked);
        state.m_selection.m_nChosenClient = c.client;
        stores.stores.clear();

        EXPECT_TRUE(Run());
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, c.saved);
        EXPECT_EQ(state.m_outcome.m_saveOutcome.bEndedOnError, c.endedOnError);
    }
}

// The date range and the excluded senders leave mails out and count them; everything else is saved.
TEST_F(SaveToStoreTest, SaveFilterLeavesOutByDateAndSender)
{
    WriteFile(dir / "Inbox",
              MboxMessage("Boss <boss@example.org>", "in-range", "Mon, 04 Mar 2024 10:00:00 +0000") +
                  MboxMessage("Spam <SPAM@junk.example>", "excluded", "Mon, 04 Mar 2024 10:00:00 +0000") +
                  MboxMessage("Old <old@example.org>", "too-old", "Mon, 04 Mar 2019 10:00:00 +0000"));
    frame.Add(root, "Inbox", (dir / "Inbox").string());
    frame.tree.SetCheck(root, CheckState::Checked);
    state.m_filter.m_bApplyFilter = 1;
    state.m_filter.m_bDateFilter = 1;
    state.m_filter.m_dtFilterFrom = OleDate::FromLocal(2024, 1, 1);
    state.m_filter.m_dtFilterTo = OleDate::FromLocal(2024, 12, 31, 23, 59, 59);
    state.m_filter.m_arrExcludedSenders = {"spam@JUNK"};

    EXPECT_TRUE(Run());

    EXPECT_EQ(Subjects(FindFolder(Pst(), "Inbox")), (std::vector<std::string>{"in-range"}));
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 1);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nFiltered, 2);
    EXPECT_TRUE(state.m_outcome.m_saveOutcome.Complete());
}

// With the PST over its limit the size is tested before the 500th, 1,000th... mail, and that mail and
// the ones after it go into the next part beside the first, under the same folder path; a part is never
// written over an existing file. Below the limit, or with the split off, one PST takes everything.
TEST_F(SaveToStoreTest, SplitsEvery500thMailWhenOverTheLimit)
{
    std::string mbox;
    for (int i = 0; i < 1200; ++i)
        mbox += MboxMessage("a@example.org", "m" + std::to_string(i));
    WriteFile(dir / "Inbox", mbox);
    struct Case
    {
        const char* name;
        int autoSplit;
        uint64_t size;
        bool outlook1Exists;
        std::map<std::string, size_t> counts;
    };
    const Case cases[] = {
        {"over the limit",
         1,
         kDefaultPstSizeLimit + 1,
         false,
         {{"Outlook.pst", 499}, {"Outlook1.pst", 500}, {"Outlook2.pst", 201}}},
        {"exactly at the limit", 1, kDefaultPstSizeLimit, false, {{"Outlook.pst", 1200}}},
        {"split off", 0, kDefaultPstSizeLimit + 1, false, {{"Outlook.pst", 1200}}},
        {"Outlook1.pst taken",
         1,
         kDefaultPstSizeLimit + 1,
         true,
         {{"Outlook.pst", 499}, {"Outlook2.pst", 500}, {"Outlook3.pst", 201}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        frame.tree.Clear();
        root = state.m_scan.m_hScanRootItem = frame.Add(0, "Root", "");
        frame.Add(root, "Inbox", (dir / "Inbox").string());
        frame.tree.SetCheck(root, CheckState::Checked);
        state.m_output.m_bAutoSplitPst = c.autoSplit;
        stores.stores.clear();
        stores.reportedSize = c.size;
        fs::remove(dir / "out" / "Outlook1.pst");
        if (c.outlook1Exists)
            WriteFile(dir / "out" / "Outlook1.pst", "someone's PST");

        EXPECT_TRUE(Run());
        std::map<std::string, size_t> counts;
        for (const auto& [name, store] : stores.stores)
            if (const auto* inbox = FindFolder(store->Root(), "Inbox"))
                counts[name] = inbox->ItemCount();
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 1200);
        EXPECT_TRUE(state.m_outcome.m_saveOutcome.Complete());
    }
    EXPECT_EQ(GetPstSizeLimit(), kDefaultPstSizeLimit);
}

// An address book counts as one item toward the split, however many contacts it gives: the 500th item
// here is the book, which goes whole into the next part in a folder of its class, and the mails after it
// follow it there.
TEST_F(SaveToStoreTest, AnAddressBookIsOneItemTowardTheSplit)
{
    std::string inbox, later;
    for (int i = 0; i < 499; ++i)
        inbox += MboxMessage("a@example.org", "m" + std::to_string(i));
    for (int i = 0; i < 2; ++i)
        later += MboxMessage("a@example.org", "later" + std::to_string(i));
    WriteFile(dir / "Inbox", inbox);
    WriteFile(dir / "Later", later);
    frame.Add(root, "Inbox", (dir / "Inbox").string());
    frame.Add(root, "Kontakte", "book.adr", kFolderContacts);
    frame.Add(root, "Later", (dir / "Later").string());
    frame.tree.SetCheck(root, CheckState::Checked);
    state.m_output.m_bAutoSplitPst = 1;
    stores.reportedSize = kDefaultPstSizeLimit + 1;
    FakeItemSource contacts;
    contacts.saves[kFolderContacts] = [&](const stParentChildRelationShip&, NodeItemSink& sink)
    {
        for (const char* name : {"Ann", "Bo", "Cy"})
            YieldContact(sink, name);
    };
    EXPECT_TRUE(RunClientSaveJob(state, frame,
                                 [&](CSavetoAll& saver)
                                 {
                                     saver.Operations().import = ImportHeadersOnly;
                                     saver.SetSource(&contacts);
                                 }));
    std::map<std::string, std::string> parts;
    for (const auto& [name, store] : stores.stores)
        for (const char* folder : {"Inbox", "Kontakte", "Later"})
            if (const auto* f = FindFolder(store->Root(), folder))
                parts[name] += std::string(folder) + "=" + std::to_string(f->ItemCount()) + " " +
                               f->ContainerClass() + ";";
    EXPECT_EQ(parts, (std::map<std::string, std::string>{
                         {"Outlook.pst", "Inbox=499 IPF.Note;"},
                         {"Outlook1.pst", "Kontakte=3 IPF.Contact;Later=2 IPF.Note;"}}));
    EXPECT_TRUE(state.m_outcome.m_saveOutcome.Complete());
}

// The limit is a setting: a smaller one makes the same mails split.
TEST_F(SaveToStoreTest, SizeLimitIsASetting)
{
    ASSERT_TRUE(SetPstSizeLimit(1000));
    EXPECT_EQ(GetPstSizeLimit(), 1000u);
    state.m_output.m_nOutputType = kOutputPst;
    EXPECT_TRUE(IsPstBelowSizeLimit(state, dir / "missing.pst", 1000));
    EXPECT_FALSE(IsPstBelowSizeLimit(state, dir / "missing.pst", 1001));
    state.m_output.m_nOutputType = kOutputOffice365;
    EXPECT_TRUE(IsPstBelowSizeLimit(state, dir / "missing.pst", 1u << 30)) << "Microsoft 365 never splits";
    ASSERT_TRUE(SetPstSizeLimit(0));
    EXPECT_EQ(GetPstSizeLimit(), kDefaultPstSizeLimit) << "0 is no limit to keep: the default holds";
}

// Failures are counted, logged and never reported as a complete save: a PST that cannot be opened, a
// split part that cannot be created, a mail that cannot be imported, a message file that cannot be read.
TEST_F(SaveToStoreTest, FailuresAreCountedAndEndTheSaveWhenTheStoreIsLost)
{
    std::string mbox;
    for (int i = 0; i < 600; ++i)
        mbox += MboxMessage("a@example.org", i == 3 ? "broken" : "m" + std::to_string(i));
    WriteFile(dir / "Inbox", mbox);
    frame.Add(root, "Inbox", (dir / "Inbox").string());
    frame.tree.SetCheck(root, CheckState::Checked);
    auto importFailingOnBroken = [](CSavetoAll& saver)
    {
        saver.Operations().import = [](const std::string& message)
        {
            MapiMessage item = ImportHeadersOnly(message);
            if (item.Subject() == "broken")
                throw CRdoError(CRdoError::Code::ImportFailed, "Import", "bad MIME");
            return item;
        };
    };

    // 1. the PST itself cannot be opened: nothing saved, the error names the path.
    stores.failing = {"Outlook.pst"};
    EXPECT_TRUE(RunClientSaveJob(state, frame, importFailingOnBroken));
    EXPECT_TRUE(state.m_outcome.m_saveOutcome.bEndedOnError);
    EXPECT_NE(state.m_outcome.m_saveOutcome.strError.find((dir / "out" / "Outlook.pst").string()),
              std::string::npos);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 0);
    EXPECT_FALSE(frame.log.empty());

    // 2. the split part cannot be created: the save ends there, naming the part.
    frame.tree.SetCheck(root, CheckState::Checked);
    stores.failing = {"Outlook1.pst"};
    stores.reportedSize = kDefaultPstSizeLimit + 1;
    EXPECT_TRUE(RunClientSaveJob(state, frame, importFailingOnBroken));
    EXPECT_TRUE(state.m_outcome.m_saveOutcome.bEndedOnError);
    EXPECT_NE(state.m_outcome.m_saveOutcome.strError.find("Outlook1.pst"), std::string::npos);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 498)
        << "499 mails before the split, one of them not importable";
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nFailed, 2) << "the broken mail and the mail that found no part";
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nNotReached, 100) << "the mails after the one that found no part";
    EXPECT_FALSE(state.m_outcome.m_saveOutcome.bStopped);
    EXPECT_FALSE(state.m_outcome.m_saveOutcome.Complete());
    EXPECT_EQ(FindFolder(Pst(), "Inbox")->ItemCount(), 498u) << "no item holds only its message class";
}

// A stop request during a mail's import ends the save after that mail: it is saved, none after it; the
// folders not reached keep their ticks and are not made. One worker: with several, a mail imported ahead
// of the writer when the stop comes is dropped or written as the threads meet it.
TEST_F(SaveToStoreTest, StopDuringAnImportSavesThatMailAndNoneAfter)
{
    const auto folders = AddMboxFolders(frame, root, dir.Path(), {{"A", {"a1", "a2", "a3"}}, {"B", {"b1"}}});
    const TreeItem a = folders[0], b = folders[1];
    EXPECT_TRUE(RunClientSaveJob(state, frame,
                                 [this](CSavetoAll& saver)
                                 {
                                     saver.SetWriterThreads(1);
                                     saver.Operations().import = [this](const std::string& message)
                                     {
                                         MapiMessage item = ImportHeadersOnly(message);
                                         if (item.Subject() == "a2")
                                             state.m_job.m_bStopProcess = true;
                                         return item;
                                     };
                                 }));
    EXPECT_EQ(Subjects(FindFolder(Pst(), "A")), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(FindFolder(Pst(), "B"), nullptr);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved, 2);
    EXPECT_EQ(frame.tree.GetCheck(b), CheckState::Checked);
    EXPECT_EQ(frame.tree.GetCheck(a), CheckState::Unchecked);
}

// A folder of message files reads each extent from its own file; an unreadable or missing file is one
// failed mail and the files after it are still saved, each from the right file. A file of no bytes is an
// empty message, saved as such.
TEST_F(SaveToStoreTest, MessageFileFolderReadsEachMailFromItsOwnFile)
{
    state.m_selection.m_nChosenClient = kClientPocoMail;
    const fs::path folder = dir / "mbx" / "Inbox";
    WriteFile(folder / "a.eml", "Subject: first\nFrom: a@example.org\n\nbody\n");
    WriteFile(folder / "b.eml", "");
    WriteFile(folder / "d.eml", "Subject: last\nFrom: d@example.org\n\nbody\n");
    for (const char* name : {"a.eml", "b.eml", "c-missing.eml", "d.eml"})
        state.m_scan.m_lstFolderEmlFiles.AddKeyedValue(folder.string(), (folder / name).string());
    frame.Add(root, "Inbox", folder.string());
    frame.tree.SetCheck(root, CheckState::Checked);

    EXPECT_TRUE(Run());

    EXPECT_EQ(Subjects(FindFolder(Pst(), "Inbox")), (std::vector<std::string>{"first", "", "last"}));
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nFailed, 1);
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nRepaired, 1);
    const std::vector<std::string> failures = state.m_outcome.m_saveOutcome.Lines(ItemFate::Failed);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("c-missing.eml"), std::string::npos);
}

// Calendar, contacts and tasks folders get a store folder of their class and go to their readers.
TEST_F(SaveToStoreTest, ItemFoldersGoToTheirReadersInFoldersOfTheirClass)
{
    frame.Add(root, "Calendar", "cal.sqlite", kFolderCalendar);
    frame.Add(root, "Contacts", "abook.sqlite", kFolderContacts);
    frame.Add(root, "Tasks", "tasks.json", kFolderTasks);
    frame.tree.SetCheck(root, CheckState::Checked);
    std::vector<std::string> calls;
    FakeItemSource source;
    for (const auto& [kind, what] :
         {std::pair{kFolderCalendar, "calendar"}, std::pair{kFolderContacts, "contacts"},
          std::pair{kFolderTasks, "tasks"}})
        source.saves[kind] =
            [&calls, name = std::string(what)](const stParentChildRelationShip& folder, NodeItemSink&)
        { calls.push_back(name + ":" + folder.strPath); };
    EXPECT_TRUE(RunClientSaveJob(state, frame, [&](CSavetoAll& saver) { saver.SetSource(&source); }));
    // Each read cleanly: its folder is made, empty.
    const char* folders[] = {"Calendar", "Contacts", "Tasks"};
    for (size_t i = 0; i < calls.size() && i < std::size(folders); ++i)
        if (const MemoryMessageFolder* made = FindFolder(Pst(), folders[i]))
            calls[i] += ":" + made->ContainerClass();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"calendar:cal.sqlite:IPF.Appointment",
                                        "contacts:abook.sqlite:IPF.Contact", "tasks:tasks.json:IPF.Task"}));
}

// The folder of a calendar, address book or task list is made at its first item: a source read cleanly
// keeps its folder even when empty, one that failed leaves a folder only for what it gave.
TEST_F(SaveToStoreTest, AnItemFolderIsMadeForItemsOrACleanRead)
{
    struct Case
    {
        const char* name;
        bool fails;
        std::vector<std::string> items;
        bool folderMade;
    };
    const Case cases[] = {
        {"read cleanly, nothing in it", false, {}, true},
        {"not read at all", true, {}, false},
        {"broke off after one card", true, {"card"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        frame.Add(root, "Contacts", "abook.sqlite", kFolderContacts);
        frame.tree.SetCheck(root, CheckState::Checked);
        FakeItemSource contacts;
        contacts.saves[kFolderContacts] = [&](const stParentChildRelationShip&, NodeItemSink& sink)
        {
            for (const std::string& subject : c.items)
                YieldContact(sink, subject);
            if (c.fails)
                sink.Failed("address book \"Contacts\": not read");
        };
        EXPECT_TRUE(RunClientSaveJob(state, frame, [&](CSavetoAll& saver) { saver.SetSource(&contacts); }));
        const MemoryMessageFolder* folder = FindFolder(Pst(), "Contacts");
        ASSERT_EQ(folder != nullptr, c.folderMade);
        if (folder)
        {
            EXPECT_EQ(folder->ContainerClass(), "IPF.Contact");
            EXPECT_EQ(Subjects(folder), c.items);
        }
        EXPECT_EQ(state.m_outcome.m_saveOutcome.nFailed, c.fails ? 1 : 0) << "no line for a folder not made";
    }
}

// What a reader hands on is written where the save decides, in the order it came: each kind of item by
// its own writer, and each line of what was not saved between them.
TEST_F(SaveToStoreTest, WhatAReaderHandsOnIsWrittenInItsOrder)
{
    using Kind = NodeItemSink::CalendarKind;
    const auto yieldItem = [](NodeItemSink& sink, Kind kind, const std::string& subject)
    {
        SaveItemContext context{.m_strSubject = subject};
        AppointmentSaveDetails appointment;
        TaskSaveDetails task;
        ItemSaveRequest request{.m_pContext = &context};
        if (kind == Kind::Task)
            request.m_pTask = &task;
        else
            request.m_pAppointment = &appointment;
        sink.CalendarItem(kind, request);
    };
    struct Case
    {
        const char* folder;
        int kind;
        std::function<void(NodeItemSink&)> read;
        std::vector<std::string> classes; // of the items written, in order
    };
    const Case cases[] = {
        {"Calendar",
         kFolderCalendar,
         [&](NodeItemSink& sink)
         {
             sink.Failed("calendar \"Calendar\": row 3 not read");
             yieldItem(sink, Kind::Appointment, "A");
             sink.Unsupported("calendar \"Calendar\": its to-dos", 2);
         },
         {"IPM.Appointment"}},
        {"Tasks", kFolderTasks, [&](NodeItemSink& sink) { yieldItem(sink, Kind::Task, "T"); }, {"IPM.Task"}},
        {"Contacts",
         kFolderContacts,
         [&](NodeItemSink& sink)
         {
             YieldContact(sink, "Ann");
             SaveItemContext context{.m_strSubject = "Team"};
             ItemSaveRequest request{.m_pContext = &context, .m_nItemKind = 14};
             sink.DistributionList(request, {{"Ann", "ann@example.org", ""}}, {});
         },
         {"IPM.Contact", "IPM.DistList"}},
    };
    FakeItemSource source;
    for (const Case& c : cases)
    {
        frame.Add(root, c.folder, std::string(c.folder) + ".src", c.kind);
        source.saves[c.kind] = [&c](const stParentChildRelationShip&, NodeItemSink& sink) { c.read(sink); };
    }
    frame.tree.SetCheck(root, CheckState::Checked);
    EXPECT_TRUE(RunClientSaveJob(state, frame, [&](CSavetoAll& saver) { saver.SetSource(&source); }));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const MemoryMessageFolder* folder = FindFolder(Pst(), c.folder);
        ASSERT_NE(folder, nullptr);
        std::vector<std::string> classes;
        for (const auto& [id, item] : folder->Items())
            classes.push_back(item.MessageClass());
        EXPECT_EQ(classes, c.classes);
    }
    const SaveOutcome& outcome = state.m_outcome.m_saveOutcome;
    EXPECT_EQ(outcome.nSaved, 4);
    std::vector<std::string> lines;
    for (const SaveOutcomeLine& line : outcome.arrLines)
        lines.push_back(std::to_string(line.nItems) + " " + line.strText);
    EXPECT_EQ(lines, (std::vector<std::string>{"1 calendar \"Calendar\": row 3 not read",
                                               "2 calendar \"Calendar\": its to-dos"}));
    EXPECT_EQ(outcome.nFailed, 1);
    EXPECT_EQ(outcome.nUnsupported, 2);
}

// A save whose scan root is unticked saves nothing and opens no store.
TEST_F(SaveToStoreTest, UntickedRootSavesNothing)
{
    frame.Add(root, "Inbox", (dir / "Inbox").string());
    EXPECT_TRUE(Run());
    EXPECT_TRUE(stores.opened.empty());
    EXPECT_EQ(state.m_outcome.m_saveOutcome.nSaved + state.m_outcome.m_saveOutcome.nFailed, 0);
}

} // namespace
} // namespace velquin::test::save
