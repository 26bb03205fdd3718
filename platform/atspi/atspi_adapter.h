// SPDX-License-Identifier: MIT
#pragma once

// The windows' accessible trees served on an AT-SPI2 accessibility bus, spoken
// directly over libdbus: the application registers with the registry, each node
// is an object under /org/a11y/atspi/accessible/, and a new tree is told to
// clients as the events its differences make. What a client asks of the program
// (set a value, take the focus) comes back as an event to post. The connection,
// joined and kept by AtspiBus, only ever has messages queued on it here: its
// socket is read and written by its owner, without waiting.
//
// Events are sent only as far as the registry says some client listens for them, and keys
// are offered to its keystroke listeners only while it has some (see AtspiListeners).

#include "platform/accessibility.h"
#include "platform/atspi/atspi_key_stroke.h"
#include "platform/atspi/atspi_listeners.h"
#include "platform/atspi/key_hold_back.h"
#include "platform/backend.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct DBusConnection;
struct DBusMessage;
struct DBusMessageIter;

namespace platform {

struct DBusLibrary;

class AtspiAdapter {
public:
    using PostEvent = std::function<void(const Event&)>;
    /// Where the window's client area starts on the screen, asked when a client wants screen coordinates.
    using ClientOrigin = std::function<Point()>;

    /// Serves on a connection registered on the bus, which outlives the adapter, and embeds
    /// the application in the registry's desktop.
    AtspiAdapter(
        const DBusLibrary& dbus, DBusConnection* connection, std::string application_name, PostEvent post);
    ~AtspiAdapter();
    AtspiAdapter(const AtspiAdapter&) = delete;
    AtspiAdapter& operator=(const AtspiAdapter&) = delete;

    /// Answers what was read; false once the bus said it is gone.
    bool Dispatch();
    /// The connection's filter: a DBusHandlerResult for the message, which the adapter is given.
    static unsigned HandleMessage(DBusConnection*, DBusMessage* message, void* adapter);

    /// Shows clients the window's new tree, telling them what changed since the last one.
    void SetTree(Window& window, const AccessibleNode& tree, ClientOrigin origin);
    void RemoveWindow(Window& window);

    /// Who listens, as the registry has told so far.
    const AtspiListeners& Listeners() const { return m_listeners; }

    /// How long a key offered to the keystroke listeners is held back from the program at most.
    static constexpr std::chrono::milliseconds k_key_answer_deadline { 500 };

    /// A key the program is about to handle: offered to the keystroke listeners while some
    /// listen. The key to handle now, or none when it is held back; a held key is posted once
    /// it is let pass or its deadline has passed, and never when a listener consumes it.
    std::optional<Event> OfferKey(const Event& key, const AtspiKeyStroke& stroke, Clock::time_point now);
    /// Posts the held keys that are free to go by now.
    void ReleaseKeys(Clock::time_point now);
    /// Posts every held key not consumed, answered or not: the bus is being left.
    void ReleaseAllKeys();
    /// When ReleaseKeys must run even if nothing comes.
    std::optional<Clock::time_point> KeyDeadline() const { return m_keys.Deadline(); }

private:
    struct Served {
        AccessibleNode tree;
        ClientOrigin origin;
    };
    struct Located {
        Window* window;
        const Served* served;
        const AccessibleNode* node;
    };

    unsigned Handle(DBusMessage* message);
    void Embed();
    /// Asks the registry who listens, and has it tell of changes.
    void FollowListeners();
    /// Takes an answer to a question of FollowListeners or OfferKey; false for other messages.
    bool TakeListenerAnswer(DBusMessage* message);
    /// Takes the registry's news of a listener; false for other signals.
    bool TakeListenerChange(DBusMessage* message);
    uint32_t AskRegistry(const char* path, const char* interface, const char* member);

    std::string PathOf(uint64_t id) const;
    std::optional<Located> Locate(const char* path) const;
    bool IsRoot(const char* path) const;

    // Answers, by interface.
    DBusMessage* AnswerRoot(DBusMessage* call, const std::string& interface, const std::string& member);
    DBusMessage* AnswerNode(
        DBusMessage* call, const Located& at, const std::string& interface, const std::string& member);
    DBusMessage* AnswerCache(DBusMessage* call);
    DBusMessage* AnswerIntrospect(DBusMessage* call, const char* path);
    DBusMessage* AnswerProperties(DBusMessage* call, const char* path, const std::string& member);
    bool AppendProperty(
        DBusMessageIter& iter, const char* path, const std::string& interface, const std::string& name);
    void AppendReference(DBusMessageIter& iter, const std::string& name, const std::string& path);
    void AppendNodeReference(DBusMessageIter& iter, uint64_t id);
    void AppendNullReference(DBusMessageIter& iter);
    void AppendTextAttributes(DBusMessageIter& iter, const std::optional<AccessibleTextStyle>& style);
    std::vector<std::string> InterfacesOf(const AccessibleNode& node) const;
    int IndexInParent(const Located& at) const;
    Rect ScreenBounds(const Located& at, uint32_t coordinate_type) const;

    // Events.
    void Emit(const std::string& path, const char* interface, const char* member, const std::string& detail,
        int detail1, int detail2, const std::function<void(DBusMessageIter&)>& value, const char* signature);
    void EmitChanges(const AccessibleNode& before, const AccessibleNode& after);
    void EmitChildrenChanged(const std::string& parent_path, bool added, int index, uint64_t child);

    const DBusLibrary& m_dbus;
    DBusConnection* m_connection;
    std::string m_unique_name;
    std::string m_application_name;
    PostEvent m_post;
    uint32_t m_embed_serial { 0 };
    std::string m_desktop_name;
    std::string m_desktop_path;
    int m_application_id { 0 };
    // In the order the windows first showed a tree: the application's children.
    std::vector<Window*> m_order;
    std::unordered_map<Window*, Served> m_windows;
    bool m_connected { true };
    AtspiListeners m_listeners;
    uint32_t m_events_serial { 0 };
    uint32_t m_keystrokes_serial { 0 };
    KeyHoldBack m_keys;
};

}
