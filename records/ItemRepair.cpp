// The names of the repair codes and the wordings built on them.
#include "records/ItemRepair.h"

namespace velquin
{

// Item repair codes are named in lower case with hyphens, and file issue codes are spelt as in the
// enum; each enumerator has its own case, and the switch has no default.
const char* RepairCodeName(RepairCode code)
{
    switch (code)
    {
    case RepairCode::EmlxUnreadable:
        return "emlx";
    case RepairCode::EmlxShort:
        return "emlx-short";
    case RepairCode::EmlxCountShort:
        return "emlx-count-short";
    case RepairCode::AttachmentMissing:
        return "attachment-missing";
    case RepairCode::AttachmentNotRead:
        return "attachment-not-read";
    case RepairCode::FromLineJoined:
        return "from-line-joined";
    case RepairCode::PartLimit:
        return "part-limit";
    case RepairCode::NestingCut:
        return "nesting-cut";
    case RepairCode::MultipartUnsplit:
        return "multipart-unsplit";
    case RepairCode::NulReplaced:
        return "nul-replaced";
    case RepairCode::CharsetFallback:
        return "charset-fallback";
    case RepairCode::BadDate:
        return "bad-date";
    case RepairCode::EmptyMessage:
        return "empty-message";
    case RepairCode::AttachmentNotKept:
        return "attachment-not-kept";
    case RepairCode::RecurrenceDropped:
        return "recurrence-dropped";
    case RepairCode::RecurrenceLost:
        return "recurrence-lost";
    case RepairCode::AttachmentNotDownloaded:
        return "attachment-not-downloaded";
    case RepairCode::AttachmentLocalFile:
        return "attachment-local-file";
    case RepairCode::PhotoLeftOut:
        return "photo-left-out";
    case RepairCode::AttachmentUnreadable:
        return "attachment-unreadable";
    case RepairCode::TimeReplaced:
        return "time-replaced";
    case RepairCode::NoColon:
        return "NoColon";
    case RepairCode::EmptyName:
        return "EmptyName";
    case RepairCode::LineTooLong:
        return "LineTooLong";
    case RepairCode::TooManyProperties:
        return "TooManyProperties";
    case RepairCode::TooManyParameters:
        return "TooManyParameters";
    case RepairCode::NestingTooDeep:
        return "NestingTooDeep";
    case RepairCode::CardNotEnded:
        return "CardNotEnded";
    case RepairCode::NotEnded:
        return "NotEnded";
    case RepairCode::EndWithoutBegin:
        return "EndWithoutBegin";
    case RepairCode::OutsideComponent:
        return "OutsideComponent";
    case RepairCode::NotUtf8:
        return "NotUtf8";
    case RepairCode::LoneSurrogate:
        return "LoneSurrogate";
    case RepairCode::WrongType:
        return "WrongType";
    case RepairCode::NotADate:
        return "NotADate";
    case RepairCode::NotAnObject:
        return "NotAnObject";
    case RepairCode::NotJson:
        return "NotJson";
    case RepairCode::NotUtf8Line:
        return "NotUtf8Line";
    case RepairCode::NotUtf8Value:
        return "NotUtf8Value";
    case RepairCode::StrayQuote:
        return "StrayQuote";
    case RepairCode::ContactWithoutName:
        return "ContactWithoutName";
    case RepairCode::EmptyRecord:
        return "EmptyRecord";
    case RepairCode::ShortRecord:
        return "ShortRecord";
    case RepairCode::LineWithoutColon:
        return "LineWithoutColon";
    case RepairCode::BadBase64:
        return "BadBase64";
    case RepairCode::UrlValueNotRead:
        return "UrlValueNotRead";
    case RepairCode::ChangeRecordSkipped:
        return "ChangeRecordSkipped";
    case RepairCode::EntryWithoutValues:
        return "EntryWithoutValues";
    case RepairCode::BinaryValueSkipped:
        return "BinaryValueSkipped";
    case RepairCode::ListMemberNotFound:
        return "ListMemberNotFound";
    case RepairCode::MemberNotFound:
        return "MemberNotFound";
    case RepairCode::DatabaseError:
        return "DatabaseError";
    case RepairCode::SideFileIsLink:
        return "SideFileIsLink";
    case RepairCode::UnexpectedByte:
        return "UnexpectedByte";
    case RepairCode::ValueNotClosed:
        return "ValueNotClosed";
    case RepairCode::CellNotClosed:
        return "CellNotClosed";
    case RepairCode::RowNotClosed:
        return "RowNotClosed";
    case RepairCode::TableNotClosed:
        return "TableNotClosed";
    case RepairCode::MetaNotClosed:
        return "MetaNotClosed";
    case RepairCode::DictNotClosed:
        return "DictNotClosed";
    case RepairCode::BadAlias:
        return "BadAlias";
    case RepairCode::BadCell:
        return "BadCell";
    case RepairCode::BadRow:
        return "BadRow";
    case RepairCode::BadTable:
        return "BadTable";
    case RepairCode::BadGroup:
        return "BadGroup";
    case RepairCode::GroupNotEnded:
        return "GroupNotEnded";
    case RepairCode::GroupTooDeep:
        return "GroupTooDeep";
    case RepairCode::UnresolvedReference:
        return "UnresolvedReference";
    case RepairCode::MoreIssues:
        return "MoreIssues";
    }
    // Reached only for a value that matches no enumerator, such as an integer cast to RepairCode.
    return "Unknown";
}

bool IsFileIssueCode(RepairCode code)
{
    // The enum's order alone decides this, so every code declared from NoColon on counts as a file
    // issue, MoreIssues included, and a new item repair code must be declared before NoColon to
    // keep its "code: detail" wording.
    return code >= RepairCode::NoColon;
}

void CountRepairAgain(ItemRepair& repair, const ItemRepair& again)
{
    // Counts always add up in full, even after the list of places is full.
    repair.nCount += again.nCount;
    const auto keep = [&](uint64_t place)
    {
        // Places without an offset are dropped, and nOffset takes one of the kRepairPlacesKept
        // slots: with nOffset 120 and more places 300, 512, 600 and 700, the size is 4, and 4 + 1
        // >= 5 stops the list at five places.
        if (place == kNoRepairOffset || repair.arrMorePlaces.size() + 1 >= kRepairPlacesKept)
            return;
        // Only the last place kept is compared, so a repeat of an earlier place that is not the
        // last is kept again; with repair at byte 10 and again at 10, nothing is added, and again
        // at 90 adds 90.
        const uint64_t last = repair.arrMorePlaces.empty() ? repair.nOffset : repair.arrMorePlaces.back();
        if (place != last)
            repair.arrMorePlaces.push_back(place);
    };
    // The first offset of again goes in before its own extra places, so the merged list stays in
    // the order met.
    keep(again.nOffset);
    for (uint64_t place : again.arrMorePlaces)
        keep(place);
}

void AddRepair(std::vector<ItemRepair>& repairs, ItemRepair repair)
{
    // At most one record per code: a later repair of a known code only adds to its count and
    // places, and its detail is dropped in favour of the first one.
    for (ItemRepair& known : repairs)
        if (known.code == repair.code)
        {
            CountRepairAgain(known, repair);
            return;
        }
    repairs.push_back(std::move(repair));
}

std::string CountedText(const ItemRepair& repair)
{
    // With code FromLineJoined, count 2, offset 10 and more places {90}, this gives
    // "from-line-joined 2 times, first at bytes 10, 90".
    std::string text =
        std::string(RepairCodeName(repair.code)) + " " + std::to_string(repair.nCount) + " times";
    if (repair.nOffset != kNoRepairOffset)
    {
        // "bytes" is plural only when places follow the first; a record without any offset names
        // no place at all.
        text += repair.arrMorePlaces.empty() ? ", first at byte " : ", first at bytes ";
        text += std::to_string(repair.nOffset);
        for (uint64_t place : repair.arrMorePlaces)
            text += ", " + std::to_string(place);
    }
    // The detail is joined with ": " only when there is one, so a record without a detail ends at
    // the count or the last place.
    return text + (repair.strDetail.empty() ? "" : ": " + repair.strDetail);
}

std::string RepairText(const ItemRepair& repair)
{
    // A record standing for more than one occurrence always takes the counted wording, whichever
    // kind its code is.
    if (repair.nCount > 1)
        return CountedText(repair);
    // A single file issue is worded with its byte offset, as a card saved with the issues of its
    // lines lists them.
    if (IsFileIssueCode(repair.code))
        return IssueText(repair.code, repair.nOffset, repair.strDetail);
    // A single mail or calendar repair gives "code: detail", and its offset is not shown.
    return std::string(RepairCodeName(repair.code)) + ": " + repair.strDetail;
}

std::vector<std::string> RepairTexts(const std::vector<ItemRepair>& repairs)
{
    std::vector<std::string> texts;
    // One text for each repair, so the result keeps the input's order and size.
    texts.reserve(repairs.size());
    for (const ItemRepair& repair : repairs)
        texts.push_back(RepairText(repair));
    return texts;
}

std::string IssueText(RepairCode code, uint64_t offset, const std::string& detail)
{
    // For example, CardNotEnded at offset 120 with the detail "the text ends inside the card"
    // gives "CardNotEnded at byte 120: the text ends inside the card".
    return std::string(RepairCodeName(code)) + " at byte " + std::to_string(offset) +
           (detail.empty() ? "" : ": " + detail);
}

} // namespace velquin
