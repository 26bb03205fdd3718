// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// Whether back buffers are tried in MIT-SHM segments: the server's offer, until
// it turns a segment down (it may live in another IPC namespace). Shared by the
// surfaces of one connection, so that one refusal spares the others the attempt.
class X11ShmPolicy {
public:
    enum class Offer { Offered, NotOffered };
    explicit X11ShmPolicy(Offer offer)
        : m_allowed(offer == Offer::Offered)
    {
    }

    bool Allowed() const { return m_allowed; }
    /// The server could not map a segment: plain images from now on.
    void Refused() { m_allowed = false; }

private:
    bool m_allowed;
};

}
