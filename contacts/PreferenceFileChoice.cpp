// The preference file of a walked folder.
#include "contacts/PreferenceFileChoice.h"

#include "engine/PathParts.h"

namespace velquin
{

// A path is kept as the walk's first script whatever its name, so Chosen() still gives a file when
// no prefs.js turns up.
void PreferenceFileChoice::Consider(const std::string& path, const std::string& name)
{
    if (m_strFirstJs.empty())
        m_strFirstJs = path;
    const int depth = CountPathSeparators(path);
    // Depth is the number of path separators, so the shallowest prefs.js wins; on equal depth the
    // first one met stays, since only a strictly smaller depth replaces it.
    if (name == "prefs.js" && (m_strPrefsJs.empty() || depth < m_nPrefsJsDepth))
    {
        m_strPrefsJs = path;
        m_nPrefsJsDepth = depth;
    }
}

} // namespace velquin
