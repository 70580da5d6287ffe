// The long-lived threads of the program in one table. Every thread's entry function is named
// <what>_thread and names itself (at most 15 characters) as its first statement. The header
// comment of each file listed says which locks the thread takes and which queues it uses.
//
// | name                   | file                       | started / stopped by                                |
// |------------------------|----------------------------|-----------------------------------------------------|
// | compositor             | engine/compositor.cpp      | Compositor::spawn at start / Compositor::stop (or   |
// |                        |                            | its destructor) before the window system goes away  |
// | render-prep            | engine/render_prep.cpp     | with the compositor's canvas / when the canvas goes |
// | band-1 .. band-3       | canvas/band_pool.cpp       | the compositor's canvas, at its first frame of 720  |
// |                        |                            | rows or more / when the canvas goes                 |
// | mixer                  | audio/mixer.cpp            | Audio::start                                        |
// | audio-devices          | audio/sound_devices.cpp    | Audio::start                                        |
// | sound-read             | audio/sound_file.cpp       | Audio::play_file, one per playing sound file        |
// | media-read             | media/capture_reader.cpp   | Media::sync_sources, one per running source         |
// | media-errors           | media/capture_messages.cpp | one per capture process                             |
// | media-reaper           | media/process_reaper.cpp   | the media source manager                            |
// | picture-load           | media/picture_cache.cpp    | the picture cache                                   |
// | enc-sound, enc-frames, | stream/encoder_workers.cpp | start_encoder, one set per encoder                  |
// | enc-progress, enc-log, |                            |                                                     |
// | enc-watchdog           |                            | Encoder::stop                                       |
// | camera-scan            | capture/device_cache.cpp   | the camera and screen discovery                     |
// | camera-fix             | capture/camera_fix.cpp     | the camera fix job                                  |
// | reap-detached          | platform/own_process_linux.cpp |                                                 |
//
// The compositor takes only the engine's locks, one at a time (stats then repaint is the one
// nesting), plus the locks the media manager, picture cache and encoders take inside their own
// calls. It offers frames to the encoders' bounded channels (45 frames; a full channel drops the
// offer, the compositor never waits).
#pragma once
