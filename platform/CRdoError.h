// The error a failed operation raises, from the file helpers up through the store and the savers: a code,
// the operation and a readable text.
#pragma once

#include <stdexcept>
#include <string>

namespace velquin
{

class CRdoError : public std::runtime_error
{
public:
    // Codes name the kind of failure so a caller can count and report it.
    enum class Code
    {
        EmptyObject,    // the call needs an object that is not there
        NotLoggedOn,    // the session or store was logged off
        NotFound,       // a folder, profile or file that does not exist
        BadArgument,    // a value of the wrong type or out of range
        ImportFailed,   // the message file could not be read or parsed
        WriteFailed,    // an output file could not be written
        NotSupported,   // a format or operation this store does not offer
        Damaged,        // a store file whose structures do not hold
        PasswordNeeded, // the PST is protected and no password was given
        PasswordWrong,  // the password given is not the PST's
    };

    // systemError: the errno the system gave for the failure (0: none), for a caller that must tell a
    // full disk from a file that alone could not be written.
    CRdoError(Code code, const std::string& operation, const std::string& text, int systemError = 0)
        : std::runtime_error(operation + ": " + text), m_code(code), m_operation(operation),
          m_nSystemError(systemError)
    {
    }

    Code GetCode() const { return m_code; }
    const std::string& Operation() const { return m_operation; }
    int SystemError() const { return m_nSystemError; }

private:
    Code m_code;
    std::string m_operation;
    int m_nSystemError = 0;
};

} // namespace velquin
