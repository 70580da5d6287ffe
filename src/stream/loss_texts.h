// What the operator reads when the live stream loses a destination: one plain clause per way a
// destination is lost (DestinationLoss), used alike when the stream goes on to the others and
// when every destination is lost. FFmpeg's own words and the servers' addresses stay in the
// log. Pure.
#pragma once

#include <string>
#include <vector>

#include "stream/encoder.h"

namespace vesperine {

struct LostDestination {
  std::string name;
  DestinationLoss why = DestinationLoss::NoConnection;
};

// The Failed text when every destination of the live stream was lost: one sentence for each
// way they ended, naming only the destinations it is true of, and saying what to do. It goes
// after "The live stream stopped: " and "Not live: ", so its first word is in lower case where
// it is not a name ("could not connect to Main. Check …").
std::string destinations_lost_text(const std::vector<LostDestination>& lost);

// The warning told when the live stream loses one destination and goes on to the others:
// "The connection to Church site was lost: its server closed it. The stream goes on to Main."
std::string lost_destination_text(const LostDestination& lost, const std::vector<std::string>& going_on);

}  // namespace vesperine
