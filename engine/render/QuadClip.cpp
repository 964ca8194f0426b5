#include "engine/render/QuadClip.h"

namespace engine::render_detail {
namespace {

enum Field { kX, kY, kU, kV };

float& At(ClipVertex& c, Field f) { return f == kX ? c.x : f == kY ? c.y : f == kU ? c.u : c.v; }
float At(const ClipVertex& c, Field f) { return f == kX ? c.x : f == kY ? c.y : f == kU ? c.u : c.v; }

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
}

// Keeps the part of the polygon where `field` is on the `keepBelow` side of `bound`
// (Sutherland-Hodgman). A cut corner gets exactly the bound, so neighbouring cells agree on their
// common corners and nothing pokes out of the rectangle by a rounding error.
void ClipEdge(const ClipPolygon& in, ClipPolygon& out, Field field, float bound, bool keepBelow) {
    out.n = 0;
    auto inside = [&](const ClipVertex& c) { return keepBelow ? At(c, field) <= bound : At(c, field) >= bound; };
    for (int i = 0; i < in.n && out.n + 2 <= ClipPolygon::kMaxCorners; ++i) {
        const ClipVertex& a = in.v[i];
        const ClipVertex& b = in.v[(i + 1) % in.n];
        const bool ina = inside(a), inb = inside(b);
        if (ina) out.v[out.n++] = a;
        if (ina != inb) {
            ClipVertex c = Lerp(a, b, (bound - At(a, field)) / (At(b, field) - At(a, field)));
            At(c, field) = bound;
            out.v[out.n++] = c;
        }
    }
}

}  // namespace

void ClipToRect(const ClipPolygon& in, const TargetRect& r, ClipPolygon& out, bool inTexels) {
    const Field a = inTexels ? kU : kX, b = inTexels ? kV : kY;
    ClipPolygon tmp;
    ClipEdge(in, tmp, a, r.x0, false);
    ClipEdge(tmp, out, a, r.x1, true);
    ClipEdge(out, tmp, b, r.y0, false);
    ClipEdge(tmp, out, b, r.y1, true);
    if (out.n < 3) out.n = 0;
}

float SignedArea(const ClipPolygon& p, bool inTexels) {
    const Field a = inTexels ? kU : kX, b = inTexels ? kV : kY;
    float twice = 0;
    for (int i = 0; i < p.n; ++i) {
        const ClipVertex& c = p.v[i];
        const ClipVertex& d = p.v[(i + 1) % p.n];
        twice += At(c, a) * At(d, b) - At(d, a) * At(c, b);
    }
    return twice * 0.5f;
}

float MaxPieceArea(float maxTexel) {
    // SDL's product is 8 x area (doubled, and in half pixels squared) x texel; staying under half
    // of 2^31 leaves room for its rounding of the corners.
    return 1073741824.0f / (8.0f * std::max(1.0f, maxTexel));
}

}  // namespace engine::render_detail
