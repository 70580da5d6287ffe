// The live stream end to end: real FFmpeg sending to RTMP receivers on 127.0.0.1.
#include <fmt/format.h>
#include <signal.h>

#include <thread>

#include "stream/encoder_e2e_support.h"
#include "stream/relays.h"

namespace vesperine::test {
namespace {

using namespace std::chrono_literals;
using Kind = EncoderStatus::Kind;

// The ASSERT lines return from this helper only, so a bad recording does not keep a test from
// going on to check the next one. Call it once the encoder has finished, as the tests here do, so
// that the probe does not read a file that is still growing.
void expect_stream_format(const std::filesystem::path& recording) {
  SCOPED_TRACE(recording.string());
  const Probe probe = probe_media(recording);
  ASSERT_TRUE(probe.ok) << probe.error;
  // Both streams are dereferenced below, so a recording without picture or sound has to end the
  // check here.
  ASSERT_TRUE(probe.video);
  ASSERT_TRUE(probe.audio);
  EXPECT_EQ(probe.video->get("codec_name"), "h264");
  EXPECT_EQ(probe.video->get("profile"), "High");
  EXPECT_EQ(probe.video->get("width"), "1280");
  EXPECT_EQ(probe.video->get("height"), "720");
  EXPECT_EQ(probe.video->get("r_frame_rate"), "30/1");
  // The probe gives its values as text. Text that is not a number becomes 0 and fails; at 30
  // frames a second the minimum is one second of picture.
  EXPECT_GE(std::atoi(probe.video->get("nb_read_frames").c_str()), 30);
  EXPECT_EQ(probe.audio->get("codec_name"), "aac");
  EXPECT_EQ(probe.audio->get("sample_rate"), "48000");
  EXPECT_EQ(probe.audio->get("channels"), "2");
}

// The destination that fails stands between two that work, so its index, 1, shows that failures
// are tied to the right entry of the list.
TEST_F(EncoderTest, TwoReceiversGoLiveAndAClosedPortIsListedAsFailed) {
  NginxRtmp nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.error();
  const uint16_t closed = free_port();
  // The spaces around the first key and the slash after the last address are deliberate. The
  // recordings are looked up at the end under the bare keys, so the test passes only if neither
  // reaches the receiver as part of the stream's name.
  const std::vector<Destination> destinations = {
      make_destination("Main", nginx.server_url(), " mainKEY-1111 "),
      make_destination("Gone", fmt::format("rtmp://127.0.0.1:{}/live", closed), "goneKEY-2222"),
      make_destination("Backup", nginx.server_url() + "/", "backupKEY-3333"),
  };
  auto encoder = start(stream_job(destinations, {}));
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
  // Its relay starts with the stream and ends at the refusal.
  ASSERT_TRUE(wait_until([&] { return !encoder->state_copy().failed.empty(); }, 20.0));
  // A few seconds of stream reach the receivers (slow machines take longer).
  EXPECT_TRUE(wait_until(
      [&] {
        // One copy serves both conditions, so they describe the same moment. More than 90 frames
        // is just over three seconds at 30 a second.
        const EncoderState s = encoder->state_copy();
        return s.frames > 90 && s.speed > 0.0f;
      },
      30.0));

  EncoderState live = encoder->state_copy();
  EXPECT_EQ(live.status.kind, Kind::Live);
  // The list holds positions in the job's destinations, counted from 0. Comparing the whole list
  // also shows that neither working receiver was given up.
  EXPECT_EQ(live.failed, std::vector<uint32_t>{1});
  EXPECT_EQ(encoder->dest_names[live.failed[0]], "Gone");
  const std::string log = joined_log(*encoder);
  EXPECT_NE(log.find("Gone: "), std::string::npos) << log;
  // U+2022 is the bullet character. A log that merely left the keys out would satisfy
  // expect_no_key below but not this line.
  EXPECT_NE(log.find("\u2022\u2022\u2022\u2022"), std::string::npos) << log;

  // The state is read straight after the call, so stop() has to set Stopping itself and return
  // without waiting for the encoder to end.
  encoder->stop(bus_);
  EXPECT_EQ(encoder->state_copy().status.kind, Kind::Stopping);
  EXPECT_TRUE(wait_status(*encoder, Kind::Stopped, 15.0)) << joined_log(*encoder);
  EXPECT_TRUE(encoder->wait_finished(15.0));
  // Read only after wait_finished, since the encoder may hold its subscription to the bus until it
  // has ended.
  EXPECT_EQ(bus_.subscribed(), 0u);

  expect_no_key(*encoder, {"mainKEY-1111", "goneKEY-2222", "backupKEY-3333"});
  expect_stream_format(nginx.recording("mainKEY-1111"));
  expect_stream_format(nginx.recording("backupKEY-3333"));
}

TEST_F(EncoderTest, AReceiverKilledMidStreamLeavesTheOthersLive) {
  NginxRtmp first, second;
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  auto encoder = start(stream_job({make_destination("First", first.server_url(), "firstKEY-1"),
                                   make_destination("Second", second.server_url(), "secondKEY-2")},
                                  {}));
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(wait_status(*encoder, Kind::Live, 30.0)) << joined_log(*encoder);
  // Without this wait the kill could come before the second connection carried any stream, and the
  // test would then cover a failed connection instead of a loss in mid-stream.
  ASSERT_TRUE(wait_until([&] { return second.bytes_received("secondKEY-2") > 0; }, 30.0));
  second.kill();
  ASSERT_TRUE(wait_until([&] { return !encoder->state_copy().failed.empty(); }, 15.0))
      << joined_log(*encoder);
  // Counted once the loss is already listed, so the 30 further frames, about a second's worth,
  // were made without the second receiver.
  const uint64_t frames_at_loss = encoder->state_copy().frames;
  // The stream goes on to the first receiver.
  EXPECT_TRUE(wait_until([&] { return encoder->state_copy().frames > frames_at_loss + 30; }, 15.0));
  const EncoderState state = encoder->state_copy();
  EXPECT_EQ(state.status.kind, Kind::Live);
  EXPECT_EQ(state.failed, std::vector<uint32_t>{1});
  encoder->stop(bus_);
  EXPECT_TRUE(wait_status(*encoder, Kind::Stopped, 15.0));
  EXPECT_TRUE(encoder->wait_finished(15.0));
  expect_no_key(*encoder, {"firstKEY-1", "secondKEY-2"});
  // Only the survivor is probed: the killed receiver's recording may have been cut off at any
  // point.
  expect_stream_format(first.recording("firstKEY-1"));
}

TEST_F(EncoderTest, AStreamThatNoServerTakesIsNeverShownLive) {
  SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  auto encoder = start(stream_job(
      {make_destination("Silent", fmt::format("rtmp://127.0.0.1:{}/live", silent.port()),
                        "silentKEY-1")},
      {}));
  ASSERT_TRUE(encoder);
  bool shown_live = false;
  const bool failed = wait_until(
      [&] {
        const EncoderState state = encoder->state_copy();
        // Once true it stays true, so a Live seen at one poll still counts after the state has
        // moved on to Failed.
        shown_live = shown_live || state.status.kind == Kind::Live;
        return state.status.kind == Kind::Failed;
      },
      60.0);
  // Checked before the ASSERT on failed, so that a wrongly shown Live is reported even if the
  // encoder never reached Failed.
  EXPECT_FALSE(shown_live) << joined_log(*encoder);
  ASSERT_TRUE(failed) << joined_log(*encoder);
  // The encoder itself had frames out: only no server took them.
  EXPECT_GT(encoder->state_copy().frames, 0u);
  EXPECT_EQ(encoder->state_copy().status.text,
            "could not connect to Silent. Check the internet connection and the server address "
            "and stream key in Stream setup, then go live again.");
  expect_no_key(*encoder, {"silentKEY-1"});
}

TEST_F(EncoderTest, EveryDestinationDeadFailsWithAPlainSentence) {
  struct Case {
    std::vector<std::string> names;
    std::string text;
  };
  // Destinations that fail for the same reason share one sentence, their names joined by "or".
  const Case cases[] = {
      {{"Only"},
       "could not connect to Only. Check the internet connection and the server address and "
       "stream key in Stream setup, then go live again."},
      {{"First", "Second"},
       "could not connect to First or Second. Check the internet connection and the server "
       "address and stream key in Stream setup, then go live again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.size());
    std::vector<Destination> destinations;
    std::vector<std::string> keys;
    for (const auto& name : c.names) {
      keys.push_back(name + "KEY-dead");
      destinations.push_back(make_destination(
          name, fmt::format("rtmp://127.0.0.1:{}/live", free_port()), keys.back()));
    }
    auto encoder = start(stream_job(destinations, {}));
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(wait_status(*encoder, Kind::Failed, 30.0)) << joined_log(*encoder);
    EXPECT_EQ(encoder->state_copy().status.text, c.text);
    EXPECT_FALSE(encoder->is_running());
    expect_no_key(*encoder, keys);
  }
}

TEST_F(EncoderTest, RtmpsRefusesASelfSignedCertificate) {
  const std::string openssl = find_program("openssl");
  if (openssl.empty()) GTEST_SKIP() << "openssl is not installed";
  TempDir dir;
  // The certificate names the address the client dials and is within its dates, which leaves its
  // being self-signed as the reason to refuse it. With -nodes the key is not encrypted, so
  // s_server can start without a passphrase.
  auto made = run_and_capture({openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                               (dir / "key.pem").string(), "-out", (dir / "cert.pem").string(),
                               "-subj", "/CN=127.0.0.1", "-days", "1"},
                              60.0);
  ASSERT_TRUE(made.ok() && made->status.success());
  const uint16_t port = free_port();
  SpawnOptions server;
  server.argv = {openssl, "s_server", "-quiet", "-accept", fmt::format("127.0.0.1:{}", port),
                 "-cert", (dir / "cert.pem").string(), "-key", (dir / "key.pem").string()};
  server.pipe_stdin = true;  // s_server reads commands from standard input; keep it open
  server.stdout_to_null = server.stderr_to_null = true;
  auto tls = Subprocess::spawn(server);
  ASSERT_TRUE(tls.ok()) << tls.error();
  // Spawning returns before the server listens. Connecting too early would be refused, and the
  // status would then give the could-not-connect sentence in place of the certificate one.
  ASSERT_TRUE(wait_listening(port, 10.0));

  const Destination secure =
      make_destination("Secure site", fmt::format("rtmps://127.0.0.1:{}/live", port), "tlsKEY-4444");
  // Beside it a plain destination whose server refuses: each sentence names only its own.
  const Destination refused = make_destination(
      "Church site", fmt::format("rtmp://127.0.0.1:{}/live", free_port()), "plainKEY-5555");
  auto encoder = start(stream_job({secure, refused}, {}));
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(wait_status(*encoder, Kind::Failed, 30.0)) << joined_log(*encoder);
  // Two different reasons give two sentences in one text: the first starts in lower case, the next
  // with a capital.
  EXPECT_EQ(encoder->state_copy().status.text,
            "the secure connection to Secure site could not be verified, so nothing was sent. "
            "Check the server address in Stream setup and that this computer's date and time are "
            "right, then go live again. Could not connect to Church site. Check the internet "
            "connection and the server address and stream key in Stream setup, then go live "
            "again.");
  expect_no_key(*encoder, {"tlsKEY-4444", "plainKEY-5555"});

  // The same endpoint without the check gets past TLS (and then finds no RTMP server): the
  // refusal above is the certificate's.
  EncoderJob unchecked = stream_job({secure}, {});
  // One argument list for the job's one destination. FFmpeg takes rw_timeout in microseconds, so
  // 2000000 ends a stalled read or write after two seconds, well inside the 30 allowed below.
  unchecked.relay_outputs = {{"-rw_timeout", "2000000", "-f", "flv", destination_url(secure)}};
  auto control = start(std::move(unchecked));
  ASSERT_TRUE(control);
  ASSERT_TRUE(wait_status(*control, Kind::Failed, 30.0)) << joined_log(*control);
  // This run fails as well, so the Failed state alone tells nothing; the log's silence about
  // certificates is what sets it apart from the first run.
  EXPECT_EQ(joined_log(*control).find("certificate"), std::string::npos) << joined_log(*control);
  (*tls)->kill_and_wait();
}

TEST_F(EncoderTest, StartErrorsLeaveNothingBehind) {
  EncoderJob job = base_job();
  job.ffmpeg_path = "/nonexistent/ffmpeg";
  job.output_args = recording_output_args("/nonexistent/x.mp4");
  // Called directly, not through the fixture's start, because the test needs the error text.
  // FFmpeg never runs, so the output path is never opened.
  auto started = start_encoder(std::move(job), bus_);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Could not start FFmpeg: No such file or directory");
  // A failed start must leave no subscription on the bus, since no encoder is returned that could
  // later be stopped to end it.
  EXPECT_EQ(bus_.subscribed(), 0u);
}

}  // namespace
}  // namespace vesperine::test
