// The real "compositor" thread: it renders a change within a few ticks, offers frames to an
// encoder added while it runs, and stops and joins cleanly. The stress test runs engine
// operations, snapshots and frame reads from this thread against it (run it under
// ThreadSanitizer: scripts/tsan-engine.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/compositor.h"
#include "engine/engine.h"
#include "fakes.h"

namespace vesperine {
namespace {

using namespace std::chrono_literals;

// Waits up to `limit` for `done`, polling.
template <class Pred>
bool wait_for(Pred done, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return done();
}

RendererFactory fake_renderer() {
  return [] { return std::make_unique<test::FakeRenderer>(); };
}

LiveState small_state() {
  LiveState live;
  live.canvas = {160, 90};
  return live;
}

TEST(CompositorThreadTest, RendersChangesAndStops) {
  auto engine = Engine::create(small_state());
  auto repaint = std::make_shared<test::CountingRepaint>();
  engine->set_repaint_handle(repaint);
  auto compositor = Compositor::spawn(engine, fake_renderer());

  ASSERT_TRUE(wait_for([&] { return engine->frames().serial >= 1; }));
  const uint64_t serial = engine->frames().serial;
  engine->live_on();
  EXPECT_TRUE(wait_for([&] { return engine->frames().serial > serial; }));

  auto sink = std::make_shared<test::FakeSink>();
  engine->add_frame_sink(sink);
  EXPECT_TRUE(wait_for([&] { return sink->pushes >= 3; }));

  compositor->stop();
  // Stopped means the thread is gone: it has let go of its engine, so nothing can render again.
  EXPECT_EQ(engine.use_count(), 1);
  compositor->stop();  // twice is harmless
  EXPECT_GE(repaint->requests, 2);
  EXPECT_GE(engine->stats().last_render_s, 0.0);
}

TEST(CompositorThreadTest, DestroyingTheHandleJoinsTheThread) {
  auto engine = Engine::create(small_state());
  { auto compositor = Compositor::spawn(engine, fake_renderer()); }
  // The thread has let go of its reference to the engine.
  EXPECT_EQ(engine.use_count(), 1);
}

// The real canvas draws while the operations land.
TEST(CompositorThreadTest, OperationsAgainstARunningCompositor) {
  auto engine = Engine::create(small_state());
  engine->set_repaint_handle(std::make_shared<test::CountingRepaint>());
  auto compositor = Compositor::spawn(engine);
  auto sink = std::make_shared<test::FakeSink>();
  engine->add_frame_sink(sink);

  Slide slide;
  slide.kind = SlideKind::Lyrics;
  // Operations land for a while and at least until the compositor has drawn and offered a few
  // frames meanwhile (a busy machine draws slowly), at most for a minute.
  const auto start = std::chrono::steady_clock::now();
  const auto drew_meanwhile = [&] { return engine->frames().serial > 3 && sink->pushes > 3; };
  for (int i = 0; std::chrono::steady_clock::now() < start + 400ms ||
                  (!drew_meanwhile() && std::chrono::steady_clock::now() < start + 60s);
       ++i) {
    slide.text = "Line " + std::to_string(i);
    engine->show_slide(slide, ClickTarget::Both, Transition::Fade);
    engine->toggle_black(OutputSel::NotGiven, ClickTarget::Both);
    engine->set_source_requests({{"c:" + std::to_string(i % 3), 0}});
    GraphicsEdit edit;
    edit.new_line = "caption";
    engine->apply_graphics_edit(edit);
    if (i % 50 == 0) engine->set_canvas_size(i % 100 == 0 ? 192 : 160, 90);
    if (i % 7 == 0)
      engine->set_background(Background::color({1, 2, 3}), ClickTarget::Both, Transition::Push);
    if (i % 7 == 3) engine->clear_output_background(0, Transition::Fade);
    if (i % 11 == 0) engine->mirror_off();
    if (i % 11 == 5) engine->mirror_on();
    const LiveState copy = engine->snapshot();
    const OutputFrames frames = engine->frames();
    ASSERT_EQ(frames.screen->size(), size_t{frames.width} * frames.height * 4);
    (void)copy;
    (void)engine->stats();
    std::this_thread::sleep_for(1ms);
  }
  compositor->stop();
  EXPECT_TRUE(drew_meanwhile());
}

}  // namespace
}  // namespace vesperine
