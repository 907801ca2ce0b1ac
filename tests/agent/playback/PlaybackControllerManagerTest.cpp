// The playback controller manager: per-widget controllers that go with
// their last widget, the default controller's kind, the registration and
// resolver hand-over; and the centre that makes the manager once and lets
// both detectors visit its default controller.
#include <gtest/gtest.h>

#include <list>

#include "agent/playback/PlaybackControllerManager.h"
#include "agent/session/EventDispatcherCentre.h"
#include "tests/agent/failover/StepPacer.h"
#include "tests/agent/playback/PlaybackFixtures.h"

using namespace xatest;

namespace {

// Counts registration calls and made controllers. The players sit in a std::list, so adding one
// never moves the others that the engines already point at.
struct Registry {
    std::vector<std::pair<IFailoverHandler*, bool>> calls;
    std::list<ScriptedPlayer> players;
    int made = 0;
    // This counts only the controllers made for the local kind.
    int local = 0;

    // The maker builds a local controller for kLocal and a remote one for any other kind, each
    // over a new scripted player.
    CPlaybackControllerManager::ControllerMaker Maker()
    {
        return [this](int kind) -> CPlaybackController* {
            ++made;
            players.emplace_back();
            if (kind == CPlaybackControllerManager::kLocal) {
                ++local;
                return new CLocalPlaybackController(ScriptedEngine(&players.back()));
            }
            return new CRemotePlaybackController(ScriptedEngine(&players.back()));
        };
    }
    // This is a plain function, so it can be passed as a pointer. The registry arrives back
    // through the context argument.
    static void Register(IFailoverHandler* handler, bool add, void* context)
    {
        static_cast<Registry*>(context)->calls.emplace_back(handler, add);
    }
    // Returns the net count for one handler: +1 for each add and -1 for each removal. So 1 means
    // registered once and 0 means it has left.
    int Registered(IFailoverHandler* handler) const
    {
        int count = 0;
        for (const auto& [h, add] : calls)
            if (h == handler)
                count += add ? 1 : -1;
        return count;
    }
};

// This resolver leaves the host and port untouched.
void NoAddress(quint64, std::string&, int&, void*) {}

} // namespace

TEST(PlaybackControllerManager, GivesEachWidgetItsControllerAndFreesItWithTheLastWidget)
{
    Registry registry;
    auto manager = std::make_unique<CPlaybackControllerManager>(0, &Registry::Register, &NoAddress, nullptr,
                                                                &registry, registry.Maker());
    // Kind 0 gives a remote default controller, registered once at construction.
    auto* fallback = dynamic_cast<CPlaybackController*>(manager->GetDefaultController());
    ASSERT_NE(dynamic_cast<CRemotePlaybackController*>(fallback), nullptr);
    EXPECT_EQ(registry.Registered(fallback), 1);

    auto first = std::make_unique<QObject>();
    auto second = std::make_unique<QObject>();
    auto third = std::make_unique<QObject>();
    IPlaybackController* one = manager->GetControllerForWidget(first.get());
    EXPECT_EQ(manager->GetControllerForWidget(first.get()), one) << "same widget, same controller";
    IPlaybackController* other = manager->GetControllerForWidget(third.get());
    EXPECT_NE(other, one) << "two widgets, two controllers";
    // The first widget's controller; it is shared with the second widget below.
    auto* shared = dynamic_cast<CPlaybackController*>(one);
    ASSERT_NE(dynamic_cast<CRemotePlaybackController*>(shared), nullptr) << "per-widget controllers are remote";
    EXPECT_EQ(registry.Registered(shared), 1);

    EXPECT_TRUE(manager->AttachWidget(second.get(), shared));
    EXPECT_TRUE(manager->AttachWidget(second.get(), shared)) << "attaching again changes nothing";
    // The count of 2 covers the per-widget controllers only. It drops to 1 once the shared one
    // goes, while the default remains.
    EXPECT_EQ(manager->WidgetCount(), 3);
    EXPECT_EQ(manager->ControllerCount(), 2);

    PlaybackCamera camera(5, 11);
    // An attached stream shows that the client survives as long as any widget holds the
    // controller.
    shared->AttachStream(&camera, 0);
    // Destroying a widget releases it from the manager without an explicit ReleaseWidget call.
    first.reset();
    EXPECT_EQ(manager->GetControllerForWidget(second.get()), one) << "the second widget keeps it alive";
    EXPECT_EQ(shared->ClientCount(), 1);
    EXPECT_EQ(registry.Registered(shared), 1);
    second.reset();
    EXPECT_EQ(registry.Registered(shared), 0) << "the last widget's destruction takes it down";
    EXPECT_EQ(manager->ControllerCount(), 1);

    // first.get() is null after the reset, so this releases a null widget and then one never
    // registered.
    manager->ReleaseWidget(first.get());
    QObject stranger;
    manager->ReleaseWidget(&stranger);
    EXPECT_EQ(manager->WidgetCount(), 1) << "unknown widgets are ignored";

    manager->ResetAllClientCounters();
    const int before = registry.made;
    // Destroying the manager must not make new controllers, and it must unregister every
    // controller it registered.
    manager.reset();
    EXPECT_EQ(registry.made, before);
    for (const auto& [handler, add] : registry.calls)
        EXPECT_EQ(registry.Registered(handler), 0) << "every controller left the detector";
    // The third widget is destroyed after the manager is gone.
    third.reset();
}

TEST(PlaybackControllerManager, KindFixesTheDefaultControllerAndResolversReachEveryController)
{
    Registry registry;
    {
        CPlaybackControllerManager local(1, &Registry::Register, &NoAddress, nullptr, &registry, registry.Maker());
        EXPECT_NE(dynamic_cast<ILocalPlaybackController*>(local.GetDefaultController()), nullptr);
        QObject widget;
        EXPECT_NE(dynamic_cast<IRemotePlaybackController*>(local.GetControllerForWidget(&widget)), nullptr);
        // Only the default controller was of the local kind; the widget's controller was made
        // remote.
        EXPECT_EQ(registry.local, 1);
    }
    // Kind 7 is neither local nor remote, so there is no default controller. Resetting counters
    // then has no controller to reach.
    CPlaybackControllerManager none(7, &Registry::Register, &NoAddress, nullptr, &registry, registry.Maker());
    EXPECT_EQ(none.GetDefaultController(), nullptr);
    none.ResetAllClientCounters();
}

TEST(EventDispatcherCentrePlayback, MakesTheManagerOnceAndBothDetectorsVisitItsDefaultController)
{
    Registry registry;
    auto failoverPacer = std::make_unique<StepPacer>();
    auto switchPacer = std::make_unique<StepPacer>();
    StepPacer* failoverSteps = failoverPacer.get();
    StepPacer* switchSteps = switchPacer.get();
    CEventDispatcherCentre::Options options;
    options.failoverPacer = std::move(failoverPacer);
    options.switchPacer = std::move(switchPacer);
    options.makePlaybackController = registry.Maker();
    CEventDispatcherCentre centre(std::move(options));
    // Each detector runs a pass only when its pacer steps. Waiting for the first pass fixes the
    // starting count before any step.
    failoverSteps->WaitFirstPass();
    switchSteps->WaitFirstPass();

    IPlaybackControllerManager* manager = centre.GetPlaybackControllerManager(0);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(centre.GetPlaybackControllerManager(1), manager) << "the same manager whatever the kind";
    // Asking for the manager twice made only its default controller.
    EXPECT_EQ(registry.made, 1);
    ScriptedPlayer& player = registry.players.front();
    const int asked = player.playTimeAsked.load();
    failoverSteps->Step();
    // One step gives one detector pass, which asks the default controller's player for its play
    // time once.
    EXPECT_EQ(player.playTimeAsked.load(), asked + 1) << "the failover detector asks the default controller";
    switchSteps->Step();
    EXPECT_EQ(player.playTimeAsked.load(), asked + 2) << "so does the stream switch detector";

    // A widget's controller joins the failover detector only.
    QObject widget;
    manager->GetControllerForWidget(&widget);
    // The newest player in the list belongs to the widget's controller.
    ScriptedPlayer& widgetPlayer = registry.players.back();
    failoverSteps->Step();
    switchSteps->Step();
    // Both detectors stepped, yet the widget's player was asked only once: the switch detector
    // does not visit widget controllers.
    EXPECT_EQ(widgetPlayer.playTimeAsked.load(), 1);
    manager->ReleaseWidget(&widget);
    failoverSteps->Step();
    EXPECT_EQ(widgetPlayer.playTimeAsked.load(), 1) << "released: no longer visited";
}
