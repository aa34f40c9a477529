#pragma once

// Write failures brought about through the real system rather than mocked:
// a disk that takes no more than a few bytes, and a folder whose permission
// bits forbid writing even to root.

#include <gtest/gtest.h>

#include <csignal>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport
{

// While it lives, no file of this process may grow beyond limit bytes: a
// write past it fails with EFBIG, as on a full disk, instead of raising
// SIGXFSZ. The limit and the signal's handling are given back at the end.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit lowered{limit, m_old.rlim_max};
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        EXPECT_TRUE(m_active) << "the file size limit could not be lowered";
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_handler)(int);
    bool m_active = false;
};

// While it lives, the calling thread obeys files' permission bits as any
// user does, root included: the capabilities that override them
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) leave its effective set and come
// back at the end. Without them in the first place, nothing changes.
class PermissionBitsObeyed
{
public:
    PermissionBitsObeyed()
    {
        if (syscall(SYS_capget, &m_header, m_held) != 0) {
            ADD_FAILURE() << "the capabilities could not be read";
            return;
        }
        __user_cap_data_struct lowered[2] = {m_held[0], m_held[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
        EXPECT_TRUE(m_lowered) << "the capabilities could not be lowered";
    }
    ~PermissionBitsObeyed()
    {
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_held);
    }
    PermissionBitsObeyed(const PermissionBitsObeyed &) = delete;
    PermissionBitsObeyed &operator=(const PermissionBitsObeyed &) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_held[2]{};
    bool m_lowered = false;
};

} // namespace testsupport
