/*
 * Looks for a usable FFmpeg by running executables with short questions and reading what they
 * print. find_ffmpeg tries the configured path first and turns to the other candidates when that
 * one does not answer; probe_ffmpeg asks its four questions, and the listing parsers turn the
 * answers into encoder names, device names and a score. The chosen executable alone goes through
 * trial encodes, which thin out its encoder list. The splitting helpers return views, so the text
 * they read has to outlive their results.
 */
#include "media/ffmpeg_probe.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <set>
#include <string_view>

#include "model/user_dirs.h"
#include "util/subprocess.h"
#include "util/text.h"

namespace vesperine {

namespace {

// A broken executable must not hold up the caller for long.
constexpr double kProbeTimeoutSeconds = 10.0;

// Empty lines in the middle are kept, but a final newline adds no empty line at the end:
// "a\r\n\nb\n" gives "a", "" and "b". The views point into `text`.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (nl == text.size()) {
      if (!line.empty()) lines.push_back(line);
      break;
    }
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos < line.size()) {
    // FFmpeg's listings separate columns with ASCII spaces; other white space is rare.
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    if (pos > start) out.push_back(line.substr(start, pos - start));
  }
  return out;
}

// Empty only when the run gives no result at all. A run that timed out or exited with an error
// still comes back, so callers check `timed_out` and `status` themselves.
std::optional<CapturedRun> run(const std::string& path, std::vector<std::string> args) {
  args.insert(args.begin(), path);
  auto result = run_and_capture(args, kProbeTimeoutSeconds);
  if (!result) return std::nullopt;
  return std::move(result.value());
}

// The error_code form does not throw: a missing or unreadable path is simply false. Symbolic links
// are followed.
bool is_regular_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::vector<std::string> parse_encoder_listing(std::string_view output) {
  const std::vector<std::string_view> lines = split_lines(output);
  std::vector<std::string> found;
  // The outer loop goes over the known names, so the result has their order and not the listing's.
  // Whole words are compared: "libx264rgb" does not count as "libx264".
  for (const std::string& name : kH264Encoders) {
    for (std::string_view line : lines) {
      const auto w = words(line);
      if (w.size() >= 2 && w[1] == name) {
        found.push_back(name);
        break;
      }
    }
  }
  return found;
}

std::set<std::string> parse_device_listing(std::string_view output) {
  std::set<std::string> names;
  for (std::string_view line : split_lines(output)) {
    const auto w = words(line);
    // A heading such as "Devices:" also starts with "D", but has no second word and is passed over
    // here.
    if (w.size() < 2 || !w[0].starts_with('D')) continue;
    size_t start = 0;
    // One line may name a device several ways: "video4linux2,v4l2" is cut at index 12, then read
    // on from 13, and both names go in.
    for (;;) {
      const size_t comma = w[1].find(',', start);
      names.emplace(w[1].substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  return names;
}

// Each weight is more than all the smaller ones together: capture alone (4) beats libx264 with
// -stats_period (3). The encoders counted here are those listed, before any trial encode.
unsigned capability_score(const std::set<std::string>& devices, const FfmpegInfo& info) {
  unsigned score = 0;
  // Cameras through v4l2 and screens through x11grab stand where macOS has avfoundation.
  if (devices.count("v4l2") != 0 && devices.count("x11grab") != 0) score += 4;
  for (const std::string& encoder : info.encoders) {
    if (encoder == "libx264") score += 2;
  }
  if (info.stats_period) score += 1;
  return score;
}

std::optional<ProbeResult> probe_ffmpeg(const std::string& path) {
  if (!is_regular_file(path)) return std::nullopt;
  // The four questions are independent, and FFmpeg takes a noticeable time to start, so they
  // are asked at once; the answers are used only when "-version" succeeded.
  auto ask = [&path](std::vector<std::string> args) {
    // launch::async starts the run now; the default policy could put it off until get(). Holding
    // `path` by reference is fine because all four results are collected before probe_ffmpeg
    // returns.
    return std::async(std::launch::async,
                      [&path, args = std::move(args)] { return run(path, args); });
  };
  auto version_run = ask({"-hide_banner", "-version"});
  auto encoders_run = ask({"-hide_banner", "-encoders"});
  auto stats_run = ask({"-hide_banner", "-stats_period", "1", "-version"});
  auto devices_run = ask({"-hide_banner", "-devices"});
  const auto version = version_run.get();
  const auto encoders = encoders_run.get();
  const auto stats = stats_run.get();
  const auto listing = devices_run.get();
  if (!version || version->timed_out || !version->status.success()) return std::nullopt;

  ProbeResult result;
  result.info.path = path;
  // Kept in a variable because `lines` points into it. The listings below can be temporaries, as
  // their parsers return copied strings.
  const std::string out = utf8_lossy(version->out);
  const auto lines = split_lines(out);
  if (!lines.empty()) result.info.version = std::string(lines.front());
  if (encoders) result.info.encoders = parse_encoder_listing(utf8_lossy(encoders->out));
  result.info.stats_period = stats && !stats->timed_out && stats->status.success();
  std::set<std::string> devices;
  if (listing) devices = parse_device_listing(utf8_lossy(listing->out));
  result.score = capability_score(devices, result.info);
  return result;
}

// Encodes one generated black frame and throws the output away, so it needs no input file and
// leaves none behind.
bool trial_encode(const std::string& path, const std::string& encoder) {
  const auto trial = run(
      path, {"-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
             "color=black:s=256x144:r=30", "-frames:v", "1", "-c:v", encoder, "-f", "null", "-"});
  return trial && !trial->timed_out && trial->status.success();
}

std::vector<std::string> ffmpeg_candidate_paths() {
  std::vector<std::string> folders;
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    // readlink adds no terminating zero, so the string is built from the length it returned.
    const std::filesystem::path dir =
        std::filesystem::path(std::string(exe, size_t(n))).parent_path();
    if (!dir.empty()) {
      folders.push_back(dir.string());
      // "ffmpeg" is added to each folder at the end, so this entry becomes "ffmpeg/ffmpeg" beside
      // the program.
      folders.push_back((dir / "ffmpeg").string());
      folders.push_back((dir / "../Resources").string());
    }
  }
  std::optional<std::string> data_home;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    data_home = xdg;
  } else if (const auto home = user_home_dir()) {
    data_home = *home + "/.local/share";
  }
  if (data_home) folders.push_back(*data_home + "/Vesperine/ffmpeg");
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    for (;;) {
      const size_t colon = rest.find(':');
      // With no colon left, `colon` is npos and substr takes the whole rest. ":bin:/usr/bin"
      // yields only "/usr/bin".
      const std::string_view folder = rest.substr(0, colon);
      // An empty or relative entry would mean the current folder: never run a program from there.
      if (folder.starts_with('/')) folders.emplace_back(folder);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* folder : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/snap/bin"}) {
    folders.emplace_back(folder);
  }
  std::vector<std::string> candidates;
  for (const std::string& folder : folders) {
    // Nothing is checked for existence here; probe_ffmpeg refuses what is no regular file.
    candidates.push_back((std::filesystem::path(folder) / "ffmpeg").string());
  }
  return candidates;
}

std::optional<FfmpegInfo> find_ffmpeg(const std::string& configured) {
  return find_ffmpeg(configured, ffmpeg_candidate_paths());
}

std::optional<FfmpegInfo> find_ffmpeg(const std::string& configured,
                                      const std::vector<std::string>& candidates) {
  std::optional<FfmpegInfo> found;
  const std::string_view trimmed = trim(configured);
  if (!trimmed.empty()) {
    if (auto probed = probe_ffmpeg(std::string(trimmed))) found = std::move(probed->info);
  }
  if (!found) {
    std::optional<ProbeResult> best;
    std::set<std::string> seen;
    for (const std::string& candidate : candidates) {
      std::error_code error;
      const auto canonical = std::filesystem::canonical(candidate, error);
      // A path that cannot be resolved is its own key. Otherwise a link and its target share one,
      // and the file is probed once, under the path met first.
      const std::string key = error ? candidate : canonical.string();
      if (!seen.insert(key).second) continue;
      auto probed = probe_ffmpeg(candidate);
      // The strict comparison keeps the earlier candidate when scores are equal.
      if (probed && (!best || probed->score > best->score)) best = std::move(probed);
    }
    if (best) found = std::move(best->info);
  }
  if (!found) return std::nullopt;
  // A hardware encoder is offered only when it can encode here: compiled in is not enough.
  std::vector<std::future<bool>> trials;
  for (const std::string& encoder : found->encoders) {
    // The trials run side by side. They refer to found->path, so `found` must stay unchanged until
    // each has been collected; the encoder name is copied.
    trials.push_back(std::async(std::launch::async, [&path = found->path, encoder] {
      return encoder == "libx264" || trial_encode(path, encoder);
    }));
  }
  std::vector<std::string> usable;
  // trials[i] belongs to encoders[i], which is why the list is replaced only after this loop. It
  // may end up empty, and the FFmpeg is still returned.
  for (size_t i = 0; i < trials.size(); ++i) {
    if (trials[i].get()) usable.push_back(found->encoders[i]);
  }
  found->encoders = std::move(usable);
  return found;
}

}  // namespace vesperine
