// SPDX-License-Identifier: MIT
#pragma once

// Included after <windows.h>.

#include <atomic>

namespace platform {

/// The IUnknown part of the backend's COM objects: one reference count over all of an object's
/// interfaces, the object deleted with its last reference, and QueryInterface answered from what
/// Interface() finds, with a reference added.
template<class... Interfaces> class ComObject : public Interfaces... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        IUnknown* found = Interface(iid);
        *out = found;
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

    /// This object as the interface `iid` names, or null when it has no such interface.
    virtual IUnknown* Interface(REFIID iid) = 0;

private:
    // A client may let go from a thread of its own.
    std::atomic<ULONG> m_references { 1 };
};

}
