// Which of the scripts a folder walk meets is the client's preference file: the "prefs.js" nearest the
// chosen folder, else the first "*.js" of the walk (a profile's own settings are in prefs.js; user.js and
// extension scripts only stand in for a profile that has none).
#pragma once

#include <string>

namespace velquin
{

class PreferenceFileChoice
{
public:
    // One "*.js" file of the walk, in walk order; name is its file name.
    void Consider(const std::string& path, const std::string& name);
    // The chosen file; empty when the walk met none.
    const std::string& Chosen() const { return m_strPrefsJs.empty() ? m_strFirstJs : m_strPrefsJs; }

private:
    std::string m_strFirstJs;
    std::string m_strPrefsJs;
    int m_nPrefsJsDepth = 0;
};

} // namespace velquin
