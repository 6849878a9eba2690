// FFmpeg's entry points, loaded on the first video written rather than
// linked: its libraries and the codec libraries behind them are over a
// hundred shared objects, which every start of the program would otherwise
// map and relocate before main. The names of the libraries follow the
// major versions of the headers the program was built with, so a call
// through the table always matches its declaration.
//
// Main thread only (as the writer that uses it).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace hv {

#define HV_FFMPEG_CALLS(X)                                                                                        \
  X(avutil, av_log_set_level)                                                                                 \
  X(avutil, av_malloc)                                                                                        \
  X(avutil, av_free)                                                                                          \
  X(avutil, av_freep)                                                                                         \
  X(avutil, av_frame_alloc)                                                                                   \
  X(avutil, av_frame_free)                                                                                    \
  X(avutil, av_frame_get_buffer)                                                                              \
  X(avutil, av_frame_make_writable)                                                                           \
  X(avutil, av_opt_set_int)                                                                                   \
  X(avutil, av_dict_set)                                                                                      \
  X(avutil, av_dict_free)                                                                                     \
  X(avcodec, avcodec_find_encoder)                                                                            \
  X(avcodec, avcodec_find_encoder_by_name)                                                                    \
  X(avcodec, avcodec_alloc_context3)                                                                          \
  X(avcodec, avcodec_free_context)                                                                            \
  X(avcodec, avcodec_open2)                                                                                   \
  X(avcodec, avcodec_parameters_from_context)                                                                 \
  X(avcodec, avcodec_send_frame)                                                                              \
  X(avcodec, avcodec_receive_packet)                                                                          \
  X(avcodec, av_packet_alloc)                                                                                 \
  X(avcodec, av_packet_free)                                                                                  \
  X(avcodec, av_packet_unref)                                                                                 \
  X(avcodec, av_packet_rescale_ts)                                                                            \
  X(avformat, av_guess_format)                                                                                \
  X(avformat, avformat_alloc_output_context2)                                                                 \
  X(avformat, avformat_free_context)                                                                          \
  X(avformat, avformat_new_stream)                                                                            \
  X(avformat, avformat_write_header)                                                                          \
  X(avformat, av_interleaved_write_frame)                                                                     \
  X(avformat, av_write_trailer)                                                                               \
  X(avformat, avio_alloc_context)                                                                             \
  X(avformat, avio_context_free)                                                                              \
  X(avformat, avio_flush)                                                                                     \
  X(swscale, sws_getContext)                                                                                  \
  X(swscale, sws_freeContext)                                                                                 \
  X(swscale, sws_scale)

struct FfmpegCalls {
#define HV_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
  HV_FFMPEG_CALLS(HV_FFMPEG_MEMBER)
#undef HV_FFMPEG_MEMBER
};

// The loaded entry points; nullptr when a library or one of its entry
// points is missing (then no video can be written, and the codec list is
// empty). Loads once: a failure is not retried.
const FfmpegCalls* Ffmpeg();

}  // namespace hv
