#include "swf/media/JpegStream.h"

namespace swf::media {

namespace {

constexpr uint8_t kMarkerSoi = 0xD8;
constexpr uint8_t kMarkerEoi = 0xD9;
constexpr uint8_t kMarkerSos = 0xDA;
constexpr uint8_t kMarkerTem = 0x01;
constexpr uint8_t kMarkerRst0 = 0xD0;
constexpr uint8_t kMarkerRst7 = 0xD7;

bool isStandalone(uint8_t marker)
{
    return marker == kMarkerTem || (marker >= kMarkerRst0 && marker <= kMarkerRst7);
}

}  // namespace

std::vector<uint8_t> repairJpegMarkers(std::span<const uint8_t> data)
{
    const size_t n = data.size();
    size_t pos = 0;
    // A stray EOI ahead of the real SOI.
    if (n >= 4 && data[0] == 0xFF && data[1] == kMarkerEoi && data[2] == 0xFF && data[3] == kMarkerSoi)
        pos = 2;
    if (n < pos + 2 || data[pos] != 0xFF || data[pos + 1] != kMarkerSoi)
        return {data.begin(), data.end()};

    std::vector<uint8_t> out;
    out.reserve(n);
    out.push_back(0xFF);
    out.push_back(kMarkerSoi);
    pos += 2;

    auto copyRest = [&] { out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos), data.end()); };
    // Set once an EOI before the first scan was dropped: bytes up to the next
    // marker are padding between two concatenated streams and are skipped.
    bool betweenStreams = false;
    while (pos < n) {
        if (data[pos] != 0xFF) {
            if (betweenStreams) {
                ++pos;
                continue;
            }
            copyRest();
            break;
        }
        // Any number of 0xFF fill bytes may precede a marker code.
        while (pos + 1 < n && data[pos + 1] == 0xFF)
            ++pos;
        if (pos + 1 >= n) {
            copyRest();
            break;
        }
        const uint8_t marker = data[pos + 1];
        if (marker == kMarkerSoi) {
            // A second SOI (after a dropped EOI, or tables without an EOI).
            pos += 2;
            betweenStreams = false;
            continue;
        }
        if (marker == kMarkerEoi) {
            // No image has been seen yet, so this EOI ends a tables stream.
            pos += 2;
            betweenStreams = true;
            continue;
        }
        if (marker == 0x00) {
            if (betweenStreams) {
                pos += 2;
                continue;
            }
            copyRest();
            break;
        }
        if (marker == kMarkerSos) {
            copyRest();
            break;
        }
        if (isStandalone(marker)) {
            out.push_back(0xFF);
            out.push_back(marker);
            pos += 2;
            continue;
        }
        if (pos + 4 > n) {
            copyRest();
            break;
        }
        const size_t length = (size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > n) {
            copyRest();
            break;
        }
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + 2 + length));
        pos += 2 + length;
        betweenStreams = false;
    }
    return out;
}

std::vector<uint8_t> joinJpegTables(std::span<const uint8_t> tables, std::span<const uint8_t> image)
{
    if (tables.empty())
        return repairJpegMarkers(image);
    std::vector<uint8_t> joined;
    joined.reserve(tables.size() + image.size());
    joined.insert(joined.end(), tables.begin(), tables.end());
    joined.insert(joined.end(), image.begin(), image.end());
    // The tables' EOI and the image's SOI now sit before the first scan,
    // where the repair drops them.
    return repairJpegMarkers(joined);
}

}  // namespace swf::media
