#include "platform/linux/gstreamer_reencoder.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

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

// Decoding is whatever the file holds; the tail fixes codec, bit rate and key frames. x264's
// scene-cut detection is off so that no key frame comes between the fixed ones; the encoders
// run at their fast settings because the export has already spent its time drawing.
std::string pipeline_text(VideoContainer container, const VideoTarget &target) {
    const int key_distance = target.frames_per_second * target.key_frame_seconds;
    const std::string head = "giostreamsrc name=source ! decodebin ! videoconvert ! ";
    if (container == VideoContainer::mp4)
        return head + fmt::format("x264enc bitrate={} key-int-max={} speed-preset=veryfast "
                                  "option-string=\"scenecut=0:min-keyint={}\" ! "
                                  "h264parse ! mp4mux faststart=true ! filesink name=sink",
                                  target.bits_per_second / 1000, key_distance, key_distance);
    return head +
           fmt::format(
               "vp8enc target-bitrate={} keyframe-max-dist={} end-usage=cbr "
               "deadline=1 cpu-used=8 threads=4 token-partitions=2 buffer-size=1000 "
               "buffer-initial-size=500 buffer-optimal-size=600 ! webmmux ! filesink name=sink",
               target.bits_per_second, key_distance);
}

Result<void> bus_error(GstMessage *message) {
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string text = error != nullptr ? error->message : "video re-encoding failed";
    if (debug != nullptr)
        text += fmt::format(" ({})", debug);
    g_clear_error(&error);
    g_free(debug);
    return fail("failed", text);
}

} // namespace

Result<void> GstreamerReencoder::reencode(std::string_view input, VideoContainer container,
                                          const std::filesystem::path &output,
                                          const VideoTarget &target,
                                          const std::function<void(double)> &progress,
                                          const std::atomic<bool> &cancel) {
    BRINDLECOTE_CHECK(start_gstreamer());
    GError *error = nullptr;
    Pipeline pipeline(gst_parse_launch(pipeline_text(container, target).c_str(), &error));
    if (error != nullptr) {
        std::string text = error->message;
        g_clear_error(&error);
        return fail("failed", text);
    }
    if (!pipeline)
        return fail("failed", "no video pipeline");
    // The recording stays in the caller's memory; the stream only reads it.
    std::unique_ptr<GInputStream, GObjectDeleter<GInputStream>> stream(
        g_memory_input_stream_new_from_data(input.data(), static_cast<gssize>(input.size()),
                                            nullptr));
    GstElement *source = gst_bin_get_by_name(GST_BIN(pipeline.get()), "source");
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink");
    g_object_set(source, "stream", stream.get(), nullptr);
    g_object_set(sink, "location", output.c_str(), nullptr);
    gst_object_unref(source);
    gst_object_unref(sink);

    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return fail("failed", "the video pipeline did not start");
    std::unique_ptr<GstBus, GObjectDeleter<GstBus>> bus(gst_element_get_bus(pipeline.get()));
    progress(0.0);
    constexpr GstClockTime poll = 100 * GST_MSECOND;
    const auto wanted = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS);
    for (;;) {
        if (cancel.load())
            return fail("cancelled");
        GstMessage *message = gst_bus_timed_pop_filtered(bus.get(), poll, wanted);
        if (message == nullptr) {
            gint64 at = 0;
            gint64 length = 0;
            if (gst_element_query_position(pipeline.get(), GST_FORMAT_TIME, &at) &&
                gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &length) &&
                length > 0 && at >= 0)
                progress(std::min(1.0, static_cast<double>(at) / static_cast<double>(length)));
            continue;
        }
        const bool ended = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        Result<void> outcome = ended ? Result<void>{} : bus_error(message);
        gst_message_unref(message);
        if (!outcome)
            return outcome;
        // The muxer has written its last bytes once end of stream reaches the bus; stopping the
        // pipeline closes the file.
        pipeline.reset();
        progress(1.0);
        return {};
    }
}

} // namespace brindlecote
