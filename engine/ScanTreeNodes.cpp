// The name order of folder walks and the insertion of a scanned node.
#include "engine/ScanTreeNodes.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace velquin
{

bool MessageNameLess(const std::string& a, const std::string& b)
{
    // Names that start with a number ("9", "10.mbs") go first, by that number's value, then by the rest.
    const auto digits = [](const std::string& s)
    {
        return size_t(std::find_if(s.begin(), s.end(), [](unsigned char c) { return !std::isdigit(c); }) -
                      s.begin());
    };
    const size_t da = digits(a), db = digits(b);
    if ((da > 0) != (db > 0))
        return da > 0;
    if (da > 0)
    {
        const std::string_view na = std::string_view(a).substr(0, da), nb = std::string_view(b).substr(0, db);
        const size_t za = na.find_first_not_of('0'), zb = nb.find_first_not_of('0');
        const std::string_view va = za == std::string_view::npos ? "" : na.substr(za);
        const std::string_view vb = zb == std::string_view::npos ? "" : nb.substr(zb);
        if (va.size() != vb.size())
            return va.size() < vb.size();
        if (va != vb)
            return va < vb;
    }
    return a < b;
}

TreeItem InsertFolderNode(ScanRecords& scan, IFrameServices& frame, stParentChildRelationShip& node,
                          TreeItem parent)
{
    node.hParent = parent;
    scan.m_bInsertUnderParent = parent != scan.m_hScanRootItem;
    scan.m_hInsertParentItem = parent;
    scan.m_hLastInsertedItem = frame.AddFolderToTree(node);
    node.hItem = scan.m_hLastInsertedItem;
    scan.m_arrRelations.push_back(node);
    return node.hItem;
}

} // namespace velquin
