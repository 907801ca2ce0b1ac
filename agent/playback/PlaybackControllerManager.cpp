/*
 * Owns the playback controllers: an optional default one made at construction and remote ones made
 * per widget. Install registers each through the callback and hands it the resolvers, and TakeDown
 * undoes both and deletes it. m_widgets maps each widget to its controller and m_controllers is
 * the reverse multimap, so one controller may serve several widgets through AttachWidget and is
 * taken down only when its last widget goes. Each widget's destroyed signal releases its entry.
 */
#include "agent/playback/PlaybackControllerManager.h"

#include <set>

#include "agent/playback/LocalPlaybackController.h"
#include "agent/playback/RemotePlaybackController.h"

CPlaybackControllerManager::CPlaybackControllerManager(int kind, PlaybackRegistrationCallback registration,
                                                       PlaybackAddressResolver addressResolver,
                                                       FailoverResolver segmentResolver, void* context,
                                                       ControllerMaker maker)
    : m_registration(registration)
    , m_addressResolver(addressResolver)
    , m_segmentResolver(segmentResolver)
    , m_context(context)
    , m_maker(std::move(maker))
{
    // Any other kind leaves m_default null, so GetDefaultController then returns null.
    if (kind == kRemote || kind == kLocal) {
        m_default = MakeController(kind);
        Install(m_default);
    }
}

CPlaybackControllerManager::~CPlaybackControllerManager()
{
    // A controller attached to several widgets has one multimap entry per widget; the set makes
    // sure it is taken down once.
    std::set<CPlaybackController*> seen;
    for (auto& [controller, widget] : m_controllers) {
        // Disconnecting first keeps the slot from firing for these widgets while the manager is
        // being torn down.
        if (widget != nullptr)
            disconnect(widget, &QObject::destroyed, this, &CPlaybackControllerManager::OnAttachedWidgetDestroyed);
        if (seen.insert(controller).second)
            TakeDown(controller);
    }
    m_controllers.clear();
    m_widgets.clear();
    if (m_default != nullptr)
        TakeDown(m_default);
    m_default = nullptr;
}

CPlaybackController* CPlaybackControllerManager::MakeController(int kind)
{
    // A maker supplied at construction replaces the built-in choice entirely and may return null;
    // Install and GetControllerForWidget both check for that.
    if (m_maker)
        return m_maker(kind);
    if (kind == kLocal)
        return new CLocalPlaybackController();
    // Any kind other than kLocal, unknown ones included, gets a remote controller.
    return new CRemotePlaybackController();
}

void CPlaybackControllerManager::Install(CPlaybackController* controller)
{
    if (controller == nullptr)
        return;
    // Registration comes before the resolvers are set; TakeDown undoes both in the same order
    // before deleting.
    if (m_registration != nullptr)
        m_registration(controller, true, m_context);
    controller->SetResolvers(m_addressResolver, m_context, m_segmentResolver, m_context);
}

void CPlaybackControllerManager::TakeDown(CPlaybackController* controller)
{
    if (controller == nullptr)
        return;
    if (m_registration != nullptr)
        m_registration(controller, false, m_context);
    controller->ClearResolvers();
    delete controller;
}

int CPlaybackControllerManager::ControllerCount() const
{
    std::set<CPlaybackController*> distinct;
    for (const auto& [controller, widget] : m_controllers)
        distinct.insert(controller);
    return static_cast<int>(distinct.size());
}

IPlaybackController* CPlaybackControllerManager::GetDefaultController()
{
    return m_default;
}

IPlaybackController* CPlaybackControllerManager::GetControllerForWidget(QObject* widget)
{
    // A widget already attached gets its existing controller back; otherwise a new remote
    // controller is made, installed and attached. A null widget is a key like any other, just
    // never connected.
    if (auto found = m_widgets.find(widget); found != m_widgets.end())
        return found->second;
    CPlaybackController* controller = MakeController(kRemote);
    if (controller == nullptr)
        return nullptr;
    Install(controller);
    AttachWidget(widget, controller);
    return controller;
}

void CPlaybackControllerManager::ReleaseWidget(QObject* widget)
{
    const auto found = m_widgets.find(widget);
    if (found == m_widgets.end())
        return;
    CPlaybackController* const controller = found->second;
    // The controller pointer was saved first because erasing invalidates the iterator.
    m_widgets.erase(found);
    if (widget != nullptr)
        disconnect(widget, &QObject::destroyed, this, &CPlaybackControllerManager::OnAttachedWidgetDestroyed);
    // Only the entry pairing this controller with this widget is removed; other widgets sharing
    // the controller keep theirs.
    const auto [first, last] = m_controllers.equal_range(controller);
    for (auto it = first; it != last; ++it) {
        if (it->second == widget) {
            m_controllers.erase(it);
            break;
        }
    }
    // Example: a controller attached to widgets A and B survives releasing A, with one entry left,
    // and is detached and deleted on releasing B.
    if (m_controllers.count(controller) != 0)
        return;
    // Streams are detached before TakeDown unregisters and deletes the controller.
    controller->DetachAllStreams();
    TakeDown(controller);
}

void CPlaybackControllerManager::ResetAllClientCounters()
{
    if (m_default != nullptr)
        m_default->ResetClientCounters();
    // A controller shared by several widgets is reset once per widget it serves.
    for (auto& [widget, controller] : m_widgets)
        controller->ResetClientCounters();
}

bool CPlaybackControllerManager::AttachWidget(QObject* widget, CPlaybackController* controller)
{
    // Reattaching to the same controller changes nothing; attaching to a different one first
    // releases the old pairing, which deletes the old controller if this widget was its last.
    if (auto found = m_widgets.find(widget); found != m_widgets.end()) {
        if (found->second == controller)
            return true;
        ReleaseWidget(widget);
    }
    m_widgets[widget] = controller;
    m_controllers.emplace(controller, widget);
    // A direct connection runs the slot synchronously, so the entry is gone while the widget is
    // still being destroyed.
    if (widget != nullptr)
        connect(widget, &QObject::destroyed, this, &CPlaybackControllerManager::OnAttachedWidgetDestroyed,
                Qt::DirectConnection);
    return true;
}

void CPlaybackControllerManager::OnAttachedWidgetDestroyed(QObject* widget)
{
    // The check ignores a signal for a widget that was already released.
    if (m_widgets.count(widget) != 0)
        ReleaseWidget(widget);
}
