// Small generated mbox texts shared by the cutter, listing and cross-check tests. A '\x01' in a case
// text marks where a message is expected to start; Strip removes the marks and returns their offsets.
#pragma once

#include <string>
#include <vector>

namespace velquin::test
{

struct MarkedText
{
    std::string text;
    std::vector<long long> starts;
};

inline MarkedText Strip(const std::string& marked)
{
    MarkedText out;
    for (char c : marked)
    {
        if (c == '\x01')
            out.starts.push_back(static_cast<long long>(out.text.size()));
        else
            out.text += c;
    }
    return out;
}

inline std::string ToCrlf(const std::string& lf)
{
    std::string out;
    for (char c : lf)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The same text with the carriage-return line ends of old Mac mail.
inline std::string ToCr(std::string lf)
{
    for (char& c : lf)
        if (c == '\n')
            c = '\r';
    return lf;
}

// One plain message with the given separator line (without its line end) and subject.
inline std::string Message(const std::string& separator, const std::string& subject,
                           const std::string& body = "Hello there,\nsee you soon.\n")
{
    return "\x01" + separator +
           "\nFrom: Ann Example <ann@example.com>\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 3 Jun 1996 12:50:27 +0000\nMIME-Version: 1.0\nContent-Type: text/plain\n\n" + body +
           "\n";
}

inline const std::string kMuttFrom = "From ann@example.com Mon Jun  3 12:50:27 1996";
inline const std::string kGmailFrom = "From 1844347792267117879@xxx Fri Sep 26 10:18:40 +0000 2025";

// A message with two named attachments (one name in RFC 2231 form) and an unnamed inline part.
inline std::string MultipartMessage()
{
    return "\x01" + kMuttFrom +
           "\nFrom: Ann <ann@example.com>\nSubject: With attachments\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"XYZ\"\n\n--XYZ\nContent-Type: text/plain\n\nSee both.\n"
           "--XYZ\nContent-Type: application/pdf; name=\"report.pdf\"\nContent-Disposition: attachment; "
           "filename=\"report.pdf\"\nContent-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n"
           "--XYZ\nContent-Type: text/plain\nContent-Disposition: attachment; "
           "filename*=UTF-8''na%C3%AFve%20plan.txt\n\nplan\n--XYZ--\n\n";
}

// Generated fixtures that python's mailbox.mbox must cut the same way (no unescaped body From lines).
struct GeneratedMbox
{
    const char* id;
    std::string marked;
};

inline std::vector<GeneratedMbox> AgreeingFixtures()
{
    return {
        {"thunderbird_dash", Message("From - ", "One") + Message("From - Mon Jun  3 12:50:27 1996", "Two") +
                                 Message("From - ", "Three")},
        {"bare_from", Message("From ", "Alpha") + Message("From ", "Beta")},
        {"mutt", Message(kMuttFrom, "First") +
                     Message("From bob@example.org Tue Jul 30 08:00 2024", "Second") +
                     Message(kMuttFrom, "Third", "quoted\n>From here on it is escaped\n")},
        {"gmail", Message(kGmailFrom + "", "Label A") + Message(kGmailFrom, "Label B")},
        {"mixed", Message("From - ", "M1") + Message(kMuttFrom, "M2") + Message("From ", "M3") +
                      Message("From ???@??? Mon Jan 01 00:00:00 2001", "M4") + Message(kGmailFrom, "M5")},
        {"single", Message(kMuttFrom, "Only one")},
        {"attachments", Message(kMuttFrom, "=?UTF-8?B?w4ljbGFpcg==?= report", "") + MultipartMessage()},
    };
}

} // namespace velquin::test
