/*
 * Runs the FFmpeg probe and search against small shell scripts that answer like FFmpeg, each with
 * its own version, encoders and devices. probe_ffmpeg questions one executable and scores it;
 * find_ffmpeg takes a working configured path at once, or else the best score among the
 * candidates, and then drops hardware encoders that fail a trial encode. The scripts log their
 * arguments, which lets a test count how often one was started. The last test asks the same of the
 * FFmpeg installed on the machine and is skipped where there is none.
 */
#include "media/ffmpeg_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace vesperine {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Describes one script's answers. The defaults make a working FFmpeg with -stats_period but no
// encoders or capture devices. The texts land inside single quotes in the script, so they must not
// contain a single quote.
struct Fake {
  std::string version = "ffmpeg version fake";
  int version_exit = 0;
  std::string encoders;  // the "-encoders" listing
  bool stats_period = true;
  std::string devices;                // the "-devices" listing
  std::vector<std::string> trial_ok;  // encoders whose trial encode succeeds
};

// Both inputs have to be listed for the capture part of the score. v4l2 stands here as the second
// of two names joined by a comma.
constexpr const char* kCaptureDevices =
    " D. = Demuxing supported\n DE video4linux2,v4l2 V4L2\n D  x11grab X11\n";
constexpr const char* kX264 = " V....D libx264              libx264 H.264 / AVC\n";

// A shell script standing in for FFmpeg; each run appends its arguments to `log`.
std::string write_fake(const fs::path& path, const Fake& f, const fs::path& log) {
  fs::create_directories(path.parent_path());
  // The log line is written before the case, so runs that end in failure are counted too. "$*"
  // joins the arguments with spaces, and the patterns below must match that whole text.
  std::string s = "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\ncase \"$*\" in\n";
  s += "  '-hide_banner -version') printf '%s' '" + f.version + "'; exit " +
       std::to_string(f.version_exit) + ";;\n";
  s += "  '-hide_banner -encoders') printf '%s' '" + f.encoders + "'; exit 0;;\n";
  s += "  '-hide_banner -stats_period 1 -version') exit " +
       std::string(f.stats_period ? "0" : "1") + ";;\n";
  s += "  '-hide_banner -devices') printf '%s' '" + f.devices + "'; exit 0;;\n";
  // The space after the name keeps a longer encoder name from matching, and also means the trial
  // command must have more arguments after the encoder.
  for (const std::string& e : f.trial_ok) s += "  *'-c:v " + e + " '*) exit 0;;\n";
  // Whatever no pattern matched fails, including the trial encode of an encoder missing from
  // trial_ok.
  s += "esac\nexit 1\n";
  test::write_file(path, s);
  ::chmod(path.c_str(), 0755);
  return path.string();
}

// Counts whole log lines only: a hit needs a line feed after it and a line start before it.
// Looking for "-version" finds nothing in "-hide_banner -version", since a space comes before it.
// A log not yet written means no runs.
int runs_of(const fs::path& log, const std::string& args) {
  if (!fs::exists(log)) return 0;
  const std::string text = test::read_file(log);
  int count = 0;
  for (size_t pos = 0; (pos = text.find(args + "\n", pos)) != std::string::npos; ++pos) {
    if (pos == 0 || text[pos - 1] == '\n') ++count;
  }
  return count;
}

TEST(FfmpegProbe, ReadsVersionEncodersStatsAndScore) {
  TempDir dir;
  Fake f;
  // Only the first line is kept, without its carriage return.
  f.version = "ffmpeg version 9.9 Copyright\r\nbuilt with gcc\n";
  // h264_vaapi is listed before h264_nvenc but expected after it: the result follows the probe's
  // own order. Names in the mpeg4 description must not count, only those in the name column.
  f.encoders = std::string(" V..... = Video\n ------\n") + kX264 +
               " V....D h264_vaapi  H.264 (VAAPI)\n V....D h264_nvenc  NVIDIA\n"
               " V....D mpeg4  mentions libx264 and h264_qsv in its text\n";
  f.devices = kCaptureDevices;
  const auto probed = probe_ffmpeg(write_fake(dir / "ffmpeg", f, dir / "log"));
  ASSERT_TRUE(probed);
  EXPECT_EQ(probed->info.version, "ffmpeg version 9.9 Copyright");
  EXPECT_EQ(probed->info.encoders,
            (std::vector<std::string>{"libx264", "h264_nvenc", "h264_vaapi"}));
  EXPECT_TRUE(probed->info.stats_period);
  // libx264 and -stats_period give 3 together and the two capture inputs 4; the hardware encoders
  // add nothing.
  EXPECT_EQ(probed->score, 7u);

  // An empty version text with exit code 0 still counts as a working FFmpeg. Score 0 is a low
  // rank, not a refusal.
  Fake plain;
  plain.version = "";
  plain.stats_period = false;
  plain.encoders = " V....D mpeg4  also libx264 inside a description\n";
  const auto bare = probe_ffmpeg(write_fake(dir / "bare", plain, dir / "log"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->info.version, "");
  EXPECT_TRUE(bare->info.encoders.empty());
  EXPECT_FALSE(bare->info.stats_period);
  EXPECT_EQ(bare->score, 0u);
}

TEST(FfmpegProbe, RefusesWhatIsNoWorkingExecutable) {
  TempDir dir;
  Fake failing;
  failing.version_exit = 1;
  EXPECT_FALSE(probe_ffmpeg(write_fake(dir / "failing", failing, dir / "log")));
  EXPECT_FALSE(probe_ffmpeg(dir.path().string()));
  EXPECT_FALSE(probe_ffmpeg((dir / "missing").string()));
  // write_fake sets the executable bits itself; this file goes without them, so its "exit 0" is
  // never reached.
  test::write_file(dir / "not-executable", "#!/bin/sh\nexit 0\n");
  EXPECT_FALSE(probe_ffmpeg((dir / "not-executable").string()));
}

TEST(FfmpegProbe, ConfiguredPathWinsOverBetterCandidates) {
  TempDir dir;
  Fake weak;
  weak.version = "weak";
  weak.stats_period = false;
  Fake strong;
  strong.version = "strong";
  strong.encoders = kX264;
  strong.devices = kCaptureDevices;
  const std::string weak_path = write_fake(dir / "a" / "ffmpeg", weak, dir / "log");
  const std::string strong_path = write_fake(dir / "b" / "ffmpeg", strong, dir / "log");

  // Blanks and tabs around the configured path are trimmed. The weak script scores 0 against 7,
  // yet wins because a working configured path is not compared with the candidates.
  const auto found = find_ffmpeg("  " + weak_path + "\t", {strong_path});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, weak_path);
  EXPECT_EQ(found->version, "weak");

  // A folder, or an executable whose -version fails, is passed over.
  Fake failing;
  failing.version_exit = 3;
  const std::string failing_path = write_fake(dir / "c" / "ffmpeg", failing, dir / "log");
  // With the configured path ruled out the score decides, so the strong script wins although the
  // weak one is listed first.
  for (const std::string& configured : {(dir / "a").string(), failing_path}) {
    const auto searched = find_ffmpeg(configured, {weak_path, strong_path});
    ASSERT_TRUE(searched);
    EXPECT_EQ(searched->version, "strong");
  }
  EXPECT_FALSE(find_ffmpeg("", {failing_path, (dir / "none").string()}));
}

TEST(FfmpegProbe, BestScoreWinsAndTiesKeepTheEarlier) {
  TempDir dir;
  Fake encoder_only;  // libx264 and -stats_period: 3
  encoder_only.version = "three";
  encoder_only.encoders = kX264;
  Fake capture_only;  // v4l2 and x11grab: 4
  capture_only.version = "four";
  capture_only.stats_period = false;
  capture_only.devices = kCaptureDevices;
  // Same score, different version text, which is how the checks below tell the two apart.
  Fake capture_twin = capture_only;
  capture_twin.version = "four again";
  const std::string three = write_fake(dir / "1" / "ffmpeg", encoder_only, dir / "log");
  const std::string four = write_fake(dir / "2" / "ffmpeg", capture_only, dir / "log");
  const std::string twin = write_fake(dir / "3" / "ffmpeg", capture_twin, dir / "log");
  // A candidate must score higher to displace an earlier one: 4 beats 3, but the second 4 does not
  // beat the first. Swapping the twins swaps the winner.
  EXPECT_EQ(find_ffmpeg("", {three, four, twin})->version, "four");
  EXPECT_EQ(find_ffmpeg("", {twin, three, four})->version, "four again");

  // Only one of the two capture inputs does not count as capture.
  Fake half = capture_only;
  half.version = "half";
  half.devices = " D  x11grab X11\n";
  const std::string half_path = write_fake(dir / "4" / "ffmpeg", half, dir / "log");
  // x11grab alone earns nothing and -stats_period is off, so this script scores 0 and loses to 3
  // despite coming first.
  EXPECT_EQ(find_ffmpeg("", {half_path, three})->version, "three");
}

TEST(FfmpegProbe, OneProbePerFileThroughLinks) {
  TempDir dir;
  Fake f;
  const fs::path log = dir / "log";
  const std::string real = write_fake(dir / "real" / "ffmpeg", f, log);
  fs::create_directories(dir / "linked");
  fs::create_symlink(real, dir / "linked" / "ffmpeg");
  const std::string link = (dir / "linked" / "ffmpeg").string();
  // The three entries lead to one file, and starting it through the link writes to the same log,
  // so the count below covers every form of the path.
  const auto found = find_ffmpeg("", {link, real, link});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, link);  // the form met first
  EXPECT_EQ(runs_of(log, "-hide_banner -version"), 1);
}

TEST(FfmpegProbe, HardwareEncodersOnlyWhenATrialEncodeWorks) {
  TempDir dir;
  Fake f;
  f.encoders = std::string(kX264) + " V....D h264_nvenc  NVIDIA\n V....D h264_qsv  Intel\n";
  f.trial_ok = {"h264_qsv"};
  const std::string path = write_fake(dir / "ffmpeg", f, dir / "log");
  const auto found = find_ffmpeg(path, {});
  ASSERT_TRUE(found);
  // h264_nvenc is listed but its trial fails, so it goes. libx264 stays although trial_ok lacks
  // it: software encoding needs no trial.
  EXPECT_EQ(found->encoders, (std::vector<std::string>{"libx264", "h264_qsv"}));
  // The plain probe reports what is compiled in.
  EXPECT_EQ(probe_ffmpeg(path)->info.encoders.size(), 3u);
}

TEST(FfmpegProbe, SearchPlacesNeverIncludeTheCurrentFolder) {
  const char* old = std::getenv("PATH");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("PATH", ":relative/bin:/opt/x/bin::", 1);
  // The empty entries in this PATH mean the current folder to a shell, and "relative/bin" depends
  // on it, so neither may yield a place. PATH is put back before the checks, so a failing one
  // can't leave it changed.
  const std::vector<std::string> places = ffmpeg_candidate_paths();
  ::setenv("PATH", saved.c_str(), 1);
  for (const std::string& place : places) EXPECT_TRUE(place.starts_with('/')) << place;
  const auto at = [&](const std::string& p) { return std::find(places.begin(), places.end(), p); };
  // A missing place gives end(), so both are confirmed before their positions are compared.
  ASSERT_NE(at("/opt/x/bin/ffmpeg"), places.end());
  ASSERT_NE(at("/usr/bin/ffmpeg"), places.end());
  // Folders from PATH come before the built-in places.
  EXPECT_LT(at("/opt/x/bin/ffmpeg"), at("/opt/homebrew/bin/ffmpeg"));
  EXPECT_LT(at("/usr/local/bin/ffmpeg"), at("/usr/bin/ffmpeg"));
  EXPECT_LT(at("/usr/bin/ffmpeg"), at("/snap/bin/ffmpeg"));
}

// What the system relies on of the installed FFmpeg (Debian's 5.1).
TEST(FfmpegProbe, ContractWithTheInstalledFfmpeg) {
  if (!fs::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no /usr/bin/ffmpeg";
  const auto probed = probe_ffmpeg("/usr/bin/ffmpeg");
  ASSERT_TRUE(probed);
  EXPECT_TRUE(probed->info.version.starts_with("ffmpeg version ")) << probed->info.version;
  ASSERT_FALSE(probed->info.encoders.empty());
  EXPECT_EQ(probed->info.encoders.front(), "libx264");
  EXPECT_TRUE(probed->info.stats_period);
  EXPECT_EQ(probed->score, 7u);

  const auto found = find_ffmpeg("/usr/bin/ffmpeg");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, "/usr/bin/ffmpeg");
  // libx264 is still first after the trials, whichever hardware encoders this machine lacks.
  EXPECT_EQ(found->encoders.front(), "libx264");
  // An encoder FFmpeg doesn't know gives a plain false.
  EXPECT_FALSE(trial_encode(found->path, "no_such_encoder"));
}

}  // namespace
}  // namespace vesperine
