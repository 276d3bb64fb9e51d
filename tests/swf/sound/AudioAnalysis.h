#pragma once
// Measures used to compare sound with a reference: level, pitch, and the
// correlation at the best alignment.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace soundtest {

// One channel of interleaved stereo.
inline std::vector<double> channel(const std::vector<int16_t>& stereo, int which) {
    std::vector<double> out;
    out.reserve(stereo.size() / 2);
    for (size_t i = size_t(which); i < stereo.size(); i += 2) out.push_back(stereo[i] / 32768.0);
    return out;
}

inline double rms(const std::vector<double>& x, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    if (to <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += x[i] * x[i];
    return std::sqrt(sum / double(to - from));
}

// Pitch of a steady tone, from the rising zero crossings.
inline double pitchHz(const std::vector<double>& x, int rate, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    if (crossings < 2) return 0;
    return double(crossings - 1) * rate / double(last - first);
}

// Normalised correlation of `a` and `b` over `length` samples, `b` shifted by `lag`.
inline double correlationAt(const std::vector<double>& a, const std::vector<double>& b, long lag, size_t length) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < length; ++i) {
        const long j = long(i) + lag;
        if (i >= a.size() || j < 0 || size_t(j) >= b.size()) continue;
        ab += a[i] * b[size_t(j)];
        aa += a[i] * a[i];
        bb += b[size_t(j)] * b[size_t(j)];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

struct Alignment {
    long lag = 0;
    double correlation = 0;
};

inline Alignment bestAlignment(const std::vector<double>& a, const std::vector<double>& b, long maxLag, size_t length) {
    Alignment best;
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        const double c = correlationAt(a, b, lag, length);
        if (c > best.correlation) best = {lag, c};
    }
    return best;
}

}  // namespace soundtest
