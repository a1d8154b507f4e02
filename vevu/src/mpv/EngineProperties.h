/*
 * Names the engine's properties, commands and reply fields as compile-time Latin-1 strings.
 * MpvSession takes them either as QString, for its asynchronous requests, or through data() as
 * plain C strings for direct libmpv calls. The second use relies on each name pointing at a whole
 * literal with its closing zero. A misspelt name still compiles and shows up only as an engine
 * error at run time.
 */
#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <cstddef>

// The engine's vocabulary: every property, option, command and reply field name the framework
// uses, written once. Options are set as properties, so both share one namespace. Each name is
// libmpv's own (client API 2.0); a renamed one is changed here alone.

namespace VeVU {

// A name with its length taken from the literal: QLatin1String's pointer-only constructor counts
// with strlen, which is not a constant expression.
template <std::size_t N>
constexpr QLatin1String engineName(const char (&name)[N])
{
    // N counts the closing zero of the literal, which is not part of the name: "pause" has N = 6
    // and length 5. The result points into the literal and copies nothing, so it must be given a
    // literal and not a local buffer.
    return QLatin1String(name, int(N - 1));
}

namespace EngineProperty {
// The engine itself
inline constexpr QLatin1String audioDisplay = engineName("audio-display");
// MpvSession::optionChoices() turns this off, along with scripts, on-screen overlays and terminal
// use, for its short-lived probe engine.
inline constexpr QLatin1String config = engineName("config");
// Decides whether the engine stays alive with nothing to play instead of quitting.
inline constexpr QLatin1String idle = engineName("idle");
inline constexpr QLatin1String inputDefaultBindings = engineName("input-default-bindings");
inline constexpr QLatin1String inputIpcServer = engineName("input-ipc-server");
inline constexpr QLatin1String inputVoKeyboard = engineName("input-vo-keyboard");
// Holds the last frame at the end of a file instead of unloading it, which is what makes
// "eof-reached" worth watching.
inline constexpr QLatin1String keepOpen = engineName("keep-open");
inline constexpr QLatin1String keepOpenPause = engineName("keep-open-pause");
inline constexpr QLatin1String loadAutoProfiles = engineName("load-auto-profiles");
inline constexpr QLatin1String loadOsdConsole = engineName("load-osd-console");
inline constexpr QLatin1String loadScripts = engineName("load-scripts");
inline constexpr QLatin1String loadStatsOverlay = engineName("load-stats-overlay");
// Takes a list of module=level pairs, not a single level.
inline constexpr QLatin1String msgLevel = engineName("msg-level");
inline constexpr QLatin1String osc = engineName("osc");
inline constexpr QLatin1String stopScreensaver = engineName("stop-screensaver");
inline constexpr QLatin1String terminal = engineName("terminal");
inline constexpr QLatin1String ytdl = engineName("ytdl");

// Loading, position and playback
inline constexpr QLatin1String audioFiles = engineName("audio-files");
// When off, frames are timed by a fixed rate instead of the timestamps of the file.
inline constexpr QLatin1String correctPts = engineName("correct-pts");
// In seconds, as a double, like "time-pos": 1500 ms is 1.5.
inline constexpr QLatin1String duration = engineName("duration");
inline constexpr QLatin1String eofReached = engineName("eof-reached");
inline constexpr QLatin1String fileFormat = engineName("file-format");
inline constexpr QLatin1String fps = engineName("fps");
inline constexpr QLatin1String metadata = engineName("metadata");
inline constexpr QLatin1String networkTimeout = engineName("network-timeout");
// The user's pause only. A stall for lack of data is reported by "paused-for-cache", so a player
// that shows its state has to look at both.
inline constexpr QLatin1String pause = engineName("pause");
inline constexpr QLatin1String seekable = engineName("seekable");
inline constexpr QLatin1String speed = engineName("speed");
// Read when a file is loaded; a change during playback does not move the position.
inline constexpr QLatin1String start = engineName("start");
inline constexpr QLatin1String timePos = engineName("time-pos");
inline constexpr QLatin1String trackList = engineName("track-list");
inline constexpr QLatin1String videoSync = engineName("video-sync");

// Demuxer and cache
inline constexpr QLatin1String cacheBufferingState = engineName("cache-buffering-state");
// Bytes per second, not bits.
inline constexpr QLatin1String cacheSpeed = engineName("cache-speed");
inline constexpr QLatin1String demuxer = engineName("demuxer");
// A list of key=value pairs handed on to libavformat.
inline constexpr QLatin1String demuxerLavfOptions = engineName("demuxer-lavf-o");
// Limits the data kept behind the playback position, which serves backward seeks;
// "demuxer-max-bytes" limits the data read ahead.
inline constexpr QLatin1String demuxerMaxBackBytes = engineName("demuxer-max-back-bytes");
inline constexpr QLatin1String demuxerMaxBytes = engineName("demuxer-max-bytes");
// The raw video names describe what a headerless stream cannot tell about itself: rate, pixel
// format and picture dimensions. They have to be set before such a stream is loaded.
inline constexpr QLatin1String demuxerRawVideoFps = engineName("demuxer-rawvideo-fps");
inline constexpr QLatin1String demuxerRawVideoFormat = engineName("demuxer-rawvideo-mp-format");
inline constexpr QLatin1String demuxerRawVideoHeight = engineName("demuxer-rawvideo-h");
// Bytes per picture. For a stream from KyrStreamSource it has to equal the index's pictureSize(),
// since picture n starts at n * pictureSize there; another value would cut every later picture at
// the wrong place.
inline constexpr QLatin1String demuxerRawVideoSize = engineName("demuxer-rawvideo-size");
inline constexpr QLatin1String demuxerRawVideoWidth = engineName("demuxer-rawvideo-w");
inline constexpr QLatin1String demuxerReadAheadSecs = engineName("demuxer-readahead-secs");
inline constexpr QLatin1String pausedForCache = engineName("paused-for-cache");

// Decoding
inline constexpr QLatin1String audioDecoderOptions = engineName("ad-lavc-o");
inline constexpr QLatin1String gpuHwdecInterop = engineName("gpu-hwdec-interop");
// The hardware decoding asked for; "hwdec-current" tells what is really in use, which can be
// software after a fallback.
inline constexpr QLatin1String hwdec = engineName("hwdec");
inline constexpr QLatin1String hwdecCurrent = engineName("hwdec-current");
inline constexpr QLatin1String hwdecExtraFrames = engineName("hwdec-extra-frames");
inline constexpr QLatin1String videoDecoderFast = engineName("vd-lavc-fast");
// Key=value pairs for libavcodec's video decoder, as "ad-lavc-o" is for audio.
inline constexpr QLatin1String videoDecoderOptions = engineName("vd-lavc-o");
inline constexpr QLatin1String videoDecoderShowAll = engineName("vd-lavc-show-all");
inline constexpr QLatin1String videoDecoderSkipFrame = engineName("vd-lavc-skipframe");
inline constexpr QLatin1String videoDecoderSkipLoopFilter = engineName("vd-lavc-skiploopfilter");
// Zero lets the engine pick the number of threads.
inline constexpr QLatin1String videoDecoderThreads = engineName("vd-lavc-threads");

// Tracks and filters
inline constexpr QLatin1String audioFilters = engineName("af");
// Track numbers start at 1 and count separately for audio, subtitles and video, so audio 1 and
// video 1 can exist together. The value false switches the kind off.
inline constexpr QLatin1String audioTrack = engineName("aid");
inline constexpr QLatin1String subtitleTrack = engineName("sid");
inline constexpr QLatin1String videoFilters = engineName("vf");
// Adds to the filter list, where setting "vf" replaces the whole of it.
inline constexpr QLatin1String videoFiltersAppend = engineName("vf-append");
// MpvSession observes this one itself and drops and reselects it to rebuild the video output.
inline constexpr QLatin1String videoTrack = engineName("vid");

// Audio output
inline constexpr QLatin1String audioOutput = engineName("ao");
inline constexpr QLatin1String mute = engineName("mute");
// In percent, with 100 as the unchanged level; "volume-max" sets how far above that it may go.
inline constexpr QLatin1String volume = engineName("volume");
inline constexpr QLatin1String volumeMax = engineName("volume-max");

// Video output and picture
inline constexpr QLatin1String brightness = engineName("brightness");
// Like brightness, hue and saturation this runs from -100 to 100, with 0 leaving the picture as it
// is.
inline constexpr QLatin1String contrast = engineName("contrast");
inline constexpr QLatin1String cursorAutohide = engineName("cursor-autohide");
inline constexpr QLatin1String estimatedVfFps = engineName("estimated-vf-fps");
inline constexpr QLatin1String glslShaders = engineName("glsl-shaders");
inline constexpr QLatin1String hue = engineName("hue");
inline constexpr QLatin1String inputCursor = engineName("input-cursor");
inline constexpr QLatin1String keepAspect = engineName("keepaspect");
inline constexpr QLatin1String saturation = engineName("saturation");
inline constexpr QLatin1String videoAspectOverride = engineName("video-aspect-override");
// MpvRenderContext needs the value "libmpv" here, which it sets through
// MpvSession::videoOutputGained() once its context exists.
inline constexpr QLatin1String videoOutput = engineName("vo");
// A fraction of the scaled picture's size, not pixels: 0.5 moves the picture by half its width.
inline constexpr QLatin1String videoPanX = engineName("video-pan-x");
inline constexpr QLatin1String videoPanY = engineName("video-pan-y");
inline constexpr QLatin1String videoParams = engineName("video-params");
// Degrees, clockwise.
inline constexpr QLatin1String videoRotate = engineName("video-rotate");
inline constexpr QLatin1String videoTimingOffset = engineName("video-timing-offset");
// A power of two, not a factor: 0 is unscaled, 1 doubles the size and -1 halves it.
inline constexpr QLatin1String videoZoom = engineName("video-zoom");
inline constexpr QLatin1String windowId = engineName("wid");

// Subtitles
inline constexpr QLatin1String subtitleAssOverride = engineName("sub-ass-override");
inline constexpr QLatin1String subtitleAutoLoad = engineName("sub-auto");
inline constexpr QLatin1String subtitleBold = engineName("sub-bold");
// Colours are written as "#RRGGBB" or "#AARRGGBB", alpha first: "#80FF0000" is a half transparent
// red.
inline constexpr QLatin1String subtitleBorderColor = engineName("sub-border-color");
inline constexpr QLatin1String subtitleBorderSize = engineName("sub-border-size");
inline constexpr QLatin1String subtitleCodepage = engineName("sub-codepage");
inline constexpr QLatin1String subtitleColor = engineName("sub-color");
// Seconds; a positive value shows the subtitles later.
inline constexpr QLatin1String subtitleDelay = engineName("sub-delay");
inline constexpr QLatin1String subtitleFont = engineName("sub-font");
// Measured against a window 720 units high, so the text grows with the window.
inline constexpr QLatin1String subtitleFontSize = engineName("sub-font-size");
inline constexpr QLatin1String subtitleFontsDir = engineName("sub-fonts-dir");
inline constexpr QLatin1String subtitleItalic = engineName("sub-italic");
inline constexpr QLatin1String subtitleMarginY = engineName("sub-margin-y");
inline constexpr QLatin1String subtitleText = engineName("sub-text");
// Hides the text while the track stays selected.
inline constexpr QLatin1String subtitleVisibility = engineName("sub-visibility");

// The choices an option takes ("ao": the audio back ends built in).
inline QByteArray choicesOf(const QString &option)
{
    // For "ao" this gives "option-info/ao/choices". Read as a string, the answer is a
    // comma-separated list, which MpvSession splits.
    return "option-info/" + option.toUtf8() + "/choices";
}
} // namespace EngineProperty

namespace EngineCommand {
inline constexpr QLatin1String audioAdd = engineName("audio-add");
// Takes a track number of the audio kind, as "aid" does.
inline constexpr QLatin1String audioRemove = engineName("audio-remove");
inline constexpr QLatin1String frameBackStep = engineName("frame-back-step");
inline constexpr QLatin1String frameStep = engineName("frame-step");
// Success means only that the entry was accepted. Whether it plays is told later by the
// file-loaded and end-of-file events.
inline constexpr QLatin1String loadFile = engineName("loadfile");
// Answers with a map that holds the size, the stride, the format and the pixels themselves.
inline constexpr QLatin1String screenshotRaw = engineName("screenshot-raw");
inline constexpr QLatin1String seek = engineName("seek");
inline constexpr QLatin1String stop = engineName("stop");
inline constexpr QLatin1String subAdd = engineName("sub-add");
} // namespace EngineCommand

// Field names of the maps the engine reports and takes.
namespace EngineField {
// An entry of "track-list"
inline constexpr QLatin1String albumArt = engineName("albumart");
inline constexpr QLatin1String codec = engineName("codec");
inline constexpr QLatin1String demuxChannelCount = engineName("demux-channel-count");
inline constexpr QLatin1String demuxFps = engineName("demux-fps");
inline constexpr QLatin1String demuxHeight = engineName("demux-h");
inline constexpr QLatin1String demuxSampleRate = engineName("demux-samplerate");
inline constexpr QLatin1String demuxWidth = engineName("demux-w");
inline constexpr QLatin1String external = engineName("external");
inline constexpr QLatin1String externalFilename = engineName("external-filename");
// Unique only among tracks of the same type, so a lookup has to compare "type" as well.
inline constexpr QLatin1String id = engineName("id");
inline constexpr QLatin1String selected = engineName("selected");
inline constexpr QLatin1String type = engineName("type");
// "video-params" and the image of "screenshot-raw"
inline constexpr QLatin1String aspect = engineName("aspect");
// Arrives from variantFromNode() as a QByteArray copy of the pixels.
inline constexpr QLatin1String data = engineName("data");
inline constexpr QLatin1String format = engineName("format");
inline constexpr QLatin1String height = engineName("h");
inline constexpr QLatin1String pixelFormat = engineName("pixelformat");
// Bytes from one row to the next, which can be more than the pixels take. Rows are found with it
// and not with the width.
inline constexpr QLatin1String stride = engineName("stride");
inline constexpr QLatin1String width = engineName("w");
// An entry of "vf" and "af"
inline constexpr QLatin1String filterLabel = engineName("label");
inline constexpr QLatin1String filterName = engineName("name");
inline constexpr QLatin1String filterParams = engineName("params");
// The filter name of a libavfilter graph, and its parameter
inline constexpr QLatin1String lavfiFilter = engineName("lavfi");
// Holds the graph description as text, inside the filter's "params" map.
inline constexpr QLatin1String lavfiGraph = engineName("graph");
// The answer to "loadfile"
inline constexpr QLatin1String playlistEntryId = engineName("playlist_entry_id");
} // namespace EngineField

} // namespace VeVU
