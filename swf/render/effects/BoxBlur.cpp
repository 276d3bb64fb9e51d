/*
 * Blurs a premultiplied ARGB buffer or an 8-bit alpha plane in place with repeated sliding-window
 * box averages. Each pass of blurPlane first blurs along x, in place, row by row. It then blurs
 * along y, reading the current plane and writing a second plane, and swaps the two, so the result
 * may end up in the scratch plane and is copied back at the end. Channels<P> supplies the
 * unpacking, summing and fixed-point average for each pixel type, so the same row and column loops
 * serve both types. Rows or columns are split in halves over two threads once the image reaches
 * kTwoThreadPixels.
 */
#include "swf/render/effects/BoxBlur.h"

#include <algorithm>
#include <thread>

namespace swf::effects {
namespace {

template <class P>
struct Plane {
    int width = 0, height = 0;
    ptrdiff_t stride = 0;
    P* data = nullptr;
    // Stride counts elements of P, not bytes, because it is added to a P*.
    P* row(int y) const { return data + y * stride; }
};

// Channel sums of a pixel type: four for ARGB, one for an alpha plane.
template <class P>
struct Channels;

template <>
struct Channels<uint32_t> {
    static constexpr int count = 4;
    static void add(uint32_t* s, uint32_t p) {
        s[0] += p >> 24;
        s[1] += (p >> 16) & 0xFF;
        s[2] += (p >> 8) & 0xFF;
        s[3] += p & 0xFF;
    }
    static void sub(uint32_t* s, uint32_t p) {
        s[0] -= p >> 24;
        s[1] -= (p >> 16) & 0xFF;
        s[2] -= (p >> 8) & 0xFF;
        s[3] -= p & 0xFF;
    }
    static uint32_t average(const uint32_t* s, uint64_t mul) {
        // The sum times mul (about 2^24 / width) is computed in 64 bits, and 2^23 is added to
        // round to nearest before the shift. For width 3, mul is 5592405, and a sum of 765 gives
        // 4278189825 + 8388608, which shifts down to 255.
        auto ch = [mul](uint32_t v) { return static_cast<uint32_t>((v * mul + (1u << 23)) >> 24); };
        return (ch(s[0]) << 24) | (ch(s[1]) << 16) | (ch(s[2]) << 8) | ch(s[3]);
    }
};

template <>
struct Channels<uint8_t> {
    static constexpr int count = 1;
    static void add(uint32_t* s, uint8_t p) { s[0] += p; }
    static void sub(uint32_t* s, uint8_t p) { s[0] -= p; }
    static uint8_t average(const uint32_t* s, uint64_t mul) {
        return static_cast<uint8_t>((s[0] * mul + (1u << 23)) >> 24);
    }
};

// A box of `width` pixels. An even box cannot be centred: it leans left on
// even passes and right on odd ones, so that pairs of passes stay centred.
struct Box {
    int left = 0, right = 0;
    uint64_t mul = 0;  // 2^24 / width, rounded
};

Box boxFor(int width, int pass) {
    Box b;
    // Width 4 gives left 2 and right 1 on pass 0, then left 1 and right 2 on pass 1. Width 5 gives
    // left 2 and right 2 on every pass.
    b.left = width / 2 - ((width % 2 == 0 && pass % 2 == 1) ? 1 : 0);
    b.right = width - 1 - b.left;
    // Adding width/2 before dividing rounds to nearest; width 3 gives (16777216 + 1) / 3 =
    // 5592405.
    b.mul = ((uint64_t(1) << 24) + uint64_t(width) / 2) / uint64_t(width);
    return b;
}

// Runs work(begin, end) over [0, n), on two threads when asked to.
template <class Work>
void split(int n, bool twoThreads, Work work) {
    // Both halves call work at the same time, so work must only write inside its own range. The
    // join comes before returning, so the by-reference capture stays valid.
    if (!twoThreads || n < 2) {
        work(0, n);
        return;
    }
    const int mid = n / 2;
    std::thread other([&] { work(mid, n); });
    work(0, mid);
    other.join();
}

template <class P>
void blurRows(Plane<P> img, int y0, int y1, Box box) {
    using C = Channels<P>;
    const int w = img.width;
    std::vector<P> line(static_cast<size_t>(w));
    for (int y = y0; y < y1; ++y) {
        P* row = img.row(y);
        // An all-zero row would average to zero everywhere, since pixels outside the row also
        // count as zero, so it is left as it is.
        if (std::all_of(row, row + w, [](P p) { return p == 0; })) continue;
        // The row is overwritten as the window moves, but the window still needs the old values to
        // its left, so it reads from this copy.
        std::copy(row, row + w, line.begin());
        uint32_t sum[C::count] = {};
        // The window starts out holding pixels 0..right; pixels left of 0 add nothing.
        for (int x = 0; x <= box.right && x < w; ++x) C::add(sum, line[x]);
        for (int x = 0; x < w; ++x) {
            row[x] = C::average(sum, box.mul);
            // After writing x, the pixel at x+right+1 enters and the one at x-left leaves, so the
            // sum for x+1 covers [x+1-left, x+1+right].
            if (x + box.right + 1 < w) C::add(sum, line[x + box.right + 1]);
            if (x - box.left >= 0) C::sub(sum, line[x - box.left]);
        }
    }
}

// Columns x0..x1 of `in` blurred vertically into `out`, all rows at once.
template <class P>
void blurColumns(Plane<P> in, Plane<P> out, int x0, int x1, Box box) {
    using C = Channels<P>;
    // Each column of the range keeps its own running sums, and whole rows are added and removed.
    // Reading `in` and writing `out` means no row copy is needed.
    const int n = x1 - x0, h = in.height;
    std::vector<uint32_t> sums(size_t(n) * C::count, 0);
    auto addRow = [&](int y) {
        const P* r = in.row(y) + x0;
        for (int i = 0; i < n; ++i)
            if (r[i]) C::add(&sums[size_t(i) * C::count], r[i]);
    };
    auto subRow = [&](int y) {
        const P* r = in.row(y) + x0;
        for (int i = 0; i < n; ++i)
            if (r[i]) C::sub(&sums[size_t(i) * C::count], r[i]);
    };
    // Rows 0..right prime the window, as in blurRows.
    for (int y = 0; y <= box.right && y < h; ++y) addRow(y);
    for (int y = 0; y < h; ++y) {
        P* o = out.row(y) + x0;
        for (int i = 0; i < n; ++i) o[i] = C::average(&sums[size_t(i) * C::count], box.mul);
        if (y + box.right + 1 < h) addRow(y + box.right + 1);
        if (y - box.left >= 0) subRow(y - box.left);
    }
}

template <class P>
void blurPlane(Plane<P> image, BoxBlurSize size) {
    // Nothing changes when no pass would blur or the image has no pixels.
    if (size.none() || image.width <= 0 || image.height <= 0) return;
    const bool twoThreads = int64_t(image.width) * image.height >= kTwoThreadPixels;
    std::vector<P> scratchPixels;
    // The scratch plane is packed with stride equal to width, and it is only allocated when a
    // vertical pass will write into it.
    Plane<P> scratch{image.width, image.height, image.width, nullptr};
    if (size.height > 1) {
        scratchPixels.resize(size_t(image.width) * size_t(image.height));
        scratch.data = scratchPixels.data();
    }
    // Horizontal passes work in place on `current`; vertical passes write `other`, and then the
    // two swap roles.
    Plane<P> current = image, other = scratch;
    for (int pass = 0; pass < size.passes; ++pass) {
        if (size.width > 1) {
            const Box box = boxFor(size.width, pass);
            split(image.height, twoThreads, [&](int y0, int y1) { blurRows(current, y0, y1, box); });
        }
        if (size.height > 1) {
            const Box box = boxFor(size.height, pass);
            split(image.width, twoThreads, [&](int x0, int x1) { blurColumns(current, other, x0, x1, box); });
            std::swap(current, other);
        }
    }
    // After an odd number of vertical passes the result is in scratch. It is copied back row by
    // row because the image's stride may differ from width.
    if (current.data != image.data)
        for (int y = 0; y < image.height; ++y) std::copy(current.row(y), current.row(y) + image.width, image.row(y));
}

}  // namespace

void boxBlur(PixelBuffer image, BoxBlurSize size) {
    blurPlane(Plane<uint32_t>{image.width, image.height, image.stride, image.pixels}, size);
}

// Alpha plane rows are packed, so the stride is the width.
void boxBlur(AlphaPlane& plane, BoxBlurSize size) {
    blurPlane(Plane<uint8_t>{plane.width, plane.height, plane.width, plane.values.data()}, size);
}

}  // namespace swf::effects
