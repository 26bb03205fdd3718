// SPDX-License-Identifier: MIT
#include "platform/wayland/libdecor_frame.h"

#include "platform/wayland/libdecor_library.h"

#include <utility>

namespace platform {

namespace {

    // Fullscreen is tested before maximised, so a window the compositor calls both is reported
    // Fullscreen; every other bit, such as active, is ignored here.
    ToplevelState StateOf(libdecor_window_state state)
    {
        if (state & LIBDECOR_WINDOW_STATE_FULLSCREEN)
            return ToplevelState::Fullscreen;
        if (state & LIBDECOR_WINDOW_STATE_MAXIMIZED)
            return ToplevelState::Maximized;
        return ToplevelState::Normal;
    }

}

LibdecorFrame::LibdecorFrame(const LibdecorLibrary& library, Handlers handlers)
    : m_library(library)
    , m_handlers(std::move(handlers))
{
}

std::unique_ptr<LibdecorFrame> LibdecorFrame::Decorate(
    const LibdecorLibrary& library, libdecor* context, wl_surface* surface, Handlers handlers)
{
    // libdecor keeps the table and calls through it for the frame's whole life.
    static libdecor_frame_interface s_interface {
        .configure = Configure,
        .close = Close,
        .commit = Commit,
        .dismiss_popup = [](libdecor_frame*, const char*, void*) {},
        .reserved0 = nullptr,
        .reserved1 = nullptr,
        .reserved2 = nullptr,
        .reserved3 = nullptr,
        .reserved4 = nullptr,
        .reserved5 = nullptr,
        .reserved6 = nullptr,
        .reserved7 = nullptr,
        .reserved8 = nullptr,
        .reserved9 = nullptr,
    };
    // The object must exist before libdecor_decorate, because its address is the user data that
    // every callback gets back.
    std::unique_ptr<LibdecorFrame> frame(new LibdecorFrame(library, std::move(handlers)));
    frame->m_frame = library.libdecor_decorate(context, surface, &s_interface, frame.get());
    // On failure the unique_ptr deletes the object, and with m_frame null the destructor makes no
    // unref.
    if (!frame->m_frame)
        return nullptr;
    return frame;
}

LibdecorFrame::~LibdecorFrame()
{
    // The toplevel and the xdg_surface go with the last reference, before the window's surface does.
    if (m_frame)
        m_library.libdecor_frame_unref(m_frame);
}

void LibdecorFrame::SetTitle(const std::string& utf8)
{
    m_library.libdecor_frame_set_title(m_frame, utf8.c_str());
}

void LibdecorFrame::SetAppId(const std::string& app_id)
{
    m_library.libdecor_frame_set_app_id(m_frame, app_id.c_str());
}

void LibdecorFrame::SetParent(const LibdecorFrame& parent)
{
    m_library.libdecor_frame_set_parent(m_frame, parent.m_frame);
}

// Equal minimum and maximum content sizes pin the size, and dropping the resize, fullscreen and
// minimise capabilities takes those actions off the frame.
void LibdecorFrame::SetFixedSize(Size size)
{
    m_library.libdecor_frame_set_min_content_size(m_frame, size.width, size.height);
    m_library.libdecor_frame_set_max_content_size(m_frame, size.width, size.height);
    m_library.libdecor_frame_unset_capabilities(m_frame,
        static_cast<libdecor_capabilities>(
            LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN | LIBDECOR_ACTION_MINIMIZE));
}

// Commits with no configuration, so the frame is redrawn at the program's size outside any
// configure.
void LibdecorFrame::Resize(Size size)
{
    // Before the first configure there is no frame drawn yet; that configure sizes it.
    if (m_configured)
        CommitState(size, nullptr);
}

void LibdecorFrame::SetMaximized(bool maximized)
{
    if (maximized)
        m_library.libdecor_frame_set_maximized(m_frame);
    else
        m_library.libdecor_frame_unset_maximized(m_frame);
}

void LibdecorFrame::SetMinimized()
{
    m_library.libdecor_frame_set_minimized(m_frame);
}

void LibdecorFrame::Map()
{
    m_library.libdecor_frame_map(m_frame);
}

// The state object is only needed for this one commit, so it is freed as soon as the commit
// returns.
void LibdecorFrame::CommitState(Size size, libdecor_configuration* configuration)
{
    libdecor_state* state = m_library.libdecor_state_new(size.width, size.height);
    m_library.libdecor_frame_commit(m_frame, state, configuration);
    m_library.libdecor_state_free(state);
}

// Runs for each configure: it reads the proposed size and state, lets the configure handler pick
// the size, and commits the frame at that size. Only then does it mark the frame configured and
// call the configured handler, so the surface commits its picture after the frame's commit.
void LibdecorFrame::Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
{
    auto* self = static_cast<LibdecorFrame*>(data);
    const LibdecorLibrary& library = self->m_library;
    // Without a size of its own the configuration leaves it to the client, as a 0 × 0 toplevel configure
    // does.
    int width = 0;
    int height = 0;
    // A failed query may have written one side, so both are reset to 0 and the handler falls back
    // to its own size.
    if (!library.libdecor_configuration_get_content_size(configuration, frame, &width, &height))
        width = height = 0;
    libdecor_window_state window_state = LIBDECOR_WINDOW_STATE_NONE;
    // If the state cannot be read it stays NONE, which gives Normal and Inactive.
    library.libdecor_configuration_get_window_state(configuration, &window_state);
    Activation activation
        = window_state & LIBDECOR_WINDOW_STATE_ACTIVE ? Activation::Active : Activation::Inactive;
    // For example, a maximised 800 × 600 proposal goes to the handler, and the size it returns,
    // not the proposal, is the one committed.
    Size taken = self->m_handlers.configure({ width, height }, StateOf(window_state), activation);
    self->CommitState(taken, configuration);
    self->m_configured = true;
    self->m_handlers.configured();
}

void LibdecorFrame::Close(libdecor_frame*, void* data)
{
    static_cast<LibdecorFrame*>(data)->m_handlers.close();
}

void LibdecorFrame::Commit(libdecor_frame*, void* data)
{
    static_cast<LibdecorFrame*>(data)->m_handlers.commit();
}

}
