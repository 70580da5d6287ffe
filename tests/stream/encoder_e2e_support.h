// A fixture for the encoder's end-to-end tests: real FFmpeg, fed by a stand-in mixer and
// compositor, sending only to 127.0.0.1. After every test each encoder is stopped, its
// threads have ended and no FFmpeg child is left.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/settings.h"
#include "stream/destinations.h"
#include "stream/encoder.h"
#include "stream/stream_fixtures.h"
#include "util/text.h"

namespace vesperine::test {

inline constexpr uint32_t kTestWidth = 320;
inline constexpr uint32_t kTestHeight = 180;

inline Destination make_destination(std::string name, std::string server, std::string key) {
  Destination d;
  d.service = "custom";
  d.name = std::move(name);
  d.server = std::move(server);
  d.key = std::move(key);
  return d;
}

class EncoderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& pusher : pushers_) pusher->stop();
    for (auto& encoder : encoders_) {
      encoder->stop(bus_);
      EXPECT_TRUE(encoder->wait_finished(20.0)) << "an encoder thread did not end";
    }
    EXPECT_TRUE(wait_until([] { return ffmpeg_children().empty(); }, 15.0))
        << "an FFmpeg child was left";
  }

  EncoderJob base_job() const {
    EncoderJob job;
    job.ffmpeg_path = "ffmpeg";
    job.encoder = "libx264";
    job.canvas = {kTestWidth, kTestHeight};
    job.bitrate_kbps = 1200;
    job.hd1080 = false;
    job.stats_period = true;
    return job;
  }

  EncoderJob stream_job(const std::vector<Destination>& destinations,
                        const StreamOutputOptions& options) const {
    EncoderJob job = base_job();
    job.relay_outputs = stream_relay_outputs(destinations, options);
    job.label = "Live on ";
    for (size_t i = 0; i < destinations.size(); ++i) {
      job.label += (i ? ", " : "") + destinations[i].name;
      job.dest_names.push_back(destinations[i].name);
      job.secrets.emplace_back(trim(destinations[i].key));
    }
    return job;
  }

  // Starts the encoder and a compositor stand-in that offers it frames (`moving`: frames that
  // keep the stream at its bit rate).
  std::shared_ptr<Encoder> start(EncoderJob job, bool moving = false) {
    auto started = start_encoder(std::move(job), bus_);
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    if (!started.ok()) return nullptr;
    auto encoder = started.value();
    encoders_.push_back(encoder);
    pushers_.push_back(std::make_unique<FramePusher>(encoder, kTestWidth, kTestHeight, moving));
    return encoder;
  }

  static bool wait_status(const Encoder& encoder, EncoderStatus::Kind kind, double timeout_s) {
    return wait_until([&] { return encoder.state_copy().status.kind == kind; }, timeout_s);
  }

  // Every stored text of the encoder, for the check that no key is left in the clear.
  static std::vector<std::string> stored_texts(const Encoder& encoder) {
    const EncoderState state = encoder.state_copy();
    std::vector<std::string> texts(state.log.begin(), state.log.end());
    texts.push_back(state.status.text);
    texts.push_back(encoder.label);
    return texts;
  }

  static void expect_no_key(const Encoder& encoder, const std::vector<std::string>& keys) {
    for (const auto& text : stored_texts(encoder)) {
      for (const auto& key : keys) EXPECT_EQ(text.find(key), std::string::npos) << text;
    }
  }

  static std::string joined_log(const Encoder& encoder) {
    std::string all;
    for (const auto& line : encoder.state_copy().log) all += line + "\n";
    return all;
  }

  ToneBus bus_;
  std::vector<std::shared_ptr<Encoder>> encoders_;
  std::vector<std::unique_ptr<FramePusher>> pushers_;
};

}  // namespace vesperine::test
