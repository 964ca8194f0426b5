#include "engine/render/SoftRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::render_detail {
namespace {

// x * t / 255, rounded.
inline std::uint32_t Mul255(std::uint32_t x, std::uint32_t t) {
    const std::uint32_t p = x * t + 128;
    return (p + (p >> 8)) >> 8;
}

inline std::uint32_t Modulate(std::uint32_t s, RasterTint t) {
    return Mul255(s >> 24, t.a) << 24 | Mul255((s >> 16) & 255u, t.r) << 16 | Mul255((s >> 8) & 255u, t.g) << 8 |
           Mul255(s & 255u, t.b);
}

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
        d = Modulate(s, tint) | 0xff000000u;
    } else {
        if constexpr (W == Write::TintBlend) s = Modulate(s, tint);
        const std::uint32_t a = s >> 24;
        if (a == 0) return;
        d = a == 255 ? s : Over(s, d);
    }
}

#if defined(__SSE2__)
// Four pixels at a time, in 16-bit lanes (two pixels a register): the same arithmetic as Mul255,
// Modulate and Over, lane for lane, so the picture does not depend on which path drew a pixel.
struct Lanes {
    __m128i tint;  // b, g, r, a of the tint, twice
};

inline Lanes LanesOf(RasterTint t) {
    return {_mm_set_epi16(t.a, t.r, t.g, t.b, t.a, t.r, t.g, t.b)};
}

// (x + 128 + ((x + 128) >> 8)) >> 8 of each lane: x / 255, rounded.
inline __m128i Div255(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

inline __m128i ModulateHalf(__m128i s, const Lanes& l) { return Div255(_mm_mullo_epi16(s, l.tint)); }

// Over for the two pixels of each half: colour s * a + d * (255 - a), alpha 255 * a + d * (255 - a).
inline __m128i OverHalf(__m128i s, __m128i d) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    const __m128i sourceWeight = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
    const __m128i destWeight = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return Div255(_mm_add_epi16(_mm_mullo_epi16(s, sourceWeight), _mm_mullo_epi16(d, destWeight)));
}

template <Write W>
inline __m128i Put4(__m128i s, __m128i d, const Lanes& l) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = _mm_unpacklo_epi8(s, zero), hi = _mm_unpackhi_epi8(s, zero);
    if constexpr (W == Write::TintCopy || W == Write::TintBlend) lo = ModulateHalf(lo, l), hi = ModulateHalf(hi, l);
    if constexpr (W == Write::TintCopy) return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xff000000u)));
    lo = OverHalf(lo, _mm_unpacklo_epi8(d, zero));
    hi = OverHalf(hi, _mm_unpackhi_epi8(d, zero));
    return _mm_packus_epi16(lo, hi);
}
#else
struct Lanes {};
inline Lanes LanesOf(RasterTint) { return {}; }
#endif

// Writes n pixels from `fetch` (called once a pixel, in order) into out[0, n).
template <Write W, class Fetch>
inline void Run(std::uint32_t* out, int n, RasterTint tint, [[maybe_unused]] const Lanes& lanes, Fetch&& fetch) {
    int k = 0;
#if defined(__SSE2__)
    if constexpr (W != Write::Copy) {
        const __m128i zero = _mm_setzero_si128();
        for (; k + 4 <= n; k += 4) {
            const std::uint32_t p0 = fetch(), p1 = fetch(), p2 = fetch(), p3 = fetch();
            const __m128i s = _mm_set_epi32(static_cast<int>(p3), static_cast<int>(p2), static_cast<int>(p1), static_cast<int>(p0));
            auto* at = reinterpret_cast<__m128i*>(out + k);
            if constexpr (W == Write::Blend) {
                // Clear and solid runs (most of a sprite) need no arithmetic.
                const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero));
                if (clear == 0xffff) continue;
                if (clear == 0 && (p0 & p1 & p2 & p3) >> 24 == 255) {
                    _mm_storeu_si128(at, s);
                    continue;
                }
            }
            _mm_storeu_si128(at, Put4<W>(s, _mm_loadu_si128(at), lanes));
        }
    }
#endif
    for (; k < n; ++k) Put<W>(out[k], fetch(), tint);
}

// One row of pixels [x0, x1) at texture coordinates (u, v) + k * (du, dv), 16.16 fixed point.
template <Write W>
void Span(std::uint32_t* row, int x0, int x1, const RasterTexture& tex, long long u, long long v, long long du, long long dv,
          int rx0, int rx1, int ry0, int ry1, RasterTint tint, const Lanes& lanes) {
    const int n = x1 - x0;
    std::uint32_t* out = row + x0;
    // The texel coordinates move along a line, so the ends of the span bound all of them.
    const long long uEnd = u + du * (n - 1), vEnd = v + dv * (n - 1);
    const bool inside = std::min(u, uEnd) >> 16 >= rx0 && std::max(u, uEnd) >> 16 < rx1 && std::min(v, vEnd) >> 16 >= ry0 &&
                        std::max(v, vEnd) >> 16 < ry1;
    if (dv == 0) {
        const int ty = std::clamp(static_cast<int>(v >> 16), ry0, ry1 - 1);
        const std::uint32_t* src = tex.pixels + static_cast<std::ptrdiff_t>(ty) * tex.pitch;
        const bool across = std::min(u, uEnd) >> 16 >= rx0 && std::max(u, uEnd) >> 16 < rx1;
        if (du == 65536 && across) {
            // Texel for pixel: a straight run.
            const std::uint32_t* t = src + (u >> 16);
            if constexpr (W == Write::Copy) {
                std::memcpy(out, t, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
            } else {
                Run<W>(out, n, tint, lanes, [&t] { return *t++; });
            }
            return;
        }
        if (across) {
            Run<W>(out, n, tint, lanes, [&] {
                const std::uint32_t p = src[u >> 16];
                u += du;
                return p;
            });
            return;
        }
        Run<W>(out, n, tint, lanes, [&] {
            const std::uint32_t p = src[std::clamp(static_cast<int>(u >> 16), rx0, rx1 - 1)];
            u += du;
            return p;
        });
        return;
    }
    const std::ptrdiff_t pitch = tex.pitch;
    if (inside) {
        Run<W>(out, n, tint, lanes, [&] {
            const std::uint32_t p = tex.pixels[(v >> 16) * pitch + (u >> 16)];
            u += du, v += dv;
            return p;
        });
        return;
    }
    Run<W>(out, n, tint, lanes, [&] {
        const int tx = std::clamp(static_cast<int>(u >> 16), rx0, rx1 - 1);
        const int ty = std::clamp(static_cast<int>(v >> 16), ry0, ry1 - 1);
        u += du, v += dv;
        return tex.pixels[static_cast<std::ptrdiff_t>(ty) * pitch + tx];
    });
}

template <Write W>
void Fill(std::uint32_t* row, int x0, int x1, std::uint32_t color) {
    if constexpr (W == Write::Copy) {
        std::fill(row + x0, row + x1, color);
    } else {
        for (int x = x0; x < x1; ++x) row[x] = Over(color, row[x]);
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

void RasterRows(const RasterImage& target, const RasterCommand& c, int rowBegin, int rowEnd) {
    const int row0 = std::max(c.row0, rowBegin), row1 = std::min(c.row1, rowEnd);
    if (row0 >= row1 || !target.pixels) return;
    const Write mode = c.tint.white() ? (c.copy ? Write::Copy : Write::Blend) : (c.copy ? Write::TintCopy : Write::TintBlend);
    const std::uint32_t plain = static_cast<std::uint32_t>(c.tint.a) << 24 | static_cast<std::uint32_t>(c.tint.r) << 16 |
                                static_cast<std::uint32_t>(c.tint.g) << 8 | c.tint.b;
    const Lanes lanes = LanesOf(c.tint);
    constexpr double kOne = 65536.0;
    const long long du = static_cast<long long>(std::floor(c.ux * kOne + 0.5)), dv = static_cast<long long>(std::floor(c.vx * kOne + 0.5));
    const ClipPolygon& p = c.shown;
    for (int y = row0; y < row1; ++y) {
        const double yc = y + 0.5;
        // Where the row's centre line crosses the convex outline.
        double xl = 1e30, xr = -1e30;
        for (int i = 0; i < p.n; ++i) {
            const ClipVertex& a = p.v[i];
            const ClipVertex& b = p.v[i + 1 == p.n ? 0 : i + 1];
            if ((a.y <= yc) == (b.y <= yc)) continue;
            const double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
            xl = std::min(xl, x), xr = std::max(xr, x);
        }
        if (xl > xr) continue;
        const int x0 = std::max(0, static_cast<int>(std::ceil(xl - 0.5)));
        const int x1 = std::min(target.width, static_cast<int>(std::ceil(xr - 0.5)));
        if (x0 >= x1) continue;
        std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        if (!c.textured) {
            if (c.copy) {
                Fill<Write::Copy>(row, x0, x1, plain);
            } else {
                Fill<Write::Blend>(row, x0, x1, plain);
            }
            continue;
        }
        const double xc = x0 + 0.5;
        const long long u = static_cast<long long>(std::floor((c.ux * xc + c.uy * yc + c.uc) * kOne + 0.5));
        const long long v = static_cast<long long>(std::floor((c.vx * xc + c.vy * yc + c.vc) * kOne + 0.5));
        const RasterTexture& t = c.texture;
        switch (mode) {
            case Write::Copy: Span<Write::Copy>(row, x0, x1, t, u, v, du, dv, c.rx0, c.rx1, c.ry0, c.ry1, c.tint, lanes); break;
            case Write::Blend: Span<Write::Blend>(row, x0, x1, t, u, v, du, dv, c.rx0, c.rx1, c.ry0, c.ry1, c.tint, lanes); break;
            case Write::TintCopy: Span<Write::TintCopy>(row, x0, x1, t, u, v, du, dv, c.rx0, c.rx1, c.ry0, c.ry1, c.tint, lanes); break;
            case Write::TintBlend: Span<Write::TintBlend>(row, x0, x1, t, u, v, du, dv, c.rx0, c.rx1, c.ry0, c.ry1, c.tint, lanes); break;
        }
    }
}

}  // namespace engine::render_detail
