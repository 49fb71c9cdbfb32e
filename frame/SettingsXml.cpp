// The resume file.
#include "frame/SettingsXml.h"

#include "platform/OutputFile.h"
#include "state/MailClientTable.h"

#include "platform/HtmlEscape.h"
#include <cctype>

#include <pugixml.hpp>

namespace velquin
{
namespace
{

int CodeOf(const std::string& text)
{
    // Only the first two characters count: "123" is code 12, as the file has always been read.
    const std::string head = text.substr(0, 2);
    int value = 0;
    size_t i = 0;
    while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i])))
        ++i;
    for (; i < head.size() && std::isdigit(static_cast<unsigned char>(head[i])); ++i)
        value = value * 10 + (head[i] - '0');
    return value;
}

// The fixed layout of the file, for texts an XML parser refuses (paths written unescaped by older
// builds): the text between each opening and closing piece, searched in document order.
ResumeSelection ReadFixedLayout(const std::string& text)
{
    ResumeSelection selection;
    size_t at = 0;
    const auto between = [&](const std::string& open, const std::string& close, size_t from,
                             std::string& out) -> size_t
    {
        const size_t begin = text.find(open, from);
        if (begin == std::string::npos)
            return std::string::npos;
        const size_t end = text.find(close, begin + open.size());
        if (end == std::string::npos)
            return std::string::npos;
        out = text.substr(begin + open.size(), end - begin - open.size());
        return end + close.size();
    };
    std::string value;
    if (size_t next = between("<EmailClient>", "</EmailClient>", at, value); next != std::string::npos)
    {
        selection.nClientCode = CodeOf(value);
        at = next;
    }
    if (size_t next = between("<FilePath>", "</FilePath>", at, value); next != std::string::npos)
    {
        selection.strFolder = value;
        at = next;
    }
    if (size_t files = text.find("<Files>", at); files != std::string::npos)
    {
        // Each path runs from FileName=" to the quote that the two spaces and "/>" follow.
        size_t from = files;
        while ((from = between("FileName=\"", "\"  />", from, value)) != std::string::npos)
            if (!value.empty())
                selection.arrFiles.push_back(value);
    }
    return selection;
}

ResumeSelection ReadXml(const pugi::xml_document& doc)
{
    ResumeSelection selection;
    const pugi::xml_node root = doc.document_element();
    pugi::xml_node at = root.first_child();
    const auto find = [&](const char* name) -> pugi::xml_node
    {
        for (pugi::xml_node node = at; node; node = node.next_sibling())
            if (std::string(node.name()) == name)
            {
                at = node.next_sibling();
                return node;
            }
        return {};
    };
    if (const pugi::xml_node client = find("EmailClient"))
        selection.nClientCode = CodeOf(client.text().get());
    if (const pugi::xml_node path = find("FilePath"))
        selection.strFolder = path.text().get();
    if (const pugi::xml_node files = find("Files"))
        for (const pugi::xml_node file : files.children("Filesdetail"))
            if (std::string name = file.attribute("FileName").value(); !name.empty())
                selection.arrFiles.push_back(name);
    return selection;
}

} // namespace

std::string EscapeXmlText(const std::string& text)
{
    // Tabs and line ends as character references: an XML reader turns them into spaces in an attribute
    // and CR LF into LF in text, and a path must come back as it was.
    std::string out;
    for (const char c : EscapeHtml(text))
    {
        if (c == '\t')
            out += "&#9;";
        else if (c == '\n')
            out += "&#10;";
        else if (c == '\r')
            out += "&#13;";
        else
            out += c;
    }
    return out;
}

std::string BuildSettingsXml(int clientCode, const std::string& folder, const std::vector<std::string>* files)
{
    std::string text = "<Details><EmailClient>";
    if (clientCode != 0)
        text += std::to_string(clientCode);
    text += "</EmailClient>";
    if (!files)
        return text + "<FilePath>" + EscapeXmlText(folder) + "</FilePath></Details>";
    text += "<FilePath></FilePath><Files>";
    for (const std::string& path : *files)
        text += "<Filesdetail xml:space=\"preserve\" FileName=\"" + EscapeXmlText(path) + "\"  />";
    return text + "</Files></Details>";
}

ResumeSelection ReadSettingsXml(const std::string& bytes)
{
    std::string text = bytes;
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    pugi::xml_document doc;
    // Whitespace inside paths is kept as written.
    if (doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        return ReadXml(doc);
    return ReadFixedLayout(text);
}

void ApplyResumeSelection(ConversionState& state, const ResumeSelection& selection)
{
    state.m_selection.m_strSelectedPath.clear();
    state.m_selection.m_arrFindFiles.clear();
    state.m_selection.m_arrSelectedFiles.clear();
    if (selection.nClientCode)
    {
        state.m_selection.m_nEmailClient = *selection.nClientCode;
        ApplyClientCode(state, *selection.nClientCode, true);
    }
    if (!selection.strFolder.empty())
    {
        state.m_selection.m_strSelectedPath = selection.strFolder;
        state.m_selection.m_bFilesChosen = 0;
        state.m_selection.m_bUseFileList = 0;
        state.m_selection.m_bFileChosen = 0;
    }
    for (const std::string& file : selection.arrFiles)
        state.m_selection.m_arrSelectedFiles.push_back({std::string(), file});
    if (!selection.arrFiles.empty())
    {
        state.m_selection.m_bFilesChosen = 1;
        state.m_selection.m_bUseFileList = 1;
    }
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& folder)
{
    return folder / kSettingsFileName;
}

bool WriteSettingsFile(const std::filesystem::path& folder, const std::string& text)
{
    if (folder.empty())
        return false; // no folder of the user's to put it in
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The zero byte that ends the text is part of the file, as it has always been. An older file stays
    // whole until the new one replaces it.
    return WriteFileAtomically(SettingsFilePath(folder), std::string_view(text.c_str(), text.size() + 1))
        .empty();
}

} // namespace velquin
