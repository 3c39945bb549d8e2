#include "platform/linux/gstreamer_reencoder.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gio/gio.h>
#include <gst/gst.h>

namespace brindlecote {

namespace {

struct PipelineDeleter {
    void operator()(GstElement *pipeline) const {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};
using Pipeline = std::unique_ptr<GstElement, PipelineDeleter>;

template <class T> struct GObjectDeleter {
    void operator()(T *object) const { g_object_unref(object); }
};
using Stream = std::unique_ptr<GInputStream, GObjectDeleter<GInputStream>>;

Result<void> start_gstreamer() {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError *error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            failure = error != nullptr ? error->message : "GStreamer did not start";
            g_clear_error(&error);
        }
    });
    if (!failure.empty())
        return fail("failed", failure);
    return {};
}

// The Debian package that carries each element the re-encoder uses, for the user's notice.
std::string_view package_of(std::string_view factory) {
    struct Row {
        std::string_view factory;
        std::string_view package;
    };
    static constexpr Row rows[] = {
        {"x264enc", "gstreamer1.0-plugins-ugly"},
        {"h264parse", "gstreamer1.0-plugins-bad"},
        {"vp9parse", "gstreamer1.0-plugins-bad"},
        {"openh264dec", "gstreamer1.0-plugins-bad"},
        {"avdec_h264", "gstreamer1.0-libav"},
        {"avdec_vp8", "gstreamer1.0-libav"},
        {"avdec_vp9", "gstreamer1.0-libav"},
        {"giostreamsrc", "gstreamer1.0-plugins-base"},
        {"videoconvert", "gstreamer1.0-plugins-base"},
    };
    for (const auto &row : rows)
        if (row.factory == factory)
            return row.package;
    // The demuxers, muxers and libvpx's coders; fakesink and filesink are GStreamer's own.
    return factory.ends_with("sink") ? "libgstreamer1.0-0" : "gstreamer1.0-plugins-good";
}

std::unexpected<Failure> missing(std::string_view factory) {
    return fail("missing", fmt::format("{} ({})", factory, package_of(factory)));
}

enum class Codec { h264, vp8, vp9 };

// The recorder's codecs: H.264 in MP4, VP9 or VP8 in WebM; none for any other stream.
std::optional<Codec> codec_of(VideoContainer container, std::string_view caps_name) {
    if (container == VideoContainer::mp4)
        return caps_name == "video/x-h264" ? std::optional(Codec::h264) : std::nullopt;
    if (caps_name == "video/x-vp8")
        return Codec::vp8;
    if (caps_name == "video/x-vp9")
        return Codec::vp9;
    return std::nullopt;
}

// The parser that reads the picture size from the coded stream itself; VP8 has none (its key
// frames are read here).
const char *parser_of(Codec codec) {
    switch (codec) {
    case Codec::h264:
        return "h264parse";
    case Codec::vp9:
        return "vp9parse";
    case Codec::vp8:
        return nullptr;
    }
    return nullptr;
}

// Software decoders only, best first: a hardware decoder that the registry lists may still
// refuse to start on this machine.
std::array<const char *, 2> decoders_of(Codec codec) {
    switch (codec) {
    case Codec::h264:
        return {"avdec_h264", "openh264dec"};
    case Codec::vp8:
        return {"vp8dec", "avdec_vp8"};
    case Codec::vp9:
        return {"vp9dec", "avdec_vp9"};
    }
    return {nullptr, nullptr};
}

// What the pipeline's streaming threads and the calling thread share about one run: the checks'
// limits, the first reason to stop, and the frames counted.
struct Watch {
    VideoContainer container;
    const VideoTarget *target = nullptr;
    const GstreamerReencoder::ElementFilter *usable = nullptr;
    GstElement *pipeline = nullptr;
    // The second run decodes; it links the demuxer to `entry`, which waits for that codec.
    std::optional<Codec> expected;
    GstElement *entry = nullptr;
    // The first run ends in this sink.
    GstElement *inspect_sink = nullptr;

    std::mutex mutex;
    Failure stop;
    int streams = 0;
    std::optional<Codec> codec;
    int width = 0;
    int height = 0;
    std::uint64_t coded_frames = 0;
    std::uint64_t decoded_frames = 0;

    bool stopped() {
        std::lock_guard lock(mutex);
        return !stop.code.empty();
    }
    // Records the first reason to stop and wakes the calling thread's bus loop.
    void stop_with(Failure why) {
        {
            std::lock_guard lock(mutex);
            if (!stop.code.empty())
                return;
            stop = std::move(why);
        }
        gst_element_post_message(
            pipeline, gst_message_new_application(GST_OBJECT(pipeline),
                                                  gst_structure_new_empty("brindlecote-stop")));
    }
    bool fits(int w, int h) const {
        return w > 0 && h > 0 && std::max(w, h) <= target->max_long_side &&
               std::min(w, h) <= target->max_short_side;
    }
};

GstElement *make(const Watch &w, const char *factory) {
    if (*w.usable && !(*w.usable)(factory))
        return nullptr;
    return gst_element_factory_make(factory, nullptr);
}

// Makes an element inside the pipeline; none when it is not installed.
GstElement *add(Watch &w, const char *factory) {
    GstElement *element = make(w, factory);
    if (element != nullptr)
        gst_bin_add(GST_BIN(w.pipeline), element);
    return element;
}

// A VP8 key frame's picture size from its header: a 3-byte frame tag whose lowest bit is 0, the
// start code 9d 01 2a, then width and height in 14 bits each. None for any other frame.
std::optional<std::pair<int, int>> vp8_key_frame_size(const guint8 *data, gsize size) {
    if (size < 10 || (data[0] & 1) != 0)
        return std::nullopt;
    if (data[3] != 0x9d || data[4] != 0x01 || data[5] != 0x2a)
        return std::pair{0, 0}; // a key frame without its start code: no size to trust
    return std::pair{(data[6] | (data[7] << 8)) & 0x3fff, (data[8] | (data[9] << 8)) & 0x3fff};
}

// One coded frame on its way to the decoder (or the first run's sink): counted against the
// limit, its picture size known and within the target's, else the run stops.
bool check_coded_frame(Watch &w, GstBuffer *buffer) {
    std::unique_lock lock(w.mutex);
    if (++w.coded_frames > w.target->max_frames) {
        lock.unlock();
        w.stop_with({"video-length", {}});
        return false;
    }
    if (w.codec == Codec::vp8) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto size = vp8_key_frame_size(map.data, map.size);
            gst_buffer_unmap(buffer, &map);
            if (size) {
                w.width = size->first;
                w.height = size->second;
                if (!w.fits(w.width, w.height)) {
                    lock.unlock();
                    w.stop_with({"video-size", {}});
                    return false;
                }
            }
        }
    }
    if (w.width == 0 || w.height == 0) {
        lock.unlock();
        w.stop_with({"video-unreadable", "a frame before the picture size"});
        return false;
    }
    return true;
}

// A caps event's picture size, when it has one, within the target's.
bool check_caps(Watch &w, GstEvent *event, bool coded) {
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    if (caps == nullptr || gst_caps_get_size(caps) == 0)
        return true;
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    int width = 0;
    int height = 0;
    if (!gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height))
        return true;
    if (!w.fits(width, height)) {
        w.stop_with({"video-size", {}});
        return false;
    }
    if (coded) {
        std::lock_guard lock(w.mutex);
        w.width = width;
        w.height = height;
    }
    return true;
}

// On the pad where coded frames enter the decoder: every size the stream announces and every
// frame is checked before the decoder sees it.
GstPadProbeReturn on_coded(GstPad *, GstPadProbeInfo *info, gpointer data) {
    auto &w = *static_cast<Watch *>(data);
    if (w.stopped())
        return GST_PAD_PROBE_DROP;
    if ((info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) != 0) {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS && !check_caps(w, event, true))
            return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
    }
    if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0)
        return check_coded_frame(w, GST_PAD_PROBE_INFO_BUFFER(info)) ? GST_PAD_PROBE_OK
                                                                     : GST_PAD_PROBE_DROP;
    if ((info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) != 0) {
        GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        for (guint k = 0; k < gst_buffer_list_length(list); ++k)
            if (!check_coded_frame(w, gst_buffer_list_get(list, k)))
                return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
}

// On the decoder's output: the decoded picture is no larger than the coded stream said.
GstPadProbeReturn on_decoded_caps(GstPad *, GstPadProbeInfo *info, gpointer data) {
    auto &w = *static_cast<Watch *>(data);
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS && !check_caps(w, event, false))
        return GST_PAD_PROBE_DROP;
    return GST_PAD_PROBE_OK;
}

// On the encoder's input: a decoded frame.
GstPadProbeReturn on_decoded_frame(GstPad *, GstPadProbeInfo *, gpointer data) {
    auto &w = *static_cast<Watch *>(data);
    std::lock_guard lock(w.mutex);
    ++w.decoded_frames;
    return GST_PAD_PROBE_OK;
}

void add_probe(GstElement *element, const char *pad_name, GstPadProbeType mask,
               GstPadProbeCallback callback, Watch &w) {
    GstPad *pad = gst_element_get_static_pad(element, pad_name);
    gst_pad_add_probe(pad, mask, callback, &w, nullptr);
    gst_object_unref(pad);
}

constexpr auto coded_mask =
    static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                 GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM);

bool link_pad(GstPad *pad, GstElement *to) {
    GstPad *sink = gst_element_get_static_pad(to, "sink");
    const bool linked = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
    return linked;
}

// A stream the demuxer found. Only one stream is taken, and only of the recorder's codecs.
// The first run puts the codec's parser (created here, once the codec is known) before its
// sink; the second links to the chain made in advance for the codec the first run found.
void on_pad_added(GstElement *, GstPad *pad, gpointer data) {
    auto &w = *static_cast<Watch *>(data);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr)
        caps = gst_pad_query_caps(pad, nullptr);
    std::string name;
    if (caps != nullptr && gst_caps_get_size(caps) > 0)
        name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    if (caps != nullptr)
        gst_caps_unref(caps);
    const auto codec = codec_of(w.container, name);
    {
        std::lock_guard lock(w.mutex);
        ++w.streams;
        if (w.streams == 1 && codec && (!w.expected || w.expected == codec))
            w.codec = codec;
        else
            name.clear();
    }
    if (name.empty()) {
        w.stop_with({"video-codec", name});
        return;
    }
    if (w.entry != nullptr) {
        if (!link_pad(pad, w.entry))
            w.stop_with({"failed", "the decoder did not take the stream"});
        return;
    }
    GstElement *first = w.inspect_sink;
    if (const char *parser_name = parser_of(*codec)) {
        GstElement *parser = add(w, parser_name);
        if (parser == nullptr) {
            w.stop_with(missing(parser_name).error());
            return;
        }
        gst_element_link(parser, w.inspect_sink);
        gst_element_sync_state_with_parent(parser);
        first = parser;
    }
    if (!link_pad(pad, first))
        w.stop_with({"video-unreadable", "the stream could not be read"});
}

// Runs the pipeline until the end of its stream, the first reason to stop or a cancel.
// `progress` (may be empty) gets the share of the input read now and then, never less than the
// share it got before: the pipeline's answer to the position query can step back between two
// queries, which a busy machine shows more often. Fails with the
// watch's reason, "cancelled", or "error" with GStreamer's text (for logs) as detail.
Result<void> run(Watch &w, const std::function<void(double)> &progress,
                 const std::atomic<bool> &cancel) {
    GstElement *pipeline = w.pipeline;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (w.stopped())
            return std::unexpected(w.stop);
        return fail("error", "the video pipeline did not start");
    }
    std::unique_ptr<GstBus, GObjectDeleter<GstBus>> bus(gst_element_get_bus(pipeline));
    constexpr GstClockTime poll = 100 * GST_MSECOND;
    const auto wanted =
        static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_APPLICATION);
    double reported = 0.0;
    for (;;) {
        if (cancel.load())
            return fail("cancelled");
        GstMessage *message = gst_bus_timed_pop_filtered(bus.get(), poll, wanted);
        if (message == nullptr) {
            gint64 at = 0;
            gint64 length = 0;
            if (progress && gst_element_query_position(pipeline, GST_FORMAT_TIME, &at) &&
                gst_element_query_duration(pipeline, GST_FORMAT_TIME, &length) && length > 0 &&
                at >= 0) {
                const double share =
                    std::min(1.0, static_cast<double>(at) / static_cast<double>(length));
                reported = std::max(reported, share);
                progress(reported);
            }
            continue;
        }
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        std::string text;
        if (type == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gchar *debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            text = error != nullptr ? error->message : "video pipeline error";
            if (debug != nullptr)
                text += fmt::format(" ({})", debug);
            g_clear_error(&error);
            g_free(debug);
        }
        gst_message_unref(message);
        if (w.stopped())
            return std::unexpected(w.stop);
        if (type == GST_MESSAGE_EOS)
            return {};
        if (type == GST_MESSAGE_ERROR)
            return fail("error", text);
    }
}

// A pipeline with the recording in memory as its source and the container's demuxer, whose
// streams reach `on_pad_added`. The stream only reads the caller's bytes.
Result<Pipeline> open_input(Watch &w, std::string_view input, Stream &stream) {
    Pipeline pipeline(gst_pipeline_new(nullptr));
    w.pipeline = pipeline.get();
    GstElement *source = add(w, "giostreamsrc");
    if (source == nullptr)
        return missing("giostreamsrc");
    const char *demuxer = w.container == VideoContainer::mp4 ? "qtdemux" : "matroskademux";
    GstElement *demux = add(w, demuxer);
    if (demux == nullptr)
        return missing(demuxer);
    stream.reset(g_memory_input_stream_new_from_data(input.data(),
                                                     static_cast<gssize>(input.size()), nullptr));
    g_object_set(source, "stream", stream.get(), nullptr);
    gst_element_link(source, demux);
    g_signal_connect(demux, "pad-added", G_CALLBACK(on_pad_added), &w);
    return pipeline;
}

// The first run: the file read through its demuxer and parser, nothing decoded. Fails with a
// refusal, "missing" or "cancelled"; on success the watch holds the codec and the frame count.
Result<void> inspect(Watch &w, std::string_view input, const std::atomic<bool> &cancel) {
    Stream stream;
    BRINDLECOTE_TRY(pipeline, open_input(w, input, stream));
    w.inspect_sink = add(w, "fakesink");
    if (w.inspect_sink == nullptr)
        return missing("fakesink");
    add_probe(w.inspect_sink, "sink", coded_mask, on_coded, w);
    auto ran = run(w, {}, cancel);
    pipeline.reset();
    if (!ran && ran.error().code == "error")
        return fail("video-unreadable", ran.error().detail);
    if (!ran)
        return ran;
    if (w.coded_frames == 0 || !w.codec)
        return fail("video-empty");
    return {};
}

void set(GstElement *element, const char *property, const std::string &value) {
    gst_util_set_object_arg(G_OBJECT(element), property, value.c_str());
}

// The encoder at the target: x264's scene-cut detection is off so that no key frame comes
// between the fixed ones; both encoders run at their fast settings because the export has
// already spent its time drawing.
void set_encoder(GstElement *encoder, VideoContainer container, const VideoTarget &target) {
    const int key_distance = target.frames_per_second * target.key_frame_seconds;
    if (container == VideoContainer::mp4) {
        set(encoder, "bitrate", std::to_string(target.bits_per_second / 1000));
        set(encoder, "key-int-max", std::to_string(key_distance));
        set(encoder, "speed-preset", "veryfast");
        const std::string options = fmt::format("scenecut=0:min-keyint={}", key_distance);
        g_object_set(encoder, "option-string", options.c_str(), nullptr);
        return;
    }
    set(encoder, "target-bitrate", std::to_string(target.bits_per_second));
    set(encoder, "keyframe-max-dist", std::to_string(key_distance));
    for (const auto &[property, value] : {std::pair{"end-usage", "cbr"},
                                          {"deadline", "1"},
                                          {"cpu-used", "8"},
                                          {"threads", "4"},
                                          {"token-partitions", "2"},
                                          {"buffer-size", "1000"},
                                          {"buffer-initial-size", "500"},
                                          {"buffer-optimal-size", "600"}})
        set(encoder, property, value);
}

// The second run: the same checks in front of the decoder, then the encoder at the target and
// the container's muxer into `output`. Fails with "missing" before anything runs when an
// element is not installed; with "failed" when the run goes wrong.
Result<void> transcode(Watch &w, std::string_view input, const std::filesystem::path &output,
                       const std::function<void(double)> &progress,
                       const std::atomic<bool> &cancel) {
    Stream stream;
    BRINDLECOTE_TRY(pipeline, open_input(w, input, stream));
    const bool mp4 = w.container == VideoContainer::mp4;
    std::vector<GstElement *> chain;
    if (const char *parser = parser_of(*w.expected)) {
        chain.push_back(add(w, parser));
        if (chain.back() == nullptr)
            return missing(parser);
    }
    const auto decoders = decoders_of(*w.expected);
    GstElement *decoder = nullptr;
    for (const char *name : decoders)
        if (decoder == nullptr && name != nullptr)
            decoder = add(w, name);
    if (decoder == nullptr)
        return missing(decoders[0]);
    chain.push_back(decoder);
    for (const char *name : {"videoconvert", mp4 ? "x264enc" : "vp8enc", mp4 ? "h264parse" : "",
                             mp4 ? "mp4mux" : "webmmux", "filesink"}) {
        if (*name == '\0')
            continue;
        chain.push_back(add(w, name));
        if (chain.back() == nullptr)
            return missing(name);
    }
    GstElement *encoder = chain[chain.size() - (mp4 ? 4 : 3)];
    GstElement *muxer = chain[chain.size() - 2];
    set_encoder(encoder, w.container, *w.target);
    if (mp4)
        set(muxer, "faststart", "true");
    g_object_set(chain.back(), "location", output.c_str(), nullptr);
    for (std::size_t k = 0; k + 1 < chain.size(); ++k)
        if (!gst_element_link(chain[k], chain[k + 1]))
            return fail("failed", "the video pipeline could not be linked");
    w.entry = chain.front();
    add_probe(decoder, "sink", coded_mask, on_coded, w);
    add_probe(decoder, "src", GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, on_decoded_caps, w);
    add_probe(encoder, "sink", GST_PAD_PROBE_TYPE_BUFFER, on_decoded_frame, w);

    if (progress)
        progress(0.0);
    auto ran = run(w, progress, cancel);
    if (!ran && ran.error().code == "error")
        return fail("failed", ran.error().detail);
    if (!ran)
        return ran;
    if (w.decoded_frames == 0)
        return fail("video-empty");
    // The muxer has written its last bytes once end of stream reaches the bus; stopping the
    // pipeline closes the file.
    pipeline.reset();
    if (progress)
        progress(1.0);
    return {};
}

} // namespace

Result<void> GstreamerReencoder::reencode(std::string_view input, VideoContainer container,
                                          const std::filesystem::path &output,
                                          const VideoTarget &target,
                                          const std::function<void(double)> &progress,
                                          const std::atomic<bool> &cancel) {
    BRINDLECOTE_CHECK(start_gstreamer());
    Watch first;
    first.container = container;
    first.target = &target;
    first.usable = &m_usable;
    BRINDLECOTE_CHECK(inspect(first, input, cancel));
    Watch second;
    second.container = container;
    second.target = &target;
    second.usable = &m_usable;
    second.expected = first.codec;
    return transcode(second, input, output, progress, cancel);
}

} // namespace brindlecote
