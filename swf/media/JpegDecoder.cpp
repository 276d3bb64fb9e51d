#include "swf/media/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "swf/media/JpegStream.h"

namespace swf::media {

namespace {

// Progressive streams can repeat scans without end; each scan costs a pass
// over the whole image, so a bound keeps hostile files from spinning.
constexpr int kMaxScans = 256;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr) {}  // warnings about damaged data are expected; stay quiet

void onProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        onError(cinfo);
}

// Everything the decode touches after setjmp lives here, on the heap, so a
// longjmp back into decode() finds it intact.
struct Session {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    QImage image;
};

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kNativeArgb = JCS_EXT_BGRA;  // bytes B,G,R,A = 0xAARRGGBB in memory
#else
constexpr J_COLOR_SPACE kNativeArgb = JCS_EXT_ARGB;
#endif

// CMYK rows as libjpeg delivers them. Streams with an APP14 colour-transform
// marker store the channels inverted (255 = no ink), the usual convention of
// CMYK JPEG writers.
void cmykRowToArgb(const JSAMPLE* cmyk, QRgb* out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// True when the header carried an APP14 colour-transform marker: its data
// starts with a fixed five-byte signature.
bool hasTransformMarker(const jpeg_decompress_struct& cinfo)
{
    static constexpr JOCTET kSignature[5] = {0x41, 0x64, 0x6F, 0x62, 0x65};
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 14 && m->data_length >= 5 &&
            std::equal(kSignature, kSignature + 5, m->data))
            return true;
    return false;
}

bool decode(Session& s, std::span<const uint8_t> stream, uint64_t maxPixels)
{
    jpeg_decompress_struct& cinfo = s.cinfo;
    cinfo.err = jpeg_std_error(&s.errors.base);
    s.errors.base.error_exit = onError;
    s.errors.base.output_message = onMessage;
    if (setjmp(s.errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        s.image = QImage();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    s.progress.progress_monitor = onProgress;
    cinfo.progress = &s.progress;
    jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 14, 64);
    jpeg_read_header(&cinfo, TRUE);

    const uint64_t pixels = uint64_t(cinfo.image_width) * cinfo.image_height;
    if (pixels == 0 || pixels > maxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Working memory (progressive coefficient buffers above all) is bounded by
    // the pixel count too; past it libjpeg reports an error instead of allocating.
    const uint64_t memoryLimit = pixels * 16 + (16u << 20);
    cinfo.mem->max_memory_to_use = memoryLimit > LONG_MAX ? LONG_MAX : static_cast<long>(memoryLimit);

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kNativeArgb;
    jpeg_start_decompress(&cinfo);

    const JDIMENSION width = cinfo.output_width;
    const JDIMENSION height = cinfo.output_height;
    if (uint64_t(width) * height > maxPixels || cinfo.output_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    s.image = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (s.image.isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    JSAMPARRAY cmykRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                           width * 4, 1)
                              : nullptr;
    const bool inverted = hasTransformMarker(cinfo);
    while (cinfo.output_scanline < height) {
        const int y = int(cinfo.output_scanline);
        auto* line = reinterpret_cast<QRgb*>(s.image.scanLine(y));
        JSAMPROW row = cmyk ? cmykRow[0] : reinterpret_cast<JSAMPROW>(line);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            jpeg_destroy_decompress(&cinfo);
            s.image = QImage();
            return false;
        }
        if (cmyk)
            cmykRowToArgb(cmykRow[0], line, width, inverted);
    }
    // Trailing data after the last row is of no interest; skip
    // jpeg_finish_decompress so junk there cannot fail a complete image.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

QImage decodeJpegStream(std::span<const uint8_t> stream, uint64_t maxPixels)
{
    if (stream.size() < 4 || stream.size() > ULONG_MAX)
        return {};
    auto session = std::make_unique<Session>();
    if (!decode(*session, stream, maxPixels))
        return {};
    return std::move(session->image);
}

QImage decodeJpegBitmap(std::span<const uint8_t> data, std::span<const uint8_t> tables, uint64_t maxPixels)
{
    if (!tables.empty()) {
        QImage joined = decodeJpegStream(joinJpegTables(tables, data), maxPixels);
        if (!joined.isNull())
            return joined;
    }
    return decodeJpegStream(repairJpegMarkers(data), maxPixels);
}

}  // namespace swf::media
