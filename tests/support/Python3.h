// The python3 that the PATH names, by the path of the interpreter itself. A version manager's shim in its
// place (pyenv's is a shell script that starts a dozen more) costs about a second of processor time at every
// start, more than most of the checks the tests start python for; the interpreter they get is the same.
#pragma once

#include <cstdio>
#include <string>

namespace velquin::test
{

inline const std::string& Python3()
{
    static const std::string path = []
    {
        std::string out;
        if (FILE* pipe = ::popen("python3 -c 'import sys; print(sys.executable)' 2>/dev/null", "r"))
        {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            if (::pclose(pipe) != 0)
                out.clear();
        }
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        // Without an answer the checks start "python3" as before, and say themselves what is wrong.
        return out.empty() || out.find('\n') != std::string::npos ? std::string("python3") : out;
    }();
    return path;
}

} // namespace velquin::test
