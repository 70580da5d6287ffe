// One 10 ms mixer block with the microphone, break music, one video's sound and two encoders
// subscribed: the work the "mixer" thread does 100 times a second.
#include <benchmark/benchmark.h>

#include "audio/mixer.h"

namespace vesperine {
namespace {

void BM_MixerBlock(benchmark::State& state) {
  auto audio = std::make_shared<Audio>(make_ffmpeg_path_handle());
  Mixer mixer(audio);
  std::vector<Receiver<AudioBlock>> encoders;
  // The atomic is set before the sink is moved into subscribe. The receivers are kept outside the
  // loop so that both queues can be emptied between blocks.
  for (uint64_t id = 1; id <= 2; ++id) {
    auto [tx, rx] = bounded_channel<AudioBlock>(kAudioSinkCapacity);
    AudioSink sink;
    sink.tx = std::move(tx);
    sink.id = id;
    sink.connected->store(true);
    audio->subscribe(std::move(sink));
    encoders.push_back(std::move(rx));
  }
  std::vector<Sender<DecodedBlock>> decoders;
  for (const char* key : {"music", "media:v"}) {
    auto [tx, rx] = bounded_channel<DecodedBlock>(kDecodedBlockCapacity);
    SoundSource source;
    source.rx = std::move(rx);
    source.gain = 1.0f;
    audio->insert_source(key, std::move(source));
    decoders.push_back(std::move(tx));
  }
  const std::vector<float> mic(kBlockSamples, 0.25f);
  // One refill must last ten blocks, which gives each source 9600 / 10 = 960 samples per block.
  const DecodedBlock decoded(9600, 0.5f);
  int block = 0;
  for (auto _ : state) {
    // Feeding and draining stay off the clock, so that only make_block is timed. Blocks 0, 10, 20
    // and so on get a refill. The encoder queues are bounded and nothing else here reads them, so
    // they are emptied each time.
    state.PauseTiming();
    audio->mic_ring()->push(mic);
    if (block % 10 == 0) {
      for (auto& tx : decoders) (void)tx.try_send(decoded);
    }
    for (auto& rx : encoders) {
      while (rx.try_recv()) {
      }
    }
    audio->room_ring()->clear();
    state.ResumeTiming();
    mixer.make_block();
    ++block;
  }
}
BENCHMARK(BM_MixerBlock);

}  // namespace
}  // namespace vesperine
