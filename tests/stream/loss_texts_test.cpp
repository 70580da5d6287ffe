// The sentences the operator reads when the live stream loses destinations.
#include "stream/loss_texts.h"

#include <gtest/gtest.h>

namespace vesperine {
namespace {

using Why = DestinationLoss;

// Destinations lost for the same reason share one sentence, followed by advice that fits that
// reason. Wording follows the number of names: one gives "its server closed it", two give "their
// servers closed them". Names are joined with "or" after "could not connect to" and with "and" in
// the other sentences.
TEST(LossTexts, EveryDestinationLost) {
  const std::string unreachable =
      "could not connect to YouTube. Check the internet connection and the server address and stream key in "
      "Stream setup, then go live again.";
  // Shared by the two mixed cases below. There Facebook is second in the list, yet its certificate
  // sentence comes first, so the order of the reasons does not simply follow the order of the
  // losses.
  const std::string certificate =
      "the secure connection to Facebook could not be verified, so nothing was sent. Check the server address "
      "in Stream setup and that this computer's date and time are right, then go live again.";
  struct Case {
    // Names stay in the order given here within a sentence: YouTube, Facebook and Church site are
    // read out just as they are listed.
    std::vector<LostDestination> lost;
    std::string text;
  };
  const Case cases[] = {
      {{{"YouTube", Why::NoConnection}}, unreachable},
      {{{"YouTube", Why::NoConnection}, {"Facebook", Why::NoConnection}, {"Church site", Why::NoConnection}},
       "could not connect to YouTube, Facebook or Church site. Check the internet connection and the server "
       "address and stream key in Stream setup, then go live again."},
      {{{"Twitch", Why::Closed}, {"Church site", Why::Closed}},
       "the connections to Twitch and Church site were lost: their servers closed them. Check the internet "
       "connection, then go live again."},
      {{{"Church site", Why::StoppedTaking}},
       "the connection to Church site was lost: its server stopped taking the stream for 30 s. Check the "
       "internet connection, then go live again."},
      {{{"Facebook", Why::Certificate}, {"Twitch", Why::Certificate}},
       "the secure connections to Facebook and Twitch could not be verified, so nothing was sent. Check the "
       "server address in Stream setup and that this computer's date and time are right, then go live again."},
      {{{"YouTube", Why::Refused}},
       "YouTube refused the server address or stream key. Check the server address and stream key in Stream "
       "setup, then go live again."},
      {{{"Main", Why::ClosedAtStart}},
       "Main closed the connection before taking the stream. Check the server address and stream key in "
       "Stream setup, then go live again."},
      {{{"Main", Why::RelayFailed}},
       "Vesperine could not keep sending to Main. Go live again, and if it keeps happening, restart the "
       "computer."},
      // Each sentence names only the destinations it is true of; the ones after the first begin
      // with a capital.
      {{{"YouTube", Why::NoConnection}, {"Facebook", Why::Certificate}},
       certificate + " Could not connect to YouTube. Check the internet connection and the server address and "
                     "stream key in Stream setup, then go live again."},
      {{{"Twitch", Why::Closed}, {"Facebook", Why::Certificate}},
       certificate + " The connection to Twitch was lost: its server closed it. Check the internet connection, "
                     "then go live again."},
  };
  for (const auto& c : cases) {
    // The cases have no label, so the expected text serves to tell which one failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(destinations_lost_text(c.lost), c.text);
  }
}

// With a destination still live the text is shorter: the same reason, begun with a capital, but no
// advice to check settings or go live again, since the stream has not ended. The second sentence
// lists who still receives it.
TEST(LossTexts, OneLostWhileTheStreamGoesOnNamesWhoIsLeft) {
  struct Case {
    const char* name;
    Why why;
    // Every case has at least one name here. Three are joined as "Main, YouTube and Facebook", and
    // a single one stands alone.
    std::vector<std::string> going_on;
    std::string text;
  };
  const Case cases[] = {
      {"Church site", Why::Closed, {"Main"},
       "The connection to Church site was lost: its server closed it. The stream goes on to Main."},
      {"Church site", Why::NoConnection, {"Main", "YouTube", "Facebook"},
       "Could not connect to Church site. The stream goes on to Main, YouTube and Facebook."},
      {"Backup", Why::Refused, {"Main"},
       "Backup refused the server address or stream key. The stream goes on to Main."},
      {"Backup", Why::Certificate, {"Main"},
       "The secure connection to Backup could not be verified, so nothing was sent. The stream goes on to "
       "Main."},
  };
  // No trace is needed, because a mismatch prints both texts and each names its destination.
  for (const auto& c : cases) EXPECT_EQ(lost_destination_text({c.name, c.why}, c.going_on), c.text);
}

}  // namespace
}  // namespace vesperine
