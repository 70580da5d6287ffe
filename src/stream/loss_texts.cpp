/*
 * Builds the operator's sentences about lost destinations from a cause and the names it applies
 * to. destinations_lost_text groups the names by cause and joins a clause from loss_clause with
 * the advice from loss_advice; lost_destination_text uses the same clause for one destination and
 * adds where the stream goes on. A new DestinationLoss needs a case in both switches and a place
 * in kSentenceOrder, as destinations whose cause is not in that list are left out of the text.
 */
#include "stream/loss_texts.h"

#include <fmt/format.h>

#include <array>

#include "stream/relay_rules.h"
#include "util/wording.h"

namespace vesperine {

namespace {

// A clause's own first word, capitalised when it begins a sentence (names are left as typed).
std::string opening(bool capital, std::string_view word) {
  std::string out(word);
  // Only a plain a to z is raised, so "the" becomes "The"; an empty word or one starting with
  // another character comes back unchanged.
  if (capital && !out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// What happened to the destinations, as one clause without its full stop.
std::string loss_clause(DestinationLoss why, const std::vector<std::string>& names, bool capital) {
  const size_t n = names.size();
  const std::string all = join_names(names);
  switch (why) {
    case DestinationLoss::NoConnection:
      // The one clause that joins its names with "or", to agree with "could not".
      return fmt::format("{} connect to {}", opening(capital, "could not"), join_names(names, "or"));
    case DestinationLoss::Refused:
      return fmt::format("{} refused the server address or stream key", all);
    case DestinationLoss::Certificate:
      return fmt::format("{} secure {} to {} could not be verified, so nothing was sent", opening(capital, "the"),
                         one_or_many(n, "connection", "connections"), all);
    case DestinationLoss::ClosedAtStart:
      return fmt::format("{} closed the connection before taking the stream", all);
    case DestinationLoss::Closed:
      // The number of names picks each word: one name gives "the connection to Main was lost: its
      // server closed it", several give "the connections to … were lost: their servers closed
      // them".
      return fmt::format("{} {} to {} {} lost: {} closed {}", opening(capital, "the"),
                         one_or_many(n, "connection", "connections"), all, one_or_many(n, "was", "were"),
                         one_or_many(n, "its server", "their servers"), one_or_many(n, "it", "them"));
    case DestinationLoss::StoppedTaking:
      // The time is printed from kRelayBacklogSeconds, rounded to whole seconds, so the sentence
      // follows a change of that constant.
      return fmt::format("{} {} to {} {} lost: {} stopped taking the stream for {:.0f} s", opening(capital, "the"),
                         one_or_many(n, "connection", "connections"), all, one_or_many(n, "was", "were"),
                         one_or_many(n, "its server", "their servers"), kRelayBacklogSeconds);
    case DestinationLoss::RelayFailed:
      return fmt::format("Vesperine could not keep sending to {}", all);
  }
  // Reached only by a value that none of the cases names; the switch has no default, so a compiler
  // can warn about an enumerator left out.
  return all;
}

// Causes with the same remedy share one text. The views point at string literals, so they stay
// valid after the call.
std::string_view loss_advice(DestinationLoss why) {
  switch (why) {
    case DestinationLoss::NoConnection:
      return "Check the internet connection and the server address and stream key in Stream setup, then go live "
             "again.";
    case DestinationLoss::Refused:
    case DestinationLoss::ClosedAtStart:
      return "Check the server address and stream key in Stream setup, then go live again.";
    case DestinationLoss::Certificate:
      return "Check the server address in Stream setup and that this computer's date and time are right, then go "
             "live again.";
    case DestinationLoss::Closed:
    case DestinationLoss::StoppedTaking: return "Check the internet connection, then go live again.";
    case DestinationLoss::RelayFailed: return "Go live again, and if it keeps happening, restart the computer.";
  }
  return "Go live again.";
}

// The order the sentences come in: what the operator can mend in Stream setup first.
constexpr std::array kSentenceOrder = {
    DestinationLoss::Certificate,   DestinationLoss::Refused,      DestinationLoss::ClosedAtStart,
    DestinationLoss::Closed,        DestinationLoss::StoppedTaking, DestinationLoss::NoConnection,
    DestinationLoss::RelayFailed,
};

}  // namespace

std::string destinations_lost_text(const std::vector<LostDestination>& lost) {
  std::string text;
  // Each cause takes one pass over `lost`, so names within a sentence keep the order of the list,
  // and a cause with no names adds nothing. An empty list gives an empty text.
  for (const DestinationLoss why : kSentenceOrder) {
    std::vector<std::string> names;
    for (const auto& d : lost) {
      if (d.why == why) names.push_back(d.name);
    }
    if (names.empty()) continue;
    if (!text.empty()) text += ' ';
    // `text` is still empty for the first clause, which therefore stays in lower case; later ones
    // follow a full stop and are capitalised. A refused by its server and B not reached give "A
    // refused … again. Could not connect to B. Check …".
    text += fmt::format("{}. {}", loss_clause(why, names, !text.empty()), loss_advice(why));
  }
  return text;
}

std::string lost_destination_text(const LostDestination& lost, const std::vector<std::string>& going_on) {
  // The second sentence is added even when `going_on` is empty, so a stream with no destination
  // left needs destinations_lost_text.
  return fmt::format("{}. The stream goes on to {}.", loss_clause(lost.why, {lost.name}, true),
                     join_names(going_on));
}

}  // namespace vesperine
