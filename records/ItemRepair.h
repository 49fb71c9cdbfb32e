// The codes of every repair and loss the readers and the save name, and the one table that turns a code
// into the name the log, the completion dialog and the conversion report show.
//
// Two wordings use the names (both kept exactly as users and their scripts read them), and a third for a
// kind met many times (CountedText):
//  - a repair of a saved mail or calendar item: "code: detail" ("emlx-count-short: the file declares 10
//    message bytes, ..."), joined with "; " after the item in "Saved with repairs: ..." (RepairText);
//  - an issue a parser met in a file: "Code at byte N: detail" ("CardNotEnded at byte 120: the text ends
//    inside the card"), in address books, iCalendar and vCard files (IssueText); a card saved with the
//    issues of its lines names them so.
// A code's place in the enum says which: the file issues come last, from NoColon on.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace velquin
{

enum class RepairCode : uint8_t
{
    // Mail: the message files, the mbox cut and the MIME import. The message is saved with the repair
    // named, except for EmlxUnreadable (the message could not be read at all).
    EmlxUnreadable,    // "emlx": no .emlx byte count, or the file could not be read
    EmlxShort,         // "emlx-short": the byte count declares more bytes than the file holds
    EmlxCountShort,    // "emlx-count-short": the message runs on past its byte count; read whole
    AttachmentMissing, // "attachment-missing": a partial .emlx's attachment file is not in its folder
    AttachmentNotRead, // "attachment-not-read": that folder is reached only through a link, not followed
    FromLineJoined,    // "from-line-joined": a line like a From_ line kept inside the message before it
    PartLimit,         // "part-limit": MIME parts past the import's limit were left out
    NestingCut,        // "nesting-cut": parts nested past the limit kept as an attached message
    MultipartUnsplit,  // "multipart-unsplit": a multipart whose boundary never occurs kept as text
    NulReplaced,       // "nul-replaced": NUL bytes became U+FFFD
    CharsetFallback,   // "charset-fallback": a text part not in its declared charset
    BadDate,           // "bad-date": a Date header that does not parse
    EmptyMessage,      // "empty-message": a message of neither header nor body, saved as an empty item
    AttachmentNotKept, // "attachment-not-kept": an attachment a document (RTF, HTML, PDF) cannot hold
                       // could not be saved beside it either

    // Calendars and tasks: what of the source's item the saved item could not hold.
    RecurrenceDropped,       // "recurrence-dropped": a rule that could not be read, or that no Outlook
                             // series holds; saved as one item
    RecurrenceLost,          // "recurrence-lost": the series could not be written; saved as one item
    AttachmentNotDownloaded, // "attachment-not-downloaded": a linked attachment left out
    AttachmentLocalFile,     // "attachment-local-file": a file of this computer named, never read
    AttachmentUnreadable,    // "attachment-unreadable": an attachment file that could not be read
    TimeReplaced, // "time-replaced": a start or end that is missing or no time Outlook holds, replaced

    // Contacts: what of the card the saved contact does not hold.
    PhotoLeftOut, // "photo-left-out": a second photo, or one given by a link (never fetched)

    // Content lines of vCard and iCalendar files (RFC 6350 3.2, RFC 5545 3.1).
    NoColon,           // a content line without ":" after its name
    EmptyName,         // a content line whose name is empty
    LineTooLong,       // an unfolded line longer than the reader's limit
    TooManyProperties, // properties of one card or component past the limit
    TooManyParameters, // parameters of one property past the limit
    NestingTooDeep,    // cards or components nested past the limit: their lines are skipped
    CardNotEnded,      // a vCard cut off by the end of the text or by the next BEGIN:VCARD
    NotEnded,          // an iCalendar component ended by the end of the text or an outer END
    EndWithoutBegin,   // an END line that matches nothing open
    OutsideComponent,  // an iCalendar property before any BEGIN
    NotUtf8,           // text neither UTF-8 nor in its declared charset: read as Windows-1252 or U+FFFD

    // Tasks.json: JSON values the task reader could not take as written.
    LoneSurrogate, // a \u escape of half a UTF-16 surrogate pair without the other half: read as U+FFFD
    WrongType,     // a member of another type than it takes (a title that is an object): left empty
    NotADate,      // a date member whose text is no RFC 3339 date or time: not used
    NotAnObject,   // a task list or task that is no JSON object: not read
    NotJson,       // the text stops being JSON there: the rest of the file is not read

    // Address books: the CSV and text exports, LDIF, the SQLite and Mork books.
    NotUtf8Line,         // a line of a text book read as Windows-1252
    NotUtf8Value,        // an LDIF value read as Windows-1252
    StrayQuote,          // a CSV quote inside a field, read as text
    ContactWithoutName,  // a record with neither a name nor an address
    EmptyRecord,         // a line without values
    ShortRecord,         // a record with fewer fields than the header
    LineWithoutColon,    // an LDIF line that is no attribute
    BadBase64,           // an LDIF value that is no valid base64
    UrlValueNotRead,     // an LDIF value given by a URL, which is never fetched
    ChangeRecordSkipped, // an LDIF change record, which holds no entry
    EntryWithoutValues,  // an LDIF entry without attributes
    BinaryValueSkipped,  // an LDIF value that is no text (a photo)
    ListMemberNotFound,  // an LDIF list member that names no entry of the book
    MemberNotFound,      // a Mork list member that names no card of the book
    DatabaseError,       // SQLite refused a query of the book
    SideFileIsLink,      // a SQLite book's write-ahead log or journal is a link, not followed
    UnexpectedByte,      // Mork: bytes that fit no construct
    ValueNotClosed,      // Mork: the file ends inside a value
    CellNotClosed,       // Mork: the file ends inside a cell
    RowNotClosed,        // Mork: the file ends inside a row
    TableNotClosed,      // Mork: the file ends inside a table
    MetaNotClosed,       // Mork: the file ends inside meta cells or a meta-table
    DictNotClosed,       // Mork: the file ends inside a dictionary
    BadAlias,            // Mork: a dictionary alias that cannot be read
    BadCell,             // Mork: a cell that cannot be read
    BadRow,              // Mork: a row without its id
    BadTable,            // Mork: a table without its id
    BadGroup,            // Mork: a group start without its "{@"
    GroupNotEnded,       // Mork: a transaction group never committed or aborted
    GroupTooDeep,        // Mork: groups nested past the limit
    UnresolvedReference, // Mork: cells that refer to dictionary entries the book lacks
    MoreIssues,          // issues past the reader's limit, counted only
};

// The name of a code as the log shows it: "emlx-count-short" for a repair of a saved item, "StrayQuote"
// for an issue met in a file. The one place a code becomes text.
const char* RepairCodeName(RepairCode code);

// No byte offset: the repair concerns the whole item or file.
constexpr uint64_t kNoRepairOffset = std::numeric_limits<uint64_t>::max();

// One repair or loss of one item, found while reading it: its code, where in the source file
// (kNoRepairOffset when nowhere in particular), and what was found and done, in the log's words. A kind
// of repair made many times in one file (or one item) is one record: how often, and where after
// nOffset (the first few places), the detail being that of the first. A line that is wrong a million
// times then costs one record and one line of the log, not a million.
struct ItemRepair
{
    RepairCode code = RepairCode::NotUtf8;
    std::string strDetail;
    uint64_t nOffset = kNoRepairOffset;
    uint64_t nCount = 1;
    std::vector<uint64_t> arrMorePlaces = {};

    bool operator==(const ItemRepair&) const = default;
};

// How many places of one kind a record names, the first one included.
constexpr size_t kRepairPlacesKept = 5;

// Counts again, the one way every reader groups its repairs: adds the occurrences that again stands for
// to the count of repair, and keeps the first kRepairPlacesKept places of both in the order met (a place
// equal to the last one kept is one place: several faults of one line or record are one place). The
// detail of repair stays.
void CountRepairAgain(ItemRepair& repair, const ItemRepair& again);

// Adds repair to repairs, or counts it again with the record of the same code already there.
void AddRepair(std::vector<ItemRepair>& repairs, ItemRepair repair);

// True for the codes of issues a parser meets in a file (from NoColon on), worded with their offset.
bool IsFileIssueCode(RepairCode code);

// The wording of a repair in the list of a saved item: "code: detail" for the mail and calendar codes,
// IssueText for a file issue (a card saved with the issues of its lines).
std::string RepairText(const ItemRepair& repair);
// The texts of repairs, in order.
std::vector<std::string> RepairTexts(const std::vector<ItemRepair>& repairs);

// "Code at byte N: detail" (without ": detail" when there is none), the wording of an issue a parser
// met in a file.
std::string IssueText(RepairCode code, uint64_t offset, const std::string& detail);

// The wording of a record of count occurrences (count above 1): "Code 5000 times, first at bytes 120,
// 300, 512: detail" (a repair of a saved item the same with its code's name, "from-line-joined 2 times,
// first at bytes 10, 90: ..."); without places (kNoRepairOffset) "Code 5000 times: detail".
std::string CountedText(const ItemRepair& repair);

} // namespace velquin
