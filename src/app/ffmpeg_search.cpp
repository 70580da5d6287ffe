/*
 * Runs one FFmpeg search at a time on a detached worker and hands its answer to the UI thread
 * through a channel. The worker gets copies of what it needs and never touches App; the receiver
 * kept in app.ffmpeg_search doubles as the mark that a search is running. Polling once per frame
 * takes the answer, clears that mark and stores the result.
 */
#include "app/ffmpeg_search.h"

#include <string>
#include <system_error>
#include <thread>

#include "app/actions.h"
#include "app/app.h"
#include "app/start_gate.h"
#include "util/thread_name.h"

namespace vesperine {
namespace {

void ffmpeg_search_thread(std::string configured, std::shared_ptr<StartGate> gate,
                          Sender<std::optional<FfmpegInfo>> sender) {
  set_thread_name("ffmpeg-search");
  // At start its probes and trial encodes would take the processor from the first frame.
  if (gate) gate->wait();
  sender.send(find_ffmpeg(configured));
}

void store_answer(App& app, std::optional<FfmpegInfo> found, bool announce) {
  app.ffmpeg = std::move(found);
  // An empty path replaces the old one when nothing was found, so the engine and app.ffmpeg agree.
  app.engine->ffmpeg_path()->set(app.ffmpeg ? app.ffmpeg->path : std::string());
  if (!announce) return;
  if (app.ffmpeg) {
    push_toast(app, "FFmpeg found", false);
  } else {
    push_toast(app, "Still can't find FFmpeg", true);
  }
}

}  // namespace

void start_ffmpeg_search(App& app, bool announce) {
  if (app.ffmpeg_search) return;
  auto [sender, receiver] = unbounded_channel<std::optional<FfmpegInfo>>();
  try {
    std::thread(ffmpeg_search_thread, app.settings.ffmpeg_path, app.background_gate, std::move(sender)).detach();
  } catch (const std::system_error&) {
    locate_ffmpeg(app);  // no thread to spare: search here, once
    store_answer(app, app.ffmpeg, announce);
    return;
  }
  app.ffmpeg_search = FfmpegSearch{std::move(receiver), announce};
}

bool ffmpeg_search_running(const App& app) { return app.ffmpeg_search.has_value(); }

bool tell_ffmpeg_still_looked_for(App& app) {
  if (app.ffmpeg || !ffmpeg_search_running(app)) return false;
  push_toast(app, "Still looking for FFmpeg. Try again in a moment.", false);
  return true;
}

void finish_ffmpeg_search(App& app) {
  if (!app.ffmpeg_search) return;
  RecvStatus status = RecvStatus::Empty;
  auto answer = app.ffmpeg_search->result.try_recv(&status);
  // A closed channel without an answer counts as nothing found; otherwise the search would stay
  // marked as running and block later ones.
  if (!answer && status != RecvStatus::Closed) return;
  const bool announce = app.ffmpeg_search->announce;
  app.ffmpeg_search.reset();
  // The outer optional says an answer arrived, the inner one whether it holds an FFmpeg.
  store_answer(app, answer ? std::move(*answer) : std::nullopt, announce);
}

}  // namespace vesperine
