// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFrame.h"

#include <QWidget>

#ifdef QUIVELLA_X11
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#endif

#ifdef QUIVELLA_X11
namespace {

// A window manager answers in a few milliseconds; one that says it would
// but does not must not hold up the start for long.
constexpr std::chrono::milliseconds AnswerTime(500);

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

struct Disconnect
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto length = static_cast<std::uint16_t>(std::char_traits<char>::length(name));
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, length, name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool supports(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t feature)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, feature) != atoms + count;
}

// _NET_FRAME_EXTENTS: left, right, top, bottom.
std::optional<QMargins> frameExtents(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t extents)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 || reply->value_len != 4)
        return std::nullopt;
    const auto *value = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                    static_cast<int>(value[3]));
}

// The window's pixels are the screen's unless the user turned Qt's own
// scaling on.
QMargins inWindowPixels(const QWidget &window, const QMargins &frame)
{
    const double ratio = window.devicePixelRatioF();
    if (ratio == 1.0)
        return frame;
    const auto scaled = [ratio](int value) { return static_cast<int>(std::lround(value / ratio)); };
    return {scaled(frame.left()), scaled(frame.top()), scaled(frame.right()), scaled(frame.bottom())};
}

// Watches Qt's own connection for the events after which the window's frame
// may have changed, and looks at the frame once Qt has handled them.
class FrameWatcher final : public QObject, public QAbstractNativeEventFilter
{
public:
    FrameWatcher(QWidget &window, const QMargins &counted, std::function<void(const QMargins &)> framed)
        : QObject(&window),
          m_window(&window),
          m_id(static_cast<xcb_window_t>(window.winId())),
          m_counted(counted),
          m_framed(std::move(framed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~FrameWatcher() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || m_checkPending)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t about = XCB_WINDOW_NONE;
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY:
            about = reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window;
            break;
        case XCB_REPARENT_NOTIFY:
            about = reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window;
            break;
        case XCB_PROPERTY_NOTIFY:
            about = reinterpret_cast<const xcb_property_notify_event_t *>(event)->window;
            break;
        default:
            break;
        }
        if (about == m_id) {
            // Qt reads the new frame when it handles the event, after this.
            m_checkPending = true;
            QMetaObject::invokeMethod(this, &FrameWatcher::check, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void check()
    {
        m_checkPending = false;
        if (!m_window || !m_window->windowHandle() || !m_window->isVisible())
            return;
        const QMargins frame = m_window->windowHandle()->frameMargins();
        // No window manager, or none that frames this window yet.
        if (frame.isNull())
            return;
        if (frame != m_counted)
            m_framed(frame);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    xcb_window_t m_id;
    QMargins m_counted;
    std::function<void(const QMargins &)> m_framed;
    bool m_checkPending = false;
};

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

} // namespace
#endif

std::optional<QMargins> AskWindowManagerForFrame(QWidget &window)
{
#ifdef QUIVELLA_X11
    if (!onX11())
        return std::nullopt;
    // A connection of its own, so that the window manager's answer comes to
    // this function rather than to Qt's event queue. It reaches the display
    // that DISPLAY names; where Qt was given another, the window is not found
    // on it and nothing is asked.
    const std::unique_ptr<xcb_connection_t, Disconnect> owned(xcb_connect(nullptr, nullptr));
    xcb_connection_t *connection = owned.get();
    if (xcb_connection_has_error(connection))
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !supports(connection, tree->root, request))
        return std::nullopt;

    // Each client selects its own events on a window: this leaves Qt's alone.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, tree->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);

    const auto deadline = std::chrono::steady_clock::now() + AnswerTime;
    // The property may be there already, from an earlier request.
    std::optional<QMargins> frame = frameExtents(connection, id, extents);
    while (!frame) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) < 0 || xcb_connection_has_error(connection))
            return std::nullopt;
        while (const ReplyPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            if (notify->window == id && notify->atom == extents && notify->state == XCB_PROPERTY_NEW_VALUE)
                frame = frameExtents(connection, id, extents);
        }
    }
    return inWindowPixels(window, *frame);
#else
    Q_UNUSED(window)
    return std::nullopt;
#endif
}

void WhenFramedOtherwise(QWidget &window, const QMargins &counted, std::function<void(const QMargins &)> framed)
{
#ifdef QUIVELLA_X11
    if (onX11())
        new FrameWatcher(window, counted, std::move(framed));
#else
    Q_UNUSED(window)
    Q_UNUSED(counted)
    Q_UNUSED(framed)
#endif
}
