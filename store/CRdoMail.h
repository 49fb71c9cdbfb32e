// An item of our store as the savers see it: a message in a store folder or backed by a .msg file.
//
// Every wrapper follows one rule: an empty wrapper (no object) does nothing and answers empty values;
// a call that fails on a real object throws CRdoError.
#pragma once

#include "mapi/CRdoRecurrencePattern.h"
#include "mapi/ContactItem.h"
#include "mapi/MapiMessage.h"
#include "platform/OleDate.h"
#include "store/CRdoAttachments.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velquin
{

struct RdoMailState;

// Output formats of SaveAs and Import, by the numbers the savers pass.
enum RdoSaveFormat : int32_t
{
    kRdoFormatText = 0,
    kRdoFormatRtf = 1,
    kRdoFormatMsg = 3,
    kRdoFormatHtml = 5,
    kRdoFormatMsgUnicode = 9,
    kRdoFormatRfc822 = 1031,
};

class CRdoMail
{
public:
    CRdoMail() = default;
    explicit CRdoMail(std::shared_ptr<RdoMailState> state) : m_state(std::move(state)) {}

    bool IsEmpty() const { return !m_state; }

    // Writes the item: into its folder (a second Save replaces it there) or into its .msg file.
    void Save();
    std::string GetSubject() const;
    void SetSubject(const std::string& subject);
    // The plain body.
    std::string GetBody() const;
    void SetBody(const std::string& text);
    void SetHtmlBody(const std::string& html);
    void SetMessageClass(const std::string& messageClass);
    // Removes the item: an item file that was written is deleted; flags are accepted as given.
    void CallMethod55(int32_t flags);
    // TRUE marks the item as sent (not a draft), FALSE as unsent.
    void SetBoolProperty56(bool sent);
    // The display text of the To recipients.
    std::string GetTo() const;
    // Replaces the item's content with the message of the file; format 1031 (RFC 822) only.
    void Import(const std::filesystem::path& file, int32_t format);
    // Writes the item as a file in one of the RdoSaveFormat forms (the .msg is always Unicode).
    void SaveAs(const std::filesystem::path& file, int32_t format) const;
    CRdoAttachments GetAttachments() const;

    // A property put by tag; the value is converted to the tag's type where that is plain (text, long,
    // boolean, date); a named id (0x8000 and up) must come from GetIDsFromNames of this item.
    void SetFields(uint32_t tag, const MapiValue& value);
    void SetFields(uint32_t tag, const std::string& text);
    void SetFields(uint32_t tag, int32_t value);
    void SetFields(uint32_t tag, bool value);
    void SetFields(uint32_t tag, const OleDate& date);
    // The property tag (type bits 0) of a named property given by set GUID text and numeric id or name.
    uint32_t GetIDsFromNames(const std::string& propertySet, uint32_t id);
    uint32_t GetIDsFromNames(const std::string& propertySet, const std::string& name);

    // --- calendar, contact and list items ---------------------------------------------------------------
    // Makes the item recur: an "IPM.Task" item gets the task recurrence, any other the appointment's.
    // Throws CRdoError (and leaves the item as it was) when the pattern cannot be written.
    void SetRecurrencePattern(const CRdoRecurrencePattern& pattern);
    // One contact field; Save completes what Outlook derives from the fields of an "IPM.Contact" item.
    void SetContactField(ContactField field, const std::string& text);
    void SetBirthday(const OleDate& birthday);
    // A distribution list's name and one more one-off member; Save writes the members' checksum.
    void SetDistListName(const std::string& name);
    void AddMember(const std::string& displayName, const std::string& address);

    // The item's message (empty message for an empty wrapper).
    const MapiMessage& Message() const;

private:
    RdoMailState& State(const char* operation) const;
    std::shared_ptr<RdoMailState> m_state;
};

} // namespace velquin
