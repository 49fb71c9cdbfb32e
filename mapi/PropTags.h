// MAPI property types, tags, flags and property-set GUIDs used by our message model and its writers.
//
// A tag is (property id << 16) | property type, as [MS-OXPROPS] and [MS-OXCDATA] define them. Text
// tags are given with the Unicode type (0x001F): our files are Unicode stores.
#pragma once

#include <cstdint>

namespace velquin
{

// Property types ([MS-OXCDATA] 2.11.1).
enum : uint16_t
{
    PT_UNSPECIFIED = 0x0000,
    PT_NULL = 0x0001,
    PT_SHORT = 0x0002,
    PT_LONG = 0x0003,
    PT_FLOAT = 0x0004,
    PT_DOUBLE = 0x0005,
    PT_CURRENCY = 0x0006,
    PT_APPTIME = 0x0007,
    // PropertyValueBytes stores PT_ERROR the same way as PT_LONG, as 4 bytes, and stores
    // PT_BOOLEAN as a single byte holding 0 or 1.
    PT_ERROR = 0x000A,
    PT_BOOLEAN = 0x000B,
    PT_OBJECT = 0x000D,
    PT_I8 = 0x0014,
    // StoredPropertyType maps PT_STRING8 to PT_UNICODE before writing, so stored single-value text
    // always carries type 0x001F.
    PT_STRING8 = 0x001E,
    PT_UNICODE = 0x001F,
    PT_SYSTIME = 0x0040,
    PT_CLSID = 0x0048,
    PT_BINARY = 0x0102,
    // Each multi-value type is its single-value type with this bit set. For example, PT_MV_LONG
    // 0x1003 is PT_LONG 0x0003 | 0x1000, and every PT_MV_ entry below follows the same rule, up to
    // PT_MV_BINARY 0x1102.
    MV_FLAG = 0x1000,
    PT_MV_SHORT = 0x1002,
    PT_MV_LONG = 0x1003,
    PT_MV_FLOAT = 0x1004,
    PT_MV_DOUBLE = 0x1005,
    PT_MV_CURRENCY = 0x1006,
    PT_MV_APPTIME = 0x1007,
    PT_MV_I8 = 0x1014,
    // StoredPropertyType likewise turns PT_MV_STRING8 into PT_MV_UNICODE when the value is
    // written.
    PT_MV_STRING8 = 0x101E,
    PT_MV_UNICODE = 0x101F,
    PT_MV_SYSTIME = 0x1040,
    PT_MV_CLSID = 0x1048,
    PT_MV_BINARY = 0x1102,
};

// The id goes to the high 16 bits and the type to the low 16. For example, PROP_TAG(PT_UNICODE,
// 0x0037) gives 0x0037001F, the value of PR_SUBJECT below.
constexpr uint32_t PROP_TAG(uint16_t type, uint16_t id)
{
    return (uint32_t(id) << 16) | type;
}
// This takes the high half back. PROP_ID(0x0037001F) is 0x0037, and no check is made on the type
// bits.
constexpr uint16_t PROP_ID(uint32_t tag)
{
    return uint16_t(tag >> 16);
}
// This masks the low 16 bits, so a multi-value tag keeps its flag. For example,
// PROP_TYPE(PROP_TAG(PT_MV_LONG, 0x8000)) is 0x1003.
constexpr uint16_t PROP_TYPE(uint32_t tag)
{
    return uint16_t(tag & 0xFFFF);
}

// Ids from 0x8000 up name named properties; their meaning is kept in the message's name map.
constexpr uint16_t kFirstNamedPropertyId = 0x8000;

// --- Message envelope ------------------------------------------------------------------------------
constexpr uint32_t PR_MESSAGE_CLASS = 0x001A001F;
// Every text tag in this file ends in 001F, the Unicode type, as the header rule requires.
constexpr uint32_t PR_SUBJECT = 0x0037001F;
constexpr uint32_t PR_SUBJECT_PREFIX = 0x003D001F;
constexpr uint32_t PR_NORMALIZED_SUBJECT = 0x0E1D001F;
constexpr uint32_t PR_CONVERSATION_TOPIC = 0x0070001F;
// Integer tags here end in 0003 (PT_LONG), times in 0040 (PT_SYSTIME), flags in 000B (PT_BOOLEAN)
// and byte strings in 0102 (PT_BINARY).
constexpr uint32_t PR_IMPORTANCE = 0x00170003;
constexpr uint32_t PR_PRIORITY = 0x00260003;
constexpr uint32_t PR_SENSITIVITY = 0x00360003;
constexpr uint32_t PR_CLIENT_SUBMIT_TIME = 0x00390040;
constexpr uint32_t PR_MESSAGE_DELIVERY_TIME = 0x0E060040;
constexpr uint32_t PR_CREATION_TIME = 0x30070040;
constexpr uint32_t PR_LAST_MODIFICATION_TIME = 0x30080040;
constexpr uint32_t PR_MESSAGE_FLAGS = 0x0E070003;
constexpr uint32_t PR_MESSAGE_SIZE = 0x0E080003;
// This is a boolean property of its own. MSGFLAG_HASATTACH below is a separate bit inside the
// PT_LONG PR_MESSAGE_FLAGS.
constexpr uint32_t PR_HASATTACH = 0x0E1B000B;
constexpr uint32_t PR_DISPLAY_TO = 0x0E04001F;
constexpr uint32_t PR_DISPLAY_CC = 0x0E03001F;
constexpr uint32_t PR_DISPLAY_BCC = 0x0E02001F;
constexpr uint32_t PR_INTERNET_MESSAGE_ID = 0x1035001F;
constexpr uint32_t PR_IN_REPLY_TO_ID = 0x1042001F;
constexpr uint32_t PR_INTERNET_REFERENCES = 0x1039001F;
constexpr uint32_t PR_TRANSPORT_MESSAGE_HEADERS = 0x007D001F;
constexpr uint32_t PR_INTERNET_CPID = 0x3FDE0003;
constexpr uint32_t PR_MESSAGE_CODEPAGE = 0x3FFD0003;
constexpr uint32_t PR_STORE_SUPPORT_MASK = 0x340D0003;
constexpr uint32_t PR_SEARCH_KEY = 0x300B0102;
constexpr uint32_t PR_RECORD_KEY = 0x0FF90102;
constexpr uint32_t PR_ENTRYID = 0x0FFF0102;
constexpr uint32_t PR_OBJECT_TYPE = 0x0FFE0003;

// --- Bodies ----------------------------------------------------------------------------------------
constexpr uint32_t PR_BODY = 0x1000001F;
constexpr uint32_t PR_RTF_COMPRESSED = 0x10090102;
constexpr uint32_t PR_RTF_IN_SYNC = 0x0E1F000B;
// The type is 0x0102, binary rather than text, so PR_HTML is not covered by the Unicode rule for
// text tags.
constexpr uint32_t PR_HTML = 0x10130102; // the HTML body as bytes in PR_INTERNET_CPID
constexpr uint32_t PR_NATIVE_BODY_INFO = 0x10160003;

// --- Sender and sent-representing --------------------------------------------------------------------
constexpr uint32_t PR_SENDER_NAME = 0x0C1A001F;
constexpr uint32_t PR_SENDER_ADDRTYPE = 0x0C1E001F;
constexpr uint32_t PR_SENDER_EMAIL_ADDRESS = 0x0C1F001F;
constexpr uint32_t PR_SENDER_SMTP_ADDRESS = 0x5D01001F;
constexpr uint32_t PR_SENDER_ENTRYID = 0x0C190102;
constexpr uint32_t PR_SENDER_SEARCH_KEY = 0x0C1D0102;
constexpr uint32_t PR_SENT_REPRESENTING_NAME = 0x0042001F;
constexpr uint32_t PR_SENT_REPRESENTING_ADDRTYPE = 0x0064001F;
constexpr uint32_t PR_SENT_REPRESENTING_EMAIL_ADDRESS = 0x0065001F;
constexpr uint32_t PR_SENT_REPRESENTING_SMTP_ADDRESS = 0x5D02001F;
constexpr uint32_t PR_SENT_REPRESENTING_ENTRYID = 0x00410102;
constexpr uint32_t PR_SENT_REPRESENTING_SEARCH_KEY = 0x003B0102;

// --- Recipients ------------------------------------------------------------------------------------
constexpr uint32_t PR_RECIPIENT_TYPE = 0x0C150003;
constexpr uint32_t PR_DISPLAY_NAME = 0x3001001F;
constexpr uint32_t PR_ADDRTYPE = 0x3002001F;
constexpr uint32_t PR_EMAIL_ADDRESS = 0x3003001F;
constexpr uint32_t PR_SMTP_ADDRESS = 0x39FE001F;
constexpr uint32_t PR_DISPLAY_TYPE = 0x39000003;
constexpr uint32_t PR_TRANSMITTABLE_DISPLAY_NAME = 0x3A20001F;
constexpr uint32_t PR_ROWID = 0x30000003;
constexpr uint32_t PR_RESPONSIBILITY = 0x0E0F000B;
constexpr uint32_t PR_RECIPIENT_FLAGS = 0x5FFD0003;

// --- Attachments -----------------------------------------------------------------------------------
constexpr uint32_t PR_ATTACH_NUM = 0x0E210003;
constexpr uint32_t PR_ATTACH_SIZE = 0x0E200003;
// PR_ATTACH_DATA_BIN and PR_ATTACH_DATA_OBJ share id 0x3701 and differ only in type: 0x0102
// against 0x000D. PROP_ID alone cannot tell them apart, so the full tag must be compared.
constexpr uint32_t PR_ATTACH_DATA_BIN = 0x37010102;
constexpr uint32_t PR_ATTACH_DATA_OBJ = 0x3701000D;
constexpr uint32_t PR_ATTACH_EXTENSION = 0x3703001F;
constexpr uint32_t PR_ATTACH_FILENAME = 0x3704001F;
constexpr uint32_t PR_ATTACH_METHOD = 0x37050003;
constexpr uint32_t PR_ATTACH_LONG_FILENAME = 0x3707001F;
constexpr uint32_t PR_ATTACH_PATHNAME = 0x3708001F;
constexpr uint32_t PR_RENDERING_POSITION = 0x370B0003;
constexpr uint32_t PR_ATTACH_LONG_PATHNAME = 0x370D001F;
constexpr uint32_t PR_ATTACH_MIME_TAG = 0x370E001F;
constexpr uint32_t PR_ATTACH_CONTENT_ID = 0x3712001F;
constexpr uint32_t PR_ATTACH_CONTENT_LOCATION = 0x3713001F;
constexpr uint32_t PR_ATTACH_FLAGS = 0x37140003;
constexpr uint32_t PR_ATTACHMENT_HIDDEN = 0x7FFE000B;
constexpr uint32_t PR_ATTACHMENT_CONTACTPHOTO = 0x7FFF000B; // [MS-OXOCNTC] 2.2.1.8.2
constexpr uint32_t PR_ATTACHMENT_FLAGS = 0x7FFD0003;

// --- Folders and their tables ----------------------------------------------------------------------
constexpr uint32_t PR_CONTENT_COUNT = 0x36020003;
constexpr uint32_t PR_CONTENT_UNREAD = 0x36030003;
constexpr uint32_t PR_SUBFOLDERS = 0x360A000B;
constexpr uint32_t PR_CONTAINER_CLASS = 0x3613001F;
// The two columns every PST table context has first ([MS-PST] 2.3.4.4): the row's id and version.
constexpr uint32_t PR_LTP_ROW_ID = 0x67F20003;
constexpr uint32_t PR_LTP_ROW_VER = 0x67F30003;

// --- Values ----------------------------------------------------------------------------------------
// PR_MESSAGE_FLAGS bits ([MS-OXCMSG] 2.2.1.6).
constexpr int32_t MSGFLAG_READ = 0x0001;
constexpr int32_t MSGFLAG_UNMODIFIED = 0x0002;
constexpr int32_t MSGFLAG_SUBMIT = 0x0004;
constexpr int32_t MSGFLAG_UNSENT = 0x0008;
constexpr int32_t MSGFLAG_HASATTACH = 0x0010;
constexpr int32_t MSGFLAG_FROMME = 0x0020;

// PR_RECIPIENT_TYPE.
constexpr int32_t MAPI_ORIG = 0;
constexpr int32_t MAPI_TO = 1;
constexpr int32_t MAPI_CC = 2;
constexpr int32_t MAPI_BCC = 3;

// PR_OBJECT_TYPE and PR_DISPLAY_TYPE of a mail user.
constexpr int32_t MAPI_MAILUSER = 6;
constexpr int32_t MAPI_ATTACH = 7;
constexpr int32_t DT_MAILUSER = 0;

// PR_ATTACH_METHOD ([MS-OXCMSG] 2.2.2.9).
constexpr int32_t NO_ATTACHMENT = 0;
constexpr int32_t ATTACH_BY_VALUE = 1;
constexpr int32_t ATTACH_BY_REFERENCE = 2;
// The values are not contiguous: no constant here has the value 3.
constexpr int32_t ATTACH_BY_REF_ONLY = 4;
constexpr int32_t ATTACH_EMBEDDED_MSG = 5;

// PR_ATTACH_FLAGS.
constexpr int32_t ATT_INVISIBLE_IN_HTML = 0x1;
constexpr int32_t ATT_INVISIBLE_IN_RTF = 0x2;
constexpr int32_t ATT_RENDERED_IN_BODY = 0x4;

// PR_NATIVE_BODY_INFO.
constexpr int32_t NATIVE_BODY_PLAIN = 1;
constexpr int32_t NATIVE_BODY_RTF = 2;
constexpr int32_t NATIVE_BODY_HTML = 3;

// PR_STORE_SUPPORT_MASK bit that says text is Unicode.
constexpr int32_t STORE_UNICODE_OK = 0x00040000;

// Property sets of named properties, as text ([MS-OXPROPS] 1.3.2).
inline constexpr const char* PSETID_Common = "{00062008-0000-0000-C000-000000000046}";
// NamedProperties.h turns these strings into GUIDs through MapiGuid::Parse and dereferences the
// result, so each must stay valid GUID text.
inline constexpr const char* PSETID_Address = "{00062004-0000-0000-C000-000000000046}";
inline constexpr const char* PSETID_Appointment = "{00062002-0000-0000-C000-000000000046}";
inline constexpr const char* PSETID_Task = "{00062003-0000-0000-C000-000000000046}";
inline constexpr const char* PSETID_Meeting = "{6ED8DA90-450B-101B-98DA-00AA003F1305}";
// BuildNamedPropertyStreams gives PS_PUBLIC_STRINGS and PS_MAPI the fixed wGuid values 2 and 1 and
// never writes them to its GUID stream. Any other set, including those above, is written there
// once, in first-use order.
inline constexpr const char* PS_PUBLIC_STRINGS = "{00020329-0000-0000-C000-000000000046}";
inline constexpr const char* PS_INTERNET_HEADERS = "{00020386-0000-0000-C000-000000000046}";
inline constexpr const char* PS_MAPI = "{00020328-0000-0000-C000-000000000046}";

} // namespace velquin
