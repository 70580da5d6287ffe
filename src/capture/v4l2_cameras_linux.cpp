/*
 * Lists capture nodes by walking the sysfs class folder, probing each candidate and then choosing
 * a path to open it by. Nodes are gathered and sorted first, since the choice of path needs the
 * names of all kept nodes: a by-id link is used only if every node of that name has one. Probing
 * is passed in as a function, and the roots are parameters too, so the walk itself is not tied to
 * the real device folders. Folders that cannot be read simply contribute no entries.
 */
#include "capture/v4l2_cameras.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "platform/listing_text.h"
#include "util/numeric.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace vesperine {

std::optional<V4l2NodeInfo> query_v4l2_node(const fs::path& node) {
  int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // A node that refuses writing can still answer the capability query when opened read-only.
  if (fd < 0) fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  v4l2_capability cap{};
  int rc;
  // A signal can interrupt the ioctl before it completes, so EINTR means try again rather than
  // failure.
  do {
    rc = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
  } while (rc < 0 && errno == EINTR);
  ::close(fd);
  if (rc < 0) return std::nullopt;
  // `capabilities` covers the whole physical device, while `device_caps` covers just this node.
  // Without the distinction a camera's metadata node would pass as a capture node.
  const uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  V4l2NodeInfo info;
  // The length is bounded by the array, so a name without a terminating zero is not read past its
  // end.
  info.card.assign(reinterpret_cast<const char*>(cap.card), strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
  info.can_capture = (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
  return info;
}

namespace {

struct Node {
  unsigned number = 0;
  fs::path dev;        // dev root / videoN
  std::string name;    // cleaned, without "|"
};

std::string read_first_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A name that fits in an id "{index}|{name}" and in a tab-separated line.
std::string device_name(std::string_view raw) {
  std::string name = clean_listing_text(raw);
  std::replace(name.begin(), name.end(), '|', '/');
  return std::string(trim(name));
}

// Links and nodes both go through this function before they are compared, so two paths to the same
// node come out equal. If resolving fails, the path is only tidied as text.
fs::path normal(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : resolved;
}

// Link path -> the node it resolves to, for every link in one of the v4l folders.
std::vector<std::pair<fs::path, fs::path>> links_in(const fs::path& folder) {
  std::vector<std::pair<fs::path, fs::path>> links;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_symlink(ec)) continue;
    links.emplace_back(it->path(), normal(it->path()));
  }
  // Directory order is unspecified; sorting makes link_to pick the same link each time when
  // several lead to one node.
  std::sort(links.begin(), links.end());
  return links;
}

std::optional<fs::path> link_to(const std::vector<std::pair<fs::path, fs::path>>& links,
                                const fs::path& node) {
  const fs::path target = normal(node);
  for (const auto& [link, resolved] : links) {
    // A link containing "|" is passed over because that character separates index from name in a
    // device id.
    if (resolved == target && link.string().find('|') == std::string::npos) return link;
  }
  return std::nullopt;
}

}  // namespace

std::vector<VideoPair> list_v4l2_cameras(const V4l2Roots& roots, const V4l2Probe& probe) {
  std::vector<Node> nodes;
  std::error_code ec;
  for (fs::directory_iterator it(roots.sysfs, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (!entry.starts_with("video")) continue;
    // "video10" gives 10; an entry with something other than a number after "video" is skipped.
    // The upper limit also keeps the cast to unsigned in range.
    const auto number = parse_uint64(std::string_view(entry).substr(5));
    if (!number || *number > 1'000'000) continue;

    Node node;
    node.number = static_cast<unsigned>(*number);
    node.dev = roots.dev / entry;
    if (const auto info = probe(node.dev)) {
      if (!info->can_capture) continue;
      node.name = device_name(info->card);
    } else {
      // Unopenable: keep a device's first node only, since later ones (metadata) share its name.
      const std::string index = read_first_line(it->path() / "index");
      if (!index.empty() && index != "0") continue;
    }
    // Reached with an empty name when the probe failed or the driver gave a blank one. The sysfs
    // name comes next, then a numbered one, so no camera is listed nameless.
    if (node.name.empty()) node.name = device_name(read_first_line(it->path() / "name"));
    if (node.name.empty()) node.name = fmt::format("Video device {}", node.number);
    nodes.push_back(std::move(node));
  }
  // Sorting by number puts video2 before video10, which sorting by text would not.
  std::sort(nodes.begin(), nodes.end(),
            [](const Node& a, const Node& b) { return a.number < b.number; });

  const auto by_id = links_in(roots.v4l / "by-id");
  const auto by_path = links_in(roots.v4l / "by-path");
  // One entry per node, with nullopt for a node that has no by-id link, so that cameras sharing a
  // name can be judged together.
  std::map<std::string, std::vector<std::optional<fs::path>>> id_links_by_name;
  for (const auto& node : nodes) id_links_by_name[node.name].push_back(link_to(by_id, node.dev));

  std::vector<VideoPair> pairs;
  for (const auto& node : nodes) {
    std::optional<fs::path> index = link_to(by_id, node.dev);
    // Identical cameras without a serial number share one by-id name and the system keeps a
    // link for one of them only, which may be either after replugging: use the port instead.
    if (index) {
      const auto& siblings = id_links_by_name[node.name];
      const bool all_distinct =
          std::all_of(siblings.begin(), siblings.end(), [](const auto& l) { return l.has_value(); });
      // Of two cameras with one name, where only the first has a by-id link, the list is {link,
      // nullopt}; the first then gives up its link and both go by port.
      if (!all_distinct) index.reset();
    }
    if (!index) index = link_to(by_path, node.dev);
    std::string text = index ? index->string() : node.dev.string();
    // Whatever was chosen, a "|" in it would break the device id, so the plain node path takes
    // over.
    if (text.find('|') != std::string::npos) text = node.dev.string();
    pairs.push_back({std::move(text), node.name});
  }
  return pairs;
}

}  // namespace vesperine
