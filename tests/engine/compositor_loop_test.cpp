// The compositor loop stepped tick by tick with a fake clock: when it renders, what it tells
// the media source manager, what it publishes, what the encoders are offered, and its pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/compositor.h"
#include "engine/engine.h"
#include "fakes.h"

namespace vesperine {
namespace {

using test::FakeClock;
using test::FakeRenderer;
using test::FakeRenderSources;
using test::FakeSink;
using test::FakeSourceSync;

struct LoopFixture : testing::Test {
  LoopFixture() {
    LiveState live;
    live.canvas = {64, 36};
    engine = Engine::create(live, {}, [this] { return clock.seconds(); });
    loop = std::make_unique<CompositorLoop>(
        engine, CompositorPorts{&clock, &renderer, &sync, &render_sources});
  }

  // Ticks n times; returns on which of them (1-based) the loop rendered.
  std::vector<int> run(int n) {
    std::vector<int> rendered;
    for (int i = 1; i <= n; ++i) {
      if (loop->tick()) rendered.push_back(i);
    }
    return rendered;
  }

  FakeClock clock;
  FakeRenderer renderer;
  FakeSourceSync sync;
  FakeRenderSources render_sources;
  std::shared_ptr<Engine> engine;
  std::unique_ptr<CompositorLoop> loop;
};

TEST_F(LoopFixture, FirstTickRendersThenAnIdlePictureEvery32Ticks) {
  EXPECT_EQ(run(65), (std::vector<int>{1, 33, 65}));
  EXPECT_EQ(engine->frames().serial, 3u);
  EXPECT_EQ(renderer.rendered.size(), 6u);  // both outputs each time, screen first
  EXPECT_EQ(renderer.rendered[0].index, 0);
  EXPECT_EQ(renderer.rendered[1].index, 1);
  EXPECT_EQ(renderer.rendered[0].t, renderer.rendered[1].t);
}

TEST_F(LoopFixture, AChangeRendersAtTheNextTickOnly) {
  run(3);
  engine->live_on();
  EXPECT_EQ(run(3), (std::vector<int>{1}));
  EXPECT_EQ(renderer.rendered.back().version, engine->version());
}

TEST_F(LoopFixture, AnimatingRendersEveryTickUntilSettled) {
  renderer.animate = true;
  EXPECT_EQ(run(4), (std::vector<int>{1, 2, 3, 4}));
  renderer.animate = false;
  EXPECT_EQ(run(4), (std::vector<int>{1}));  // the render that found it settled
}

TEST_F(LoopFixture, PreviewRequestsRenderEveryTickAndAreWantedButNotOnAir) {
  renderer.sources_to_use = {{"v:11:/a.mp4", 1}, {"c:0|Cam", 0}};
  run(1);
  engine->set_source_requests({{"c:1|Other", 0}, {"c:0|Cam", 2}});
  EXPECT_EQ(run(3), (std::vector<int>{1, 2, 3}));

  const FakeSourceSync::Call& call = sync.calls.back();
  EXPECT_EQ(call.wanted, (WantedSources{{"v:11:/a.mp4", 1}, {"c:0|Cam", 2}, {"c:1|Other", 0}}));
  EXPECT_EQ(call.on_air, (std::vector<std::string>{"c:0|Cam", "v:11:/a.mp4"}));
  EXPECT_EQ(call.width, 64u);
  EXPECT_EQ(call.height, 36u);

  engine->set_source_requests({});
  EXPECT_EQ(run(3), (std::vector<int>{}));
}

TEST_F(LoopFixture, PublishesBothOutputsWithASerial) {
  auto repaint = std::make_shared<test::CountingRepaint>();
  engine->set_repaint_handle(repaint);
  run(1);
  const OutputFrames frames = engine->frames();
  EXPECT_EQ(frames.serial, 1u);
  EXPECT_EQ(frames.width, 64u);
  EXPECT_EQ(frames.height, 36u);
  ASSERT_EQ(frames.screen->size(), 64u * 36 * 4);
  ASSERT_EQ(frames.stream->size(), 64u * 36 * 4);
  EXPECT_EQ((*frames.screen)[0], 0);
  EXPECT_EQ((*frames.stream)[0], 1);
  EXPECT_EQ(repaint->requests, 1);
}

TEST_F(LoopFixture, SizeChangeReachesTheNextPublish) {
  run(1);
  engine->set_canvas_size(128, 72);
  run(1);
  const OutputFrames frames = engine->frames();
  EXPECT_EQ(frames.width, 128u);
  EXPECT_EQ(frames.height, 72u);
  EXPECT_EQ(frames.screen->size(), 128u * 72 * 4);
  EXPECT_EQ(frames.stream->size(), 128u * 72 * 4);
  EXPECT_EQ(sync.calls.back().width, 128u);
}

// A new size waits for the renderer: the old size is drawn on every tick meanwhile (the
// renderer makes what the new size needs elsewhere), then the new size at once.
TEST_F(LoopFixture, SizeChangeWaitsUntilTheRendererIsReady) {
  run(1);
  EXPECT_TRUE(renderer.size_asks.empty());  // the first size is drawn as it comes
  renderer.ready = false;
  engine->set_canvas_size(128, 72);
  EXPECT_EQ(run(3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(engine->frames().width, 64u);
  EXPECT_EQ(renderer.rendered.back().width, 64u);
  EXPECT_EQ(renderer.size_asks.size(), 3u);
  EXPECT_EQ(renderer.size_asks.back(), std::make_pair(128u, 72u));

  renderer.ready = true;
  run(1);
  EXPECT_EQ(engine->frames().width, 128u);
  EXPECT_EQ(engine->frames().screen->size(), 128u * 72 * 4);
  EXPECT_EQ(renderer.rendered.back().height, 72u);
  // Settled at the new size: no more asking, and idle again.
  EXPECT_EQ(run(3), (std::vector<int>{}));
  EXPECT_EQ(renderer.size_asks.size(), 4u);
}

TEST_F(LoopFixture, EveryTickOffersTheStreamFrameToRunningEncoders) {
  auto first = std::make_shared<FakeSink>();
  auto second = std::make_shared<FakeSink>();
  engine->add_frame_sink(first);
  engine->add_frame_sink(second);
  run(5);  // one render, four idle ticks
  EXPECT_EQ(first->pushes, 5);
  EXPECT_EQ(second->pushes, 5);
  EXPECT_EQ(first->last, engine->frames().stream);

  second->running = false;
  run(2);
  EXPECT_EQ(engine->sink_count(), 1u);
  EXPECT_EQ(first->pushes, 7);
  EXPECT_EQ(second->pushes, 5);

  auto late = std::make_shared<FakeSink>();
  engine->add_frame_sink(late);
  run(1);
  EXPECT_EQ(late->pushes, 1);
}

TEST_F(LoopFixture, TicksAreThirtyASecondAndCountedAsFrameRate) {
  const int64_t start = clock.now;
  run(31);
  // The first tick starts at once; each later one sleeps until its deadline.
  EXPECT_EQ(clock.sleeps, 30);
  EXPECT_EQ(clock.now - start, 30 * kTickNs);
  run(10);  // a second full frame-rate window
  const EngineStats stats = engine->stats();
  EXPECT_NEAR(stats.fps, 30.0f, 0.01f);
  EXPECT_EQ(stats.renders, 2u);
  EXPECT_EQ(stats.last_tick_s, clock.seconds());
}

TEST_F(LoopFixture, ALateTickIsCaughtUpWithoutSleeping) {
  run(2);
  clock.now += 3 * kTickNs;  // a slow render: three ticks late, within the limit
  const int sleeps = clock.sleeps;
  run(3);
  EXPECT_EQ(clock.sleeps, sleeps);  // catching up, no sleep
  run(2);
  EXPECT_EQ(clock.sleeps, sleeps + 2);
  EXPECT_EQ(engine->stats().missed_ticks, 0u);
}

TEST_F(LoopFixture, AfterALongPauseTheScheduleRestartsWithoutABurst) {
  run(2);
  clock.now += 5'000'000'000;  // the computer slept for 5 s
  const int sleeps = clock.sleeps;
  run(1);
  EXPECT_EQ(clock.sleeps, sleeps);  // the late tick itself runs at once
  run(3);
  EXPECT_EQ(clock.sleeps, sleeps + 3);  // then every tick waits again
  EXPECT_GT(engine->stats().missed_ticks, 140u);
}

TEST_F(LoopFixture, StatisticsCarryTheTimeOfTheLastRender) {
  run(1);
  const double rendered_at = clock.seconds();
  EngineStats stats = engine->stats();
  EXPECT_EQ(stats.last_render_s, rendered_at);
  EXPECT_GE(stats.draw_ms, 0.0f);
  EXPECT_FALSE(compositor_stalled(stats, rendered_at + 1.0));
  // A compositor that stopped ticking shows as stalled, whatever its last frame rate.
  EXPECT_TRUE(compositor_stalled(stats, rendered_at + 10.0));
  EXPECT_TRUE(compositor_stalled(EngineStats{}, 0.0));
}

// With the real renderer: a slide so long that the full-width lower third finds no room on the
// stream is reported in the statistics the graphics cards read, for that output only.
TEST(CompositorStatisticsTest, WhatAnOutputLeftOutReachesTheStatistics) {
  LiveState live;
  live.canvas = {1280, 720};
  Slide slide;
  slide.kind = SlideKind::Lyrics;
  for (int i = 1; i <= 20; ++i) slide.text += "Line " + std::to_string(i) + " of a long song\n";
  for (OutputLive& out : live.outputs) {
    out.slide = slide;
    out.look.layout = SlideLayout::Full;
  }
  live.lower_third.style = LowerThirdStyle::Banner;
  live.lower_third.place = Where::stream_only();
  live.lower_third.show = Showable{true, -100.0};
  live.ticker.show = Showable{true, -100.0};
  live.ticker.place = Where::both();
  live.caption.show = Showable{true, -100.0};
  live.caption.auto_clear = 0.0f;
  live.caption.large = true;
  live.caption.lines = {"Welcome to everyone joining us this morning, here in the church and at "
                        "home, as we pray together for all who are in need this week."};
  FakeClock clock;
  FakeSourceSync sync;
  FakeRenderSources render_sources;
  std::shared_ptr<Engine> engine = Engine::create(live, {}, [&] { return clock.seconds(); });
  std::unique_ptr<OutputRenderer> renderer = make_canvas_renderer();
  CompositorLoop loop(engine, CompositorPorts{&clock, renderer.get(), &sync, &render_sources});
  ASSERT_TRUE(loop.tick());
  const OutputsWaiting waiting = engine->stats().waiting;
  EXPECT_FALSE(waiting[0].lower_third);
  EXPECT_TRUE(waiting[1].lower_third);
  EXPECT_FALSE(waiting[1].captions);
  EXPECT_FALSE(waiting[1].captions_cut);
}

TEST_F(LoopFixture, FrameBuffersComeFromThePool) {
  auto sink = std::make_shared<FakeSink>();
  engine->add_frame_sink(sink);
  renderer.animate = true;
  run(200);
  EXPECT_EQ(engine->frames().serial, 200u);
  // The engine holds two published frames and the encoder one; the rest are reused.
  EXPECT_LE(loop->pool().allocations(), 6u);
}

TEST(FramePoolTest, ReturnsBuffersWhenTheLastHolderLetsGo) {
  FramePool pool(2);
  PooledBytes taken = pool.take(16);
  EXPECT_EQ(taken.bytes.size(), 16u);
  const uint8_t* storage = taken.bytes.data();
  const uint64_t id = taken.id;
  SharedFrame frame = pool.publish(std::move(taken));
  SharedFrame reader = frame;
  frame.reset();
  EXPECT_EQ(pool.free_count(), 0u);
  reader.reset();
  EXPECT_EQ(pool.free_count(), 1u);
  // The same buffer comes back under its number.
  PooledBytes again = pool.take(16);
  EXPECT_EQ(again.bytes.data(), storage);
  EXPECT_EQ(again.id, id);
  EXPECT_EQ(pool.allocations(), 1u);
  // A buffer dropped and another allocated (maybe at the same address) gets a new number.
  pool.give_back(std::move(again));
  PooledBytes other = pool.take(8);
  EXPECT_EQ(other.bytes.size(), 8u);
  EXPECT_EQ(pool.free_count(), 0u);
  EXPECT_NE(other.id, id);
  other = PooledBytes{};
  EXPECT_NE(pool.take(16).id, id);
  // A frame that outlives its pool is simply freed.
  SharedFrame orphan;
  {
    FramePool gone;
    orphan = gone.publish(gone.take(4));
  }
  orphan.reset();
}

TEST(EngineFramesTest, NewEngineHoldsBlankFramesOfItsSize) {
  LiveState live;
  live.canvas = {32, 18};
  auto engine = Engine::create(live);
  OutputFrames frames = engine->frames();
  EXPECT_EQ(frames.serial, 0u);
  EXPECT_EQ(frames.width, 32u);
  ASSERT_EQ(frames.screen->size(), 32u * 18 * 4);
  EXPECT_TRUE(
      std::all_of(frames.screen->begin(), frames.screen->end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(*frames.stream, *frames.screen);

  live.canvas = {0, 0};
  frames = Engine::create(live)->frames();
  EXPECT_TRUE(frames.screen->empty());
  EXPECT_TRUE(frames.stream->empty());
}

}  // namespace
}  // namespace vesperine
