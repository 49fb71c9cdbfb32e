// The names of the new PST files this process is writing. Such a file has no name on disk until it is
// complete, so a second save of this process looking for a free name would not see it and would take
// the same one: each save holds its PST's name here from the start, and the others pass it over.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace velquin
{

class PstNameClaim
{
public:
    // Why the first name of a claim was passed over.
    enum class PassedOver
    {
        No,
        FileThere,   // a file (or a link, even a broken one) stands under it
        OtherWriter, // another save of this process is writing a PST of that name
    };

    PstNameClaim() = default;
    ~PstNameClaim() { Release(); }
    PstNameClaim(PstNameClaim&& other) noexcept;
    PstNameClaim& operator=(PstNameClaim&& other) noexcept;
    PstNameClaim(const PstNameClaim&) = delete;
    PstNameClaim& operator=(const PstNameClaim&) = delete;

    // Claims the first of names(0), names(1)... that no file stands under and no other claim holds.
    // What stands on disk is looked at now only: the writer of the file must still name it without
    // replacing anything, since a file may appear under the name while it is written.
    static PstNameClaim First(const std::function<std::filesystem::path(unsigned n)>& names);

    bool Holds() const { return !m_path.empty(); }
    // The name claimed, and its number n in the series.
    const std::filesystem::path& Path() const { return m_path; }
    unsigned Index() const { return m_nIndex; }
    // names(0): the name that was asked for.
    const std::filesystem::path& Asked() const { return m_asked; }
    PassedOver WhyPassedOver() const { return m_passedOver; }

    // Gives the name back: another save may take it now.
    void Release();

private:
    std::filesystem::path m_path;
    std::string m_strKey; // the name as the claims compare it
    std::filesystem::path m_asked;
    unsigned m_nIndex = 0;
    PassedOver m_passedOver = PassedOver::No;
};

} // namespace velquin
