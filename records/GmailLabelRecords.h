// The Gmail label index of a scan: the message extents of every label-scanned mbox file and, for each
// label of a file, the positions of its messages. The label scan writes it on the worker thread; the label
// listings and the savers read it later without cutting the file again. No lock: jobs run one at a time,
// so no other thread reads it while a scan writes it.
#pragma once

#include "records/MailRecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velquin
{

struct GmailLabelIndex
{
    // mbox path -> its message extents in file order, each with the message's whole label value
    std::map<std::string, std::vector<FileScanDetail>> m_mapMailboxMessages;
    // mbox path "|" label -> positions into the path's list in m_mapMailboxMessages, ascending
    std::map<std::string, std::vector<int>> m_mapLabelMessages;
    // every mbox path label-scanned in this run
    std::map<std::string, uint8_t> m_mapScannedMailboxes;
    // mbox path "|" folder path -> positions, ascending: the messages each label folder of the scan
    // holds, each message once per folder. A folder path is a label as its folder shows it (by the
    // scan's LabelFolderNaming, then NormalizeLabelPath). A message whose labels make no folder (none, or
    // only Gmail's states such as Unread, Important or a category: archived mail) is filed under
    // kAllMailFolder instead, so every message is in a folder and saving every folder saves each message once
    // per folder that lists it.
    std::map<std::string, std::vector<int>> m_mapLabelFolderMessages;
    // Messages whose labels were read over the whole run; paces the progress notices.
    int64_t m_nLabelScanMessages = 0;
};

} // namespace velquin
