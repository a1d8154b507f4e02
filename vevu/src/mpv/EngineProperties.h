#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

// The engine's vocabulary: every property, option, command and reply field name the framework
// uses, written once. Options are set as properties, so both share one namespace. Each name is
// libmpv's own (client API 2.0); a renamed one is changed here alone.

namespace VeVU {

namespace EngineProperty {
// The engine itself
inline constexpr QLatin1String audioDisplay{"audio-display"};
inline constexpr QLatin1String config{"config"};
inline constexpr QLatin1String idle{"idle"};
inline constexpr QLatin1String inputDefaultBindings{"input-default-bindings"};
inline constexpr QLatin1String inputIpcServer{"input-ipc-server"};
inline constexpr QLatin1String inputVoKeyboard{"input-vo-keyboard"};
inline constexpr QLatin1String keepOpen{"keep-open"};
inline constexpr QLatin1String keepOpenPause{"keep-open-pause"};
inline constexpr QLatin1String loadAutoProfiles{"load-auto-profiles"};
inline constexpr QLatin1String loadOsdConsole{"load-osd-console"};
inline constexpr QLatin1String loadScripts{"load-scripts"};
inline constexpr QLatin1String loadStatsOverlay{"load-stats-overlay"};
inline constexpr QLatin1String msgLevel{"msg-level"};
inline constexpr QLatin1String osc{"osc"};
inline constexpr QLatin1String stopScreensaver{"stop-screensaver"};
inline constexpr QLatin1String terminal{"terminal"};
inline constexpr QLatin1String ytdl{"ytdl"};

// Loading, position and playback
inline constexpr QLatin1String audioFiles{"audio-files"};
inline constexpr QLatin1String correctPts{"correct-pts"};
inline constexpr QLatin1String duration{"duration"};
inline constexpr QLatin1String eofReached{"eof-reached"};
inline constexpr QLatin1String fileFormat{"file-format"};
inline constexpr QLatin1String fps{"fps"};
inline constexpr QLatin1String metadata{"metadata"};
inline constexpr QLatin1String networkTimeout{"network-timeout"};
inline constexpr QLatin1String pause{"pause"};
inline constexpr QLatin1String seekable{"seekable"};
inline constexpr QLatin1String speed{"speed"};
inline constexpr QLatin1String start{"start"};
inline constexpr QLatin1String timePos{"time-pos"};
inline constexpr QLatin1String trackList{"track-list"};
inline constexpr QLatin1String videoSync{"video-sync"};

// Demuxer and cache
inline constexpr QLatin1String cacheBufferingState{"cache-buffering-state"};
inline constexpr QLatin1String cacheSpeed{"cache-speed"};
inline constexpr QLatin1String demuxer{"demuxer"};
inline constexpr QLatin1String demuxerLavfOptions{"demuxer-lavf-o"};
inline constexpr QLatin1String demuxerMaxBackBytes{"demuxer-max-back-bytes"};
inline constexpr QLatin1String demuxerMaxBytes{"demuxer-max-bytes"};
inline constexpr QLatin1String demuxerRawVideoFps{"demuxer-rawvideo-fps"};
inline constexpr QLatin1String demuxerRawVideoFormat{"demuxer-rawvideo-mp-format"};
inline constexpr QLatin1String demuxerRawVideoHeight{"demuxer-rawvideo-h"};
inline constexpr QLatin1String demuxerRawVideoSize{"demuxer-rawvideo-size"};
inline constexpr QLatin1String demuxerRawVideoWidth{"demuxer-rawvideo-w"};
inline constexpr QLatin1String demuxerReadAheadSecs{"demuxer-readahead-secs"};
inline constexpr QLatin1String pausedForCache{"paused-for-cache"};

// Decoding
inline constexpr QLatin1String audioDecoderOptions{"ad-lavc-o"};
inline constexpr QLatin1String gpuHwdecInterop{"gpu-hwdec-interop"};
inline constexpr QLatin1String hwdec{"hwdec"};
inline constexpr QLatin1String hwdecCurrent{"hwdec-current"};
inline constexpr QLatin1String hwdecExtraFrames{"hwdec-extra-frames"};
inline constexpr QLatin1String videoDecoderFast{"vd-lavc-fast"};
inline constexpr QLatin1String videoDecoderOptions{"vd-lavc-o"};
inline constexpr QLatin1String videoDecoderShowAll{"vd-lavc-show-all"};
inline constexpr QLatin1String videoDecoderSkipFrame{"vd-lavc-skipframe"};
inline constexpr QLatin1String videoDecoderSkipLoopFilter{"vd-lavc-skiploopfilter"};
inline constexpr QLatin1String videoDecoderThreads{"vd-lavc-threads"};

// Tracks and filters
inline constexpr QLatin1String audioFilters{"af"};
inline constexpr QLatin1String audioTrack{"aid"};
inline constexpr QLatin1String subtitleTrack{"sid"};
inline constexpr QLatin1String videoFilters{"vf"};
inline constexpr QLatin1String videoFiltersAppend{"vf-append"};
inline constexpr QLatin1String videoTrack{"vid"};

// Audio output
inline constexpr QLatin1String audioOutput{"ao"};
inline constexpr QLatin1String mute{"mute"};
inline constexpr QLatin1String volume{"volume"};
inline constexpr QLatin1String volumeMax{"volume-max"};

// Video output and picture
inline constexpr QLatin1String brightness{"brightness"};
inline constexpr QLatin1String contrast{"contrast"};
inline constexpr QLatin1String cursorAutohide{"cursor-autohide"};
inline constexpr QLatin1String estimatedVfFps{"estimated-vf-fps"};
inline constexpr QLatin1String glslShaders{"glsl-shaders"};
inline constexpr QLatin1String hue{"hue"};
inline constexpr QLatin1String inputCursor{"input-cursor"};
inline constexpr QLatin1String keepAspect{"keepaspect"};
inline constexpr QLatin1String saturation{"saturation"};
inline constexpr QLatin1String videoAspectOverride{"video-aspect-override"};
inline constexpr QLatin1String videoOutput{"vo"};
inline constexpr QLatin1String videoPanX{"video-pan-x"};
inline constexpr QLatin1String videoPanY{"video-pan-y"};
inline constexpr QLatin1String videoParams{"video-params"};
inline constexpr QLatin1String videoRotate{"video-rotate"};
inline constexpr QLatin1String videoTimingOffset{"video-timing-offset"};
inline constexpr QLatin1String videoZoom{"video-zoom"};
inline constexpr QLatin1String windowId{"wid"};

// Subtitles
inline constexpr QLatin1String subtitleAssOverride{"sub-ass-override"};
inline constexpr QLatin1String subtitleAutoLoad{"sub-auto"};
inline constexpr QLatin1String subtitleBold{"sub-bold"};
inline constexpr QLatin1String subtitleBorderColor{"sub-border-color"};
inline constexpr QLatin1String subtitleBorderSize{"sub-border-size"};
inline constexpr QLatin1String subtitleCodepage{"sub-codepage"};
inline constexpr QLatin1String subtitleColor{"sub-color"};
inline constexpr QLatin1String subtitleDelay{"sub-delay"};
inline constexpr QLatin1String subtitleFont{"sub-font"};
inline constexpr QLatin1String subtitleFontSize{"sub-font-size"};
inline constexpr QLatin1String subtitleFontsDir{"sub-fonts-dir"};
inline constexpr QLatin1String subtitleItalic{"sub-italic"};
inline constexpr QLatin1String subtitleMarginY{"sub-margin-y"};
inline constexpr QLatin1String subtitleText{"sub-text"};
inline constexpr QLatin1String subtitleVisibility{"sub-visibility"};

// The choices an option takes ("ao": the audio back ends built in).
inline QByteArray choicesOf(const QString &option)
{
    return "option-info/" + option.toUtf8() + "/choices";
}
} // namespace EngineProperty

namespace EngineCommand {
inline constexpr QLatin1String audioAdd{"audio-add"};
inline constexpr QLatin1String audioRemove{"audio-remove"};
inline constexpr QLatin1String frameBackStep{"frame-back-step"};
inline constexpr QLatin1String frameStep{"frame-step"};
inline constexpr QLatin1String loadFile{"loadfile"};
inline constexpr QLatin1String screenshotRaw{"screenshot-raw"};
inline constexpr QLatin1String seek{"seek"};
inline constexpr QLatin1String stop{"stop"};
inline constexpr QLatin1String subAdd{"sub-add"};
} // namespace EngineCommand

// Field names of the maps the engine reports and takes.
namespace EngineField {
// An entry of "track-list"
inline constexpr QLatin1String albumArt{"albumart"};
inline constexpr QLatin1String codec{"codec"};
inline constexpr QLatin1String demuxChannelCount{"demux-channel-count"};
inline constexpr QLatin1String demuxFps{"demux-fps"};
inline constexpr QLatin1String demuxHeight{"demux-h"};
inline constexpr QLatin1String demuxSampleRate{"demux-samplerate"};
inline constexpr QLatin1String demuxWidth{"demux-w"};
inline constexpr QLatin1String external{"external"};
inline constexpr QLatin1String externalFilename{"external-filename"};
inline constexpr QLatin1String id{"id"};
inline constexpr QLatin1String selected{"selected"};
inline constexpr QLatin1String type{"type"};
// "video-params" and the image of "screenshot-raw"
inline constexpr QLatin1String aspect{"aspect"};
inline constexpr QLatin1String data{"data"};
inline constexpr QLatin1String format{"format"};
inline constexpr QLatin1String height{"h"};
inline constexpr QLatin1String pixelFormat{"pixelformat"};
inline constexpr QLatin1String stride{"stride"};
inline constexpr QLatin1String width{"w"};
// An entry of "vf" and "af"
inline constexpr QLatin1String filterLabel{"label"};
inline constexpr QLatin1String filterName{"name"};
inline constexpr QLatin1String filterParams{"params"};
inline constexpr QLatin1String lavfiFilter{"lavfi"}; // the filter name of a libavfilter graph
inline constexpr QLatin1String lavfiGraph{"graph"};  // its parameter
// The answer to "loadfile"
inline constexpr QLatin1String playlistEntryId{"playlist_entry_id"};
} // namespace EngineField

} // namespace VeVU
