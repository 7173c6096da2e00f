/*
 * Checks change detection at two levels: the filter judges hand-built rtnetlink messages, and the
 * service hears real changes made with ip in a network namespace. The service is created on the
 * namespace's thread but reports through a loop that the test's own thread runs. Each change is
 * made by a shell command and waited for until the service has counted it; only then does the test
 * move the manual clock. That order keeps the quiet period and the burst limit exact to the
 * millisecond.
 */
#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstring>

#include "base/LoopDriver.h"
#include "base/RunLoop.h"
#include "platform/NetworkNamespace.h"
#include "platform/linux/netlink/NetlinkChangeFilter.h"
#include "platform/linux/netlink/NetlinkNetworkEvents.h"
#include "support/LoopWait.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;
using testing::NetworkNamespace;
using testing::runLoopUntil;

// One rtnetlink message as the kernel lays it out, with its payload and no attributes.
template <typename Payload>
struct Message {
    // Both parts start zeroed, so a field that the helpers below do not set reaches the filter as
    // 0.
    nlmsghdr header{};
    Payload body{};
    Message(uint16_t type, Payload payload) : body(payload) {
        // The length covers header and payload without trailing padding: a route is 16 + 12 = 28
        // bytes.
        header.nlmsg_len = NLMSG_LENGTH(sizeof(Payload));
        header.nlmsg_type = type;
    }
};

Message<ifinfomsg> link(uint16_t type, int index, unsigned flags) {
    ifinfomsg body{};
    body.ifi_index = index;
    body.ifi_flags = flags;
    return {type, body};
}
Message<ifaddrmsg> address(uint16_t type, unsigned char scope) {
    ifaddrmsg body{};
    body.ifa_family = AF_INET;
    body.ifa_scope = scope;
    return {type, body};
}
Message<rtmsg> route(uint16_t type, unsigned char destinationLength, unsigned char table) {
    rtmsg body{};
    body.rtm_dst_len = destinationLength;
    body.rtm_table = table;
    body.rtm_type = RTN_UNICAST;
    return {type, body};
}

TEST(NetlinkChangeFilterTest, ReportsOnlyWhatCanChangeReachability) {
    NetlinkChangeFilter filter;
    // The filter keeps the state of each link, so link 7 is made known as running first; without
    // this the first case would be a new link.
    filter.learn(link(RTM_NEWLINK, 7, IFF_UP | IFF_RUNNING | IFF_LOWER_UP).header);
    struct Case {
        const char* name;
        // Points at the header inside a whole Message, because the index, flags, scope and table
        // that decide the answer lie in the payload behind it. The messages must outlive the
        // table.
        const nlmsghdr* message;
        bool change;
    };
    const auto seededAgain = link(RTM_NEWLINK, 7, IFF_UP | IFF_RUNNING | IFF_LOWER_UP);
    const auto carrierLost = link(RTM_NEWLINK, 7, IFF_UP);
    // Only the promiscuous flag differs from carrierLost. Up without running is the state the case
    // before it left, so nothing counts as changed.
    const auto carrierLostAgain = link(RTM_NEWLINK, 7, IFF_UP | IFF_PROMISC);
    const auto newLink = link(RTM_NEWLINK, 8, IFF_UP);
    const auto loopback = link(RTM_NEWLINK, 1, IFF_UP | IFF_LOOPBACK);
    // Link 8 is known only from the newLink case, so this case has to come after it.
    const auto removed = link(RTM_DELLINK, 8, 0);
    const auto global = address(RTM_NEWADDR, RT_SCOPE_UNIVERSE);
    const auto globalGone = address(RTM_DELADDR, RT_SCOPE_UNIVERSE);
    const auto linkLocal = address(RTM_NEWADDR, RT_SCOPE_LINK);
    const auto hostLocal = address(RTM_NEWADDR, RT_SCOPE_HOST);
    // A destination length of 0 matches every address, which makes this the default route; the 24
    // further down covers one subnet only.
    const auto defaultRoute = route(RTM_NEWROUTE, 0, RT_TABLE_MAIN);
    const auto defaultGone = route(RTM_DELROUTE, 0, RT_TABLE_MAIN);
    const auto subnetRoute = route(RTM_NEWROUTE, 24, RT_TABLE_MAIN);
    const auto localTable = route(RTM_NEWROUTE, 0, RT_TABLE_LOCAL);
    const std::vector<Case> cases{
        {"a link in the state it was learnt in", &seededAgain.header, false},
        {"the link loses its carrier", &carrierLost.header, true},
        {"the same state with other flags", &carrierLostAgain.header, false},
        {"a new link", &newLink.header, true},
        {"a loopback link", &loopback.header, false},
        {"a link removed", &removed.header, true},
        {"a global address added", &global.header, true},
        {"a global address removed", &globalGone.header, true},
        {"a link-local address", &linkLocal.header, false},
        {"a host-local address", &hostLocal.header, false},
        {"a default route added", &defaultRoute.header, true},
        {"a default route removed", &defaultGone.header, true},
        {"a route to a subnet", &subnetRoute.header, false},
        {"a default route of the local table", &localTable.header, false},
    };
    // One filter serves all the cases in order, so a link's expected answer rests on what earlier
    // cases left behind. Reordering the table can change the results.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(filter.isReachabilityChange(*test.message), test.change);
    }
}

TEST(NetlinkChangeFilterTest, ABufferCountsWhenAnyOfItsMessagesIsAChange) {
    NetlinkChangeFilter filter;
    struct {
        Message<ifaddrmsg> first = address(RTM_NEWADDR, RT_SCOPE_LINK);
        Message<rtmsg> second = route(RTM_NEWROUTE, 0, RT_TABLE_MAIN);
    } buffer;
    // Messages in a netlink buffer start on 4-byte boundaries. The first takes 16 + 8 = 24 bytes,
    // so the second follows it directly, as the struct lays them out.
    static_assert(sizeof buffer.first % NLMSG_ALIGNTO == 0);
    EXPECT_TRUE(filter.containsReachabilityChange(&buffer, sizeof buffer));
    // The size passed ends after the link-local address, so the default route still lying behind
    // it in memory must not be read.
    EXPECT_FALSE(filter.containsReachabilityChange(&buffer, sizeof buffer.first));
}

// The service in a namespace of the test's own, where the test changes the network freely.
class NetlinkNetworkEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (namespace_.unavailableReason()) {
            GTEST_SKIP() << *namespace_.unavailableReason();
        }
        if (!namespace_.shell("ip link add veth0 type veth peer name veth1")) {
            GTEST_SKIP() << "cannot make a veth pair with ip (package iproute2)";
        }
    }

    std::shared_ptr<NetlinkNetworkEvents> start(NetlinkNetworkEvents::Timing timing) {
        std::shared_ptr<NetlinkNetworkEvents> events;
        // A socket belongs to the network namespace of the thread that opens it, so the service
        // has to be created there. run waits for the work, so events is set when it returns.
        namespace_.run([&] { events = NetlinkNetworkEvents::create(loop, timing); });
        EXPECT_FALSE(events->unavailableReason());
        subscription = events->onNetworkConfigurationChanged.subscribe([this] { ++changes; });
        return events;
    }
    // Runs `command` in the namespace and waits until the service has heard of it.
    void change(NetlinkNetworkEvents& events, const std::string& command) {
        // Read before the command runs, so that a rise can only come from what follows.
        const size_t heard = events.changesHeard();
        ASSERT_TRUE(namespace_.shell(command)) << command;
        ASSERT_TRUE(runLoopUntil(loop, [&] { return events.changesHeard() > heard; })) << command;
    }

    NetworkNamespace namespace_;
    // The loop refers to the clock and the driver to both, so they are declared in this order.
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    Subscription subscription;
    int changes = 0;
};

TEST_F(NetlinkNetworkEventsTest, ABurstOfChangesGivesOneEventOnceTheSocketIsQuiet) {
    auto events = start({.quietPeriod = 300ms, .longestBurst = 3s});
    change(*events, "ip link set veth1 up");
    change(*events, "ip link set veth0 up");
    change(*events, "ip addr add 10.42.0.2/24 dev veth0");
    change(*events, "ip route add default via 10.42.0.1");
    // The quiet period counts from the last of the four changes: at 299 ms nothing is reported, at
    // 300 ms all four arrive as one event.
    driver.advance(299ms);
    EXPECT_EQ(changes, 0);
    driver.advance(1ms);
    EXPECT_EQ(changes, 1);

    // A change after the report opens a new burst with its own quiet period.
    change(*events, "ip route del default");
    driver.advance(300ms);
    EXPECT_EQ(changes, 2);
}

TEST_F(NetlinkNetworkEventsTest, ABurstThatNeverQuietensIsReportedAtItsLimit) {
    auto events = start({.quietPeriod = 300ms, .longestBurst = 1s});
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        // Alternating up and down makes each command a real change; repeating one would leave the
        // link as it was and give change nothing to wait for.
        change(*events, step % 2 == 0 ? "ip link set veth0 up" : "ip link set veth0 down");
        // The changes fall at 0, 200, 400, 600, 800 and 1000 ms. The 200 ms gaps never reach the
        // quiet period of 300 ms, so the event comes from the limit of 1 s, reached by step 5.
        EXPECT_EQ(changes, step < 5 ? 0 : 1);
        driver.advance(200ms);
    }
    // The sixth change has had only 200 ms of quiet by now, so it has not yet given an event of
    // its own.
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace orvex
