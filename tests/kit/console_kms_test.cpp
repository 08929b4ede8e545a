// The console driver's display cards: which entries of /dev/dri are cards, and the
// order they are tried in (by number, so card10 comes after card2); the flip errors
// that turn flips off.
#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "kit/drivers/console/console_kms.h"

namespace {

using bevel::kit::card_nodes;
using bevel::kit::flip_error_is_final;
using bevel::kit::is_display_hotplug;

bool hotplug(const std::string& message, const std::string& card = "card1") {
  return is_display_hotplug(message.data(), message.size(), card);
}

TEST(ConsoleCards, EveryCardByNumberAndNothingElse) {
  const std::vector<std::string> entries = {".",        "..",    "renderD128", "card10", "by-path",
                                            "card1",    "card",  "cardx",      "card2a", "card0",
                                            "renderD129", "card2"};
  const std::vector<std::string> want = {"/dev/dri/card0", "/dev/dri/card1", "/dev/dri/card2", "/dev/dri/card10"};
  EXPECT_EQ(card_nodes(entries), want);
}

TEST(ConsoleCards, AGapInTheNumbersStopsNothing) {
  // A machine whose card0 went (simpledrm handed over) or never was.
  EXPECT_EQ(card_nodes({"card3", "card1"}), (std::vector<std::string>{"/dev/dri/card1", "/dev/dri/card3"}));
  EXPECT_TRUE(card_nodes({"renderD128"}).empty());
  // A number too long to be a card is no card (and does not throw).
  EXPECT_TRUE(card_nodes({"card99999999999999999999"}).empty());
}

TEST(ConsoleFlips, OnlyADeviceThatCannotFlipTurnsFlipsOff) {
  for (int err : {EINVAL, ENOSYS, EOPNOTSUPP}) EXPECT_TRUE(flip_error_is_final(err)) << err;
  // A flip still under way, a display lent to another terminal, an interrupted call.
  for (int err : {EBUSY, EACCES, EPERM, EINTR, ENOMEM}) EXPECT_FALSE(flip_error_is_final(err)) << err;
}

TEST(ConsoleDisplayHotplug, OnlyTheCardsOwnHotplugCounts) {
  using namespace std::string_literals;
  const std::string head = "change@/devices/pci0000:00/0000:00:02.0/drm/card1\0ACTION=change\0"s;
  EXPECT_TRUE(hotplug(head + "SUBSYSTEM=drm\0HOTPLUG=1\0DEVNAME=dri/card1\0SEQNUM=1862\0"s));
  // Another card, another subsystem, a change that is no hotplug, a cut message.
  EXPECT_FALSE(hotplug(head + "SUBSYSTEM=drm\0HOTPLUG=1\0DEVNAME=dri/card10\0"s));
  EXPECT_FALSE(hotplug(head + "SUBSYSTEM=input\0HOTPLUG=1\0DEVNAME=dri/card1\0"s));
  EXPECT_FALSE(hotplug(head + "SUBSYSTEM=drm\0DEVNAME=dri/card1\0"s));
  EXPECT_FALSE(hotplug(head + "SUBSYSTEM=drm\0HOTPLUG=1\0DEVNAME=dri/ca"s));
  EXPECT_FALSE(hotplug(""));
}

}  // namespace
