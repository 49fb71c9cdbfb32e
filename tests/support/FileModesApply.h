// Makes a file's mode bits count for the test while it lives, also when the tests run as root (as in the
// build containers): the calling thread gives up the capabilities that let root read and list what its
// mode forbids, and takes them back at the end. Threads started meanwhile (the save's writers) inherit
// that, so a file of mode 0000 is unreadable to the whole job, as it is to a user.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velquin::test
{

class FileModesApply
{
public:
    FileModesApply()
    {
        if (::geteuid() != 0)
        {
            m_bApplied = true;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_bApplied = m_bDropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FileModesApply()
    {
        if (m_bDropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    FileModesApply(const FileModesApply&) = delete;
    FileModesApply& operator=(const FileModesApply&) = delete;

    // False when root could not give up its rights: a file's mode then keeps nothing from the test.
    bool Applied() const { return m_bApplied; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_bApplied = false;
    bool m_bDropped = false;
};

} // namespace velquin::test
