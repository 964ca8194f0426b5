#include "engine/render/SoftRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::render_detail {
namespace {

// x * t / 255, rounded.
inline std::uint32_t Mul255(std::uint32_t x, std::uint32_t t) {
    // Division by 255 without a divide, for x and t in 0..255. With x = t = 128, p is 16512, p >>
    // 8 is 64, and 16576 >> 8 gives 64, the rounded value of 64.25.
    const std::uint32_t p = x * t + 128;
    return (p + (p >> 8)) >> 8;
}

// Scales all four channels, alpha included. A tint channel of 255 leaves its channel unchanged,
// which is why a white tint can skip this step.
inline std::uint32_t Modulate(std::uint32_t s, RasterTint t) {
    return Mul255(s >> 24, t.a) << 24 | Mul255((s >> 16) & 255u, t.r) << 16 | Mul255((s >> 8) & 255u, t.g) << 8 |
           Mul255(s & 255u, t.b);
}

// Red and blue are blended together in one word, 16 bits apart. Since a + ia is 255, a lane
// reaches at most 65025 + 128, and 65407 after the rounding step, so blue never carries into red.
// Example: 0x80ff0000 over 0xff0000ff has a = 128 and ia = 127, and gives 0xff80007f.
inline std::uint32_t Over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24, ia = 255 - a;
    std::uint32_t rb = (s & 0xff00ffu) * a + (d & 0xff00ffu) * ia + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    std::uint32_t g = (s & 0x00ff00u) * a + (d & 0x00ff00u) * ia + 0x008000u;
    g = ((g + ((g >> 8) & 0x00ff00u)) >> 8) & 0x00ff00u;
    return (a + Mul255(d >> 24, ia)) << 24 | rb | g;
}

enum class Write { Copy, Blend, TintCopy, TintBlend };

template <Write W>
inline void Put(std::uint32_t& d, std::uint32_t s, RasterTint tint) {
    if constexpr (W == Write::Copy) {
        d = s;
    } else if constexpr (W == Write::TintCopy) {
        // Used only for opaque texels with an opaque tint, so the stored alpha is set to 255.
        d = Modulate(s, tint) | 0xff000000u;
    } else {
        if constexpr (W == Write::TintBlend) s = Modulate(s, tint);
        const std::uint32_t a = s >> 24;
        // Both shortcuts give what Over would: alpha 0 leaves d as it is and alpha 255 replaces
        // it.
        if (a == 0) return;
        d = a == 255 ? s : Over(s, d);
    }
}

// Where the texels of a span come from, in the order its pixels take them.
struct Straight {  // texel for pixel
    const std::uint32_t* t;
    std::uint32_t Next() { return *t++; }
};
struct Stepped {  // along one row of the texture, inside the region
    const std::uint32_t* row;
    long long u, du;
    std::uint32_t Next() {
        const std::uint32_t p = row[u >> 16];
        u += du;
        return p;
    }
};
struct SteppedClamped {
    const std::uint32_t* row;
    long long u, du;
    int rx0, rx1;
    std::uint32_t Next() {
        const std::uint32_t p = row[std::clamp(static_cast<int>(u >> 16), rx0, rx1 - 1)];
        u += du;
        return p;
    }
};
struct Walked {  // across the texture's rows, inside the region
    const std::uint32_t* pixels;
    std::ptrdiff_t pitch;
    long long u, v, du, dv;
    std::uint32_t Next() {
        const std::uint32_t p = pixels[(v >> 16) * pitch + (u >> 16)];
        u += du, v += dv;
        return p;
    }
};
struct WalkedClamped {
    const std::uint32_t* pixels;
    std::ptrdiff_t pitch;
    long long u, v, du, dv;
    int rx0, rx1, ry0, ry1;
    std::uint32_t Next() {
        const int tx = std::clamp(static_cast<int>(u >> 16), rx0, rx1 - 1);
        const int ty = std::clamp(static_cast<int>(v >> 16), ry0, ry1 - 1);
        u += du, v += dv;
        return pixels[static_cast<std::ptrdiff_t>(ty) * pitch + tx];
    }
};
struct Solid {  // a plain quad
    std::uint32_t color;
    std::uint32_t Next() const { return color; }
};

#if defined(__SSE2__)
// Four pixels at a time, in 16-bit lanes (two pixels a register): the same arithmetic as Mul255,
// Modulate and Over, lane for lane, so the picture does not depend on which path drew a pixel.
constexpr bool kHasLanes = true;

struct Lanes {
    __m128i tint;  // b, g, r, a of the tint, twice
};

inline Lanes LanesOf(RasterTint t) { return {_mm_set_epi16(t.a, t.r, t.g, t.b, t.a, t.r, t.g, t.b)}; }

// x / 255, rounded, for x up to 255 * 255: (y + (y >> 8)) >> 8 with y = x + 128 is (y * 257) >> 16
// for every 16-bit y.
inline __m128i Div255(__m128i x) { return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257)); }

template <class Source>
inline __m128i Next4(Source& s) {
    const std::uint32_t p0 = s.Next(), p1 = s.Next(), p2 = s.Next(), p3 = s.Next();
    return _mm_set_epi32(static_cast<int>(p3), static_cast<int>(p2), static_cast<int>(p1), static_cast<int>(p0));
}
inline __m128i Next4(Straight& s) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.t));
    s.t += 4;
    return p;
}
inline __m128i Next4(const Solid& s) { return _mm_set1_epi32(static_cast<int>(s.color)); }

// A turned span whose texel coordinates and texture pitch fit in 15 bits: the four texels' places
// are found in lanes, (u >> 16) + (v >> 16) * pitch as one multiply-add of 16-bit halves.
struct WalkedLanes {
    Walked w;  // kept in step, for the pixels after the last four
    __m128i u4, v4, du4, dv4, pitchPairs;
    explicit WalkedLanes(const Walked& walk) : w(walk) {
        auto four = [](long long at, long long step) {
            return _mm_set_epi32(static_cast<int>(at + 3 * step), static_cast<int>(at + 2 * step), static_cast<int>(at + step),
                                 static_cast<int>(at));
        };
        u4 = four(w.u, w.du), v4 = four(w.v, w.dv);
        du4 = _mm_set1_epi32(static_cast<int>(4 * w.du)), dv4 = _mm_set1_epi32(static_cast<int>(4 * w.dv));
        pitchPairs = _mm_set1_epi32(static_cast<int>(w.pitch << 16 | 1));
    }
    static bool Fits(const RasterTexture& t) { return t.width < 32768 && t.height < 32768 && t.pitch < 32768; }
    std::uint32_t Next() { return w.Next(); }
};
inline __m128i Next4(WalkedLanes& s) {
    const __m128i texel = _mm_or_si128(_mm_srli_epi32(s.u4, 16), _mm_and_si128(s.v4, _mm_set1_epi32(static_cast<int>(0xffff0000u))));
    const __m128i at = _mm_madd_epi16(texel, s.pitchPairs);
    s.u4 = _mm_add_epi32(s.u4, s.du4), s.v4 = _mm_add_epi32(s.v4, s.dv4);
    s.w.u += 4 * s.w.du, s.w.v += 4 * s.w.dv;
    const std::uint32_t* px = s.w.pixels;
    const __m128i p0 = _mm_cvtsi32_si128(static_cast<int>(px[_mm_cvtsi128_si32(at)]));
    const __m128i p1 = _mm_cvtsi32_si128(static_cast<int>(px[_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0x55))]));
    const __m128i p2 = _mm_cvtsi32_si128(static_cast<int>(px[_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0xaa))]));
    const __m128i p3 = _mm_cvtsi32_si128(static_cast<int>(px[_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0xff))]));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(p0, p1), _mm_unpacklo_epi32(p2, p3));
}

// Over for the four pixels in two halves: colour s * a + d * (255 - a), written d * 255 + (s - d) * a,
// which 16-bit lanes hold exactly (the wrapped products add up to the true sum, at most 255 * 255);
// alpha 255 * a + d * (255 - a), the same sum with 255 in the source's alpha lane.
inline __m128i OverHalves(__m128i slo, __m128i shi, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    auto half = [&](__m128i s, __m128i dh) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        s = _mm_or_si128(s, alphaLanes);
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, dh), a), _mm_sub_epi16(_mm_slli_epi16(dh, 8), dh));
        return Div255(sum);
    };
    return _mm_packus_epi16(half(slo, _mm_unpacklo_epi8(d, zero)), half(shi, _mm_unpackhi_epi8(d, zero)));
}

// Whether all four pixels have alpha 0, or all 255.
inline bool AllClear(__m128i s) { return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128())) == 0xffff; }
inline bool AllSolid(__m128i s) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(255))) == 0xffff;
}

template <Write W, bool Shortcuts>
inline void Put4(std::uint32_t* out, __m128i s, const Lanes& l) {
    auto* at = reinterpret_cast<__m128i*>(out);
    if constexpr (W == Write::Copy) {
        _mm_storeu_si128(at, s);
        return;
    } else {
        // Clear and solid runs (most of a sprite) need no arithmetic.
        if constexpr (Shortcuts && (W == Write::Blend || W == Write::TintBlend)) {
            if (AllClear(s)) return;
        }
        if constexpr (Shortcuts && W == Write::Blend) {
            if (AllSolid(s)) {
                _mm_storeu_si128(at, s);
                return;
            }
        }
        const __m128i zero = _mm_setzero_si128();
        __m128i lo = _mm_unpacklo_epi8(s, zero), hi = _mm_unpackhi_epi8(s, zero);
        if constexpr (W == Write::TintCopy || W == Write::TintBlend) {
            lo = Div255(_mm_mullo_epi16(lo, l.tint));
            hi = Div255(_mm_mullo_epi16(hi, l.tint));
        }
        if constexpr (W == Write::TintCopy) {
            _mm_storeu_si128(at, _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xff000000u))));
        } else {
            _mm_storeu_si128(at, OverHalves(lo, hi, _mm_loadu_si128(at)));
        }
    }
}
#else
constexpr bool kHasLanes = false;
struct Lanes {};
inline Lanes LanesOf(RasterTint) { return {}; }
#endif

// Writes n pixels from `source` into out[0, n): four at a time in lanes where the target has them
// and `lanes` asks for them, the rest one by one.
template <Write W, bool Lanes4, class Source>
inline void Run(std::uint32_t* out, int n, RasterTint tint, [[maybe_unused]] const Lanes& lanes, Source source) {
    int k = 0;
#if defined(__SSE2__)
    if constexpr (Lanes4) {
        if constexpr (W == Write::Copy && std::is_same_v<Source, Straight>) {
            std::memcpy(out, source.t, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
            return;
        }
        // A turned span crosses the art's clear and solid runs every few pixels: testing for them
        // costs it more in missed branches than it saves.
        constexpr bool shortcuts = !std::is_same_v<Source, WalkedLanes>;
        for (; k + 4 <= n; k += 4) Put4<W, shortcuts>(out + k, Next4(source), lanes);
    }
#endif
    if constexpr (W == Write::Copy && std::is_same_v<Source, Straight>) {
        std::memcpy(out + k, source.t, static_cast<std::size_t>(n - k) * sizeof(std::uint32_t));
    } else {
        for (; k < n; ++k) Put<W>(out[k], source.Next(), tint);
    }
}

// One row of pixels [x0, x1) at texture coordinates (u, v) + k * (du, dv), 16.16 fixed point.
template <Write W, bool Lanes4>
void Span(std::uint32_t* row, int x0, int x1, const RasterTexture& tex, long long u, long long v, long long du, long long dv,
          int rx0, int rx1, int ry0, int ry1, RasterTint tint, const Lanes& lanes) {
    const int n = x1 - x0;
    std::uint32_t* out = row + x0;
    // The texel coordinates move along a line, so the ends of the span bound all of them.
    const long long uEnd = u + du * (n - 1), vEnd = v + dv * (n - 1);
    const bool across = std::min(u, uEnd) >> 16 >= rx0 && std::max(u, uEnd) >> 16 < rx1;
    if (dv == 0) {
        const int ty = std::clamp(static_cast<int>(v >> 16), ry0, ry1 - 1);
        const std::uint32_t* src = tex.pixels + static_cast<std::ptrdiff_t>(ty) * tex.pitch;
        if (!across) return Run<W, Lanes4>(out, n, tint, lanes, SteppedClamped{src, u, du, rx0, rx1});
        if (du == 65536) return Run<W, Lanes4>(out, n, tint, lanes, Straight{src + (u >> 16)});
        return Run<W, Lanes4>(out, n, tint, lanes, Stepped{src, u, du});
    }
    const bool inside = across && std::min(v, vEnd) >> 16 >= ry0 && std::max(v, vEnd) >> 16 < ry1;
    if (inside) {
        const Walked walk{tex.pixels, tex.pitch, u, v, du, dv};
#if defined(__SSE2__)
        if (Lanes4 && n >= 4 && WalkedLanes::Fits(tex)) return Run<W, Lanes4>(out, n, tint, lanes, WalkedLanes(walk));
#endif
        return Run<W, Lanes4>(out, n, tint, lanes, walk);
    }
    Run<W, Lanes4>(out, n, tint, lanes, WalkedClamped{tex.pixels, tex.pitch, u, v, du, dv, rx0, rx1, ry0, ry1});
}

// floor(x) and ceil(x) as integers, for x well inside the range of long long: std::floor is a
// library call on the SSE2 baseline, and a row's set-up takes several.
inline long long FloorToInt(double x) {
    const long long i = static_cast<long long>(x);
    return i - (static_cast<double>(i) > x);
}
inline long long CeilToInt(double x) {
    const long long i = static_cast<long long>(x);
    return i + (static_cast<double>(i) < x);
}

// An edge of the outline, held the way each row's crossing is worked out: the edge from a to b
// crosses the centre line at a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y), the differences taken
// in float as the corners are, and an upright edge at its own x, which that formula gives too.
struct Edge {
    float ay, by;
    double ax, dx, dy, slope;
    bool upright;
    // The first pixel whose centre lies right of the crossing: ceil(x - 0.5). The crossing is taken
    // along the slope, a multiply, within far less than a millionth of a pixel of the formula's;
    // only a crossing that close to a pixel's centre pays for the formula's division.
    long long Pixel(double yc) const {
        if (upright) return CeilToInt(ax - 0.5);
        const double near = ax + (yc - ay) * slope - 0.5;
        const long long i = CeilToInt(near);
        const double gap = static_cast<double>(i) - near;
        if (gap > 1e-6 && gap < 1 - 1e-6) return i;
        return CeilToInt(ax + (yc - ay) * dx / dy - 0.5);
    }
};

template <bool Lanes4>
void Rows(const RasterImage& target, const RasterCommand& c, int rowBegin, int rowEnd) {
    const int row0 = std::max(c.row0, rowBegin), row1 = std::min(c.row1, rowEnd);
    if (row0 >= row1 || !target.pixels) return;
    const Write mode = c.tint.white() ? (c.copy ? Write::Copy : Write::Blend) : (c.copy ? Write::TintCopy : Write::TintBlend);
    const std::uint32_t plain = static_cast<std::uint32_t>(c.tint.a) << 24 | static_cast<std::uint32_t>(c.tint.r) << 16 |
                                static_cast<std::uint32_t>(c.tint.g) << 8 | c.tint.b;
    const Lanes lanes = LanesOf(c.tint);
    constexpr double kOne = 65536.0;
    const long long du = FloorToInt(c.ux * kOne + 0.5), dv = FloorToInt(c.vx * kOne + 0.5);
    const ClipPolygon& p = c.shown;
    Edge edges[ClipPolygon::kMaxCorners];
    for (int i = 0; i < p.n; ++i) {
        const ClipVertex& a = p.v[i];
        const ClipVertex& b = p.v[i + 1 == p.n ? 0 : i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        edges[i] = {a.y, b.y, a.x, dx, dy, dy != 0 ? dx / dy : 0, a.x == b.x};
    }
    // The edges a row's centre line crosses change only where it passes a corner: they are found
    // again there, not on every row.
    int crossing[ClipPolygon::kMaxCorners];
    int crossings = 0;
    double nextCorner = -1e300;
    for (int y = row0; y < row1; ++y) {
        const double yc = y + 0.5;
        if (yc >= nextCorner) {
            crossings = 0;
            nextCorner = 1e300;
            for (int i = 0; i < p.n; ++i) {
                const Edge& e = edges[i];
                if ((e.ay <= yc) != (e.by <= yc)) crossing[crossings++] = i;
                if (e.ay > yc) nextCorner = std::min(nextCorner, static_cast<double>(e.ay));
            }
        }
        // The row's pixels are those from the leftmost crossing's first pixel to the rightmost's
        // (ceil commutes with min and max).
        if (crossings == 0) continue;
        long long left = edges[crossing[0]].Pixel(yc), right = left;
        for (int k = 1; k < crossings; ++k) {
            const long long x = edges[crossing[k]].Pixel(yc);
            left = std::min(left, x), right = std::max(right, x);
        }
        const int x0 = static_cast<int>(std::max(0LL, left));
        const int x1 = static_cast<int>(std::min(static_cast<long long>(target.width), right));
        if (x0 >= x1) continue;
        std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        if (!c.textured) {
            if (c.copy) {
                std::fill(row + x0, row + x1, plain);
            } else {
                Run<Write::Blend, Lanes4>(row + x0, x1 - x0, c.tint, lanes, Solid{plain});
            }
            continue;
        }
        const double xc = x0 + 0.5;
        const long long u = FloorToInt((c.ux * xc + c.uy * yc + c.uc) * kOne + 0.5);
        const long long v = FloorToInt((c.vx * xc + c.vy * yc + c.vc) * kOne + 0.5);
        const RasterTexture& t = c.texture;
        switch (mode) {
            case Write::Copy: Span<Write::Copy, Lanes4>(row, x0, x1, t, u, v, du, dv, c.rx0, c.rx1, c.ry0, c.ry1, c.tint, lanes); break;
            case Write::Blend: Span<Write::Blend, Lanes4>(row, x0, x1, t, u, v, du, dv, c.rx0, c.rx1, c.ry0, c.ry1, c.tint, lanes); break;
            case Write::TintCopy:
                Span<Write::TintCopy, Lanes4>(row, x0, x1, t, u, v, du, dv, c.rx0, c.rx1, c.ry0, c.ry1, c.tint, lanes);
                break;
            case Write::TintBlend:
                Span<Write::TintBlend, Lanes4>(row, x0, x1, t, u, v, du, dv, c.rx0, c.rx1, c.ry0, c.ry1, c.tint, lanes);
                break;
        }
    }
}

}  // namespace

std::uint32_t BlendOver(std::uint32_t s, std::uint32_t d) { return Over(s, d); }

bool PrepareQuad(const ClipPolygon& quad, const ClipPolygon& shown, const RasterTexture* texture, const PixelRect& region,
                 RasterTint tint, bool opaque, int targetHeight, RasterCommand& out) {
    if (shown.n < 3) return false;
    // Texture coordinates are an affine function of the target point, fixed by three corners.
    const ClipVertex& o = quad.v[0];
    const double e1x = quad.v[3].x - o.x, e1y = quad.v[3].y - o.y;  // along the bottom edge
    const double e2x = quad.v[1].x - o.x, e2y = quad.v[1].y - o.y;  // up the left edge
    const double det = e1x * e2y - e1y * e2x;
    if (std::fabs(det) < 1e-9) return false;
    auto gradient = [&](double a0, double a1, double a2, double& ax, double& ay, double& ac) {
        const double d1 = a1 - a0, d2 = a2 - a0;
        ax = (d1 * e2y - d2 * e1y) / det;
        ay = (d2 * e1x - d1 * e2x) / det;
        ac = a0 - ax * o.x - ay * o.y;
    };
    gradient(o.u, quad.v[3].u, quad.v[1].u, out.ux, out.uy, out.uc);
    gradient(o.v, quad.v[3].v, quad.v[1].v, out.vx, out.vy, out.vc);
    out.textured = texture != nullptr;
    if (texture) {
        out.texture = *texture;
        out.rx0 = std::clamp(static_cast<int>(std::floor(region.x)), 0, texture->width - 1);
        out.ry0 = std::clamp(static_cast<int>(std::floor(region.y)), 0, texture->height - 1);
        out.rx1 = std::clamp(static_cast<int>(std::ceil(region.x + region.w)), out.rx0 + 1, texture->width);
        out.ry1 = std::clamp(static_cast<int>(std::ceil(region.y + region.h)), out.ry0 + 1, texture->height);
    }
    out.tint = tint;
    out.copy = opaque && tint.a == 255;
    out.shown = shown;
    out.area = std::fabs(SignedArea(shown));
    float minY = shown.v[0].y, maxY = shown.v[0].y;
    for (int i = 1; i < shown.n; ++i) minY = std::min(minY, shown.v[i].y), maxY = std::max(maxY, shown.v[i].y);
    out.row0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5f)));
    out.row1 = std::min(targetHeight, static_cast<int>(std::ceil(maxY - 0.5f)));
    return out.row0 < out.row1;
}

bool CopiesRowsOfTexels(const RasterCommand& c) {
    constexpr double kOne = 65536.0;
    return c.textured && c.copy && c.tint.white() && FloorToInt(c.ux * kOne + 0.5) == 65536 && FloorToInt(c.vx * kOne + 0.5) == 0;
}

bool OverwritesColumns(const RasterCommand& c, const RasterImage& target, int& x0, int& x1) {
    if (!c.copy || c.row0 > 0 || c.row1 < target.height) return false;
    const ClipPolygon& p = c.shown;
    float minX = p.v[0].x, maxX = p.v[0].x, minY = p.v[0].y, maxY = p.v[0].y;
    for (int i = 1; i < p.n; ++i) {
        minX = std::min(minX, p.v[i].x), maxX = std::max(maxX, p.v[i].x);
        minY = std::min(minY, p.v[i].y), maxY = std::max(maxY, p.v[i].y);
    }
    // Every corner on a corner of the bounding box, all four of them taken: the polygon is that box,
    // its sides upright, and each row's span is the one Rows finds for upright edges.
    int corners = 0;
    for (int i = 0; i < p.n; ++i) {
        const ClipVertex& v = p.v[i];
        if ((v.x != minX && v.x != maxX) || (v.y != minY && v.y != maxY)) return false;
        corners |= 1 << ((v.x == maxX ? 1 : 0) + (v.y == maxY ? 2 : 0));
    }
    if (corners != 15) return false;
    x0 = static_cast<int>(std::clamp(CeilToInt(static_cast<double>(minX) - 0.5), 0LL, static_cast<long long>(target.width)));
    x1 = static_cast<int>(std::clamp(CeilToInt(static_cast<double>(maxX) - 0.5), 0LL, static_cast<long long>(target.width)));
    return x0 < x1;
}

void RasterRows(const RasterImage& target, const RasterCommand& command, int rowBegin, int rowEnd) {
    Rows<kHasLanes>(target, command, rowBegin, rowEnd);
}

void RasterRowsPixelByPixel(const RasterImage& target, const RasterCommand& command, int rowBegin, int rowEnd) {
    Rows<false>(target, command, rowBegin, rowEnd);
}

}  // namespace engine::render_detail
