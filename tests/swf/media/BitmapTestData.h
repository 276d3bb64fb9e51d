#pragma once
// Builds bitmap tag payloads for the media tests: JPEG streams encoded with
// libjpeg, zlib streams, and a small picture with known colours.

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <span>
#include <string>
#include <vector>
#include <zlib.h>

#include "tests/support/FuzzSeedSink.h"

namespace swf::media::testing {

// How the test encoder stores the colours.
enum class JpegKind {
    Ycc,          // the usual YCbCr JPEG
    Gray,         // one channel: the picture's red channel
    MarkedCmyk,   // CMYK with an APP14 transform marker, channels inverted: (R, G, B, 255)
    Progressive,  // YCbCr, progressive scans
};

struct JpegOptions {
    JpegKind kind = JpegKind::Ycc;
    int quality = 100;
    std::string comment;  // written as a COM segment right after SOI when not empty
};

// Encodes an RGB32/ARGB32 picture with full-resolution chroma (so flat areas
// come back within a few levels).
inline std::vector<uint8_t> encodeJpeg(const QImage& picture, const JpegOptions& options = {})
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    switch (options.kind) {
    case JpegKind::Gray:
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
        break;
    case JpegKind::MarkedCmyk:
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
        break;
    default:
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        break;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (options.kind == JpegKind::Progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    if (!options.comment.empty())
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(options.comment.data()),
                          unsigned(options.comment.size()));
    std::vector<uint8_t> row(size_t(rgb.width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = rgb.constScanLine(int(cinfo.next_scanline));
        for (int x = 0; x < rgb.width(); ++x) {
            const uint8_t* p = src + 3 * x;
            if (options.kind == JpegKind::Gray) {
                row[size_t(x)] = p[0];
            } else if (options.kind == JpegKind::MarkedCmyk) {
                row[4 * size_t(x)] = p[0];
                row[4 * size_t(x) + 1] = p[1];
                row[4 * size_t(x) + 2] = p[2];
                row[4 * size_t(x) + 3] = 255;
            } else {
                row[3 * size_t(x)] = p[0];
                row[3 * size_t(x) + 1] = p[1];
                row[3 * size_t(x) + 2] = p[2];
            }
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    swftest::keepFuzzSeed("jpegs", out);  // real JPEG streams for the bitmap fuzzer to start from
    return out;
}

inline std::vector<uint8_t> zlibCompress(std::span<const uint8_t> raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), uLong(raw.size()));
    out.resize(size);
    return out;
}

// 32x32, four flat 16x16 quadrants (block-aligned, so JPEG keeps them flat).
inline QImage quadrantPicture()
{
    QImage picture(32, 32, QImage::Format_RGB32);
    const QRgb colours[4] = {qRgb(220, 30, 40), qRgb(20, 200, 60), qRgb(30, 60, 210), qRgb(250, 250, 240)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setPixel(x, y, colours[(y / 16) * 2 + x / 16]);
    return picture;
}

// Largest per-channel difference between two same-sized images (-1 if sizes differ).
inline int maxChannelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// Offset of the first marker `code` found by walking segment lengths from SOI
// (0 if absent). Enough for the encoder's own well-formed output.
inline size_t findMarker(std::span<const uint8_t> jpeg, uint8_t code)
{
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        if (jpeg[pos + 1] == code)
            return pos;
        pos += 2 + ((size_t(jpeg[pos + 2]) << 8) | jpeg[pos + 3]);
    }
    return 0;
}

// Splits a stream into a tables-only stream (SOI, every DQT and DHT, EOI) and
// an abbreviated image stream (SOI and all other segments, scan data, EOI), as
// DefineBits and JPEGTables store them.
struct SplitJpeg {
    std::vector<uint8_t> tables;
    std::vector<uint8_t> image;
};

inline SplitJpeg splitTables(std::span<const uint8_t> jpeg)
{
    SplitJpeg split;
    split.tables = {0xFF, 0xD8};
    split.image = {0xFF, 0xD8};
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        const uint8_t code = jpeg[pos + 1];
        if (code == 0xDA) {
            split.image.insert(split.image.end(), jpeg.begin() + long(pos), jpeg.end());
            break;
        }
        const size_t end = pos + 2 + ((size_t(jpeg[pos + 2]) << 8) | jpeg[pos + 3]);
        auto& target = (code == 0xDB || code == 0xC4) ? split.tables : split.image;
        target.insert(target.end(), jpeg.begin() + long(pos), jpeg.begin() + long(end));
        pos = end;
    }
    split.tables.insert(split.tables.end(), {0xFF, 0xD9});
    return split;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::span<const uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (auto part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace swf::media::testing
