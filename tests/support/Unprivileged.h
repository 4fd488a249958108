#pragma once

#include <QtGlobal>
#include <unistd.h>

// Runs a block with an unprivileged effective user when the tests run as
// root, so that permission bits deny access as they would for a user (root
// passes every permission check). The files the block needs must be
// reachable by that user.
class Unprivileged {
public:
    Unprivileged() {
        if (::geteuid() != 0) {
            m_ok = true;
            return;
        }
        m_ok = ::seteuid(65534) == 0;
        m_switched = m_ok;
    }
    ~Unprivileged() {
        if (m_switched && ::seteuid(0) != 0) qFatal("cannot return to the root user");
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_switched = false;
};
