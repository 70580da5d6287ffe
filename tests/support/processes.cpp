/*
 * Answers questions about processes from one reader of /proc/{pid}/stat. The child search first
 * takes a snapshot of all processes, then picks the accepted parents from it, then their children,
 * so the order in which /proc lists them does not matter.
 */
#include "support/processes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vesperine::test {

namespace {

struct ProcessStat {
  std::string name;
  char state = 0;
  int parent = 0;
};

// The start of /proc/{pid}/stat; nothing (state 0) once the process is gone.
ProcessStat read_stat(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/stat");
  std::string text;
  ProcessStat stat;
  if (!std::getline(file, text)) return stat;
  // The name may hold spaces and brackets, so it runs from the first '(' to the last ')': "12 (a)
  // b) S 1" gives "a) b", state S, parent 1.
  const size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return stat;
  stat.name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  rest >> stat.state >> stat.parent;
  return stat;
}

}  // namespace

bool process_ended(int pid) {
  const char state = read_stat(std::to_string(pid)).state;
  return state == 0 || state == 'Z' || state == 'X';
}

std::vector<int> children_of(int parent, const std::string& name) {
  std::vector<std::pair<int, ProcessStat>> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Entries that are not purely digits, such as "self" or "meminfo", are not processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    processes.emplace_back(std::stoi(name), read_stat(name));
  }
  // The program's children are started by its child keeper, a child of its own.
  std::vector<int> parents{parent};
  // With parent 100, its keeper 101 and an ffmpeg 102 started by 101, the accepted parents are 100
  // and 101, and the result is 102.
  for (const auto& [pid, stat] : processes) {
    if (stat.parent == parent && stat.name == "child-keeper") parents.push_back(pid);
  }
  std::vector<int> pids;
  for (const auto& [pid, stat] : processes) {
    if (stat.name == "child-keeper" && stat.parent == parent) continue;
    if ((name.empty() || stat.name == name) && std::find(parents.begin(), parents.end(), stat.parent) != parents.end()) {
      pids.push_back(pid);
    }
  }
  return pids;
}

std::vector<int> ffmpeg_children_of(int parent) { return children_of(parent, "ffmpeg"); }

}  // namespace vesperine::test
