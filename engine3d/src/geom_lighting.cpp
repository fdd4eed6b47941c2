// Per-vertex lighting of the geometry pipeline: light records in the mesh's lighting space, the
// diffuse pass (emissive, ambient and diffuse light) and the specular pass.
#include <algorithm>
#include <cmath>

#include "engine3d/camera.h"
#include "engine3d/fast_sqrt.h"
#include "engine3d/frame.h"
#include "engine3d/geom_pipeline.h"
#include "engine3d/light.h"
#include "foundation/numeric.h"
#include "foundation/task.h"
#include "space_helpers.h"

namespace {

// CQuat serves as a colour here: x, y, z, w are red, green, blue, alpha. The product is per
// component, not a quaternion product.
CQuat Mul(const CQuat& a, const CQuat& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

void AddScaled(CQuat& acc, const CQuat& c, float s) {
    acc.x += c.x * s;
    acc.y += c.y * s;
    acc.z += c.z * s;
    acc.w += c.w * s;
}

// Truncation comes before the clamp, in signed form, so negatives can be caught: 254.9 gives 254,
// 300 gives 255 and -3 gives 0.
uint32_t Channel(float value) {
    const int32_t c = TruncateToInt32(value);
    return c < 0 ? 0u : c > 255 ? 255u : uint32_t(c);
}

// Components truncated and clamped to 0..255; alpha, red, green, blue from high to low.
uint32_t Pack(const CQuat& acc) {
    return Channel(acc.w) << 24 | Channel(acc.x) << 16 | Channel(acc.y) << 8 | Channel(acc.z);
}

// The emissive colour without lights: a component out of range (either way) gives 255.
uint32_t EmissiveChannel(float value) {
    // 0.5 gives 127. A value of -0.1 becomes -25 and therefore 255, where Channel would give 0.
    const int32_t c = TruncateToInt32(value * 255.0f);
    return c < 0 || c > 255 ? 255u : uint32_t(c);
}

// Reverses the layout of Pack. The components stay in 0..255, the scale in which the light sums
// are kept.
CQuat Unpack(uint32_t word) {
    return {float((word >> 16) & 0xFF), float((word >> 8) & 0xFF), float(word & 0xFF),
            float(word >> 24)};
}

// The light's base record: kind, colours x 255, spot terms.
CPreparedLight BaseRecord(const CLight& light) {
    CPreparedLight r;
    r.kind = light.m_Kind;
    // Scaling by 255 here lets the sums be packed without another multiplication. LightDiffuse
    // uses colourA for ambient and colourB for diffuse light; LightSpecular uses colourC.
    r.colourA = light.m_ColourA.Scale(255.0f);
    r.colourB = light.m_ColourB.Scale(255.0f);
    r.colourC = light.m_ColourC.Scale(255.0f);
    r.spotExponent = light.m_SpotExponent;
    r.cutoffCosine = light.m_SpotCosine;
    return r;
}

void SmoothRange(CPreparedLight& r, const CLight& light) {
    // For smooth-range lights the attenuation fields have another meaning: c0 is the inner radius
    // and c1 the outer one. A point light stores 1 / (c1 - c0) in c2, so radii 10 and 30 give
    // 0.05, and the two radii must differ.
    if (!(light.m_Kind & CLight::kSmoothRange)) return;
    r.c0 = light.m_Range;
    r.c1 = light.m_Attenuation1;
    r.c2 = light.m_Attenuation2;
    if (r.kind & CLight::kPoint)
        r.c2 = 1.0f / (r.c1 - r.c0);
    else if (r.kind & CLight::kSpot) {
        // spotExponent becomes the slope of a linear ramp between the two cone cosines: with 0.9
        // and 0.7 it is 1 / 0.2 = 5. c2 keeps the inner cosine.
        r.spotExponent = 1.0f / (light.m_Attenuation2 - light.m_SpotCosine);
        r.invOuterRadius = 1.0f / r.c1;
    }
}

// The light's -z axis (it shines along +z) turned into a frame's space.
CVector3 BackAlongLight(const CFrame& into, const CLight& light) {
    // Goes through world space: out of the light's frame, then into the target's by the inverse
    // rotation. The result points back towards the light, so its dot product with a normal facing
    // the light is positive.
    return into.GetWorldRotation().InvRotate(
        light.m_Frame.GetWorldRotation().Rotate({0.0f, 0.0f, -1.0f}));
}

} // namespace

// Keeps the pointer, so the light must stay alive as long as it is in the list. There is no check
// for duplicates: a light added twice shines twice.
void CGeomPipeline::AddLight(const CLight* light) {
    if (m_Lights.size() >= m_LightCapacity)
        Resize(m_VertexCapacity, m_FaceCapacity, m_RenderVertexCapacity, m_LightCapacity + 8);
    m_Lights.push_back(light);
}

void CGeomPipeline::ClearLights() {
    m_Lights.clear();
}

void CGeomPipeline::PrepareLights(CCamera& camera, CFrame& frame, const CMesh& mesh,
                                  uint32_t flags) {
    // The record array grows but is not shrunk here. Entries from m_PreparedCount on may be left
    // from earlier calls, which is why the passes loop up to the count and not the array size.
    m_PreparedCount = 0;
    if (m_PreparedLights.size() < m_Lights.size())
        m_PreparedLights.resize(m_Lights.size(), CPreparedLight{});
    frame.UpdateWorld();
    camera.m_Frame.UpdateWorld();
    // For rigid meshes the lights are brought into the mesh's space, so vertices and normals can
    // be used untransformed.
    if (!(flags & GeomPass::Deformable)) {
        for (const CLight* light : m_Lights) {
            // Skipped lights leave no gap, so m_PreparedCount can be lower than the number of
            // lights.
            if (light->m_Kind & CLight::kDeformableOnly) continue;
            // The cast is needed because UpdateWorld is called on the light's frame through a
            // const pointer.
            CLight& l = const_cast<CLight&>(*light);
            l.m_Frame.UpdateWorld();
            CPreparedLight r = BaseRecord(l);
            r.position = IntoFrame(frame, l.m_Frame.GetWorldPosition());
            if (r.kind & (CLight::kDirectional | CLight::kSpot))
                r.direction = BackAlongLight(frame, l);
            // One direction, from the centre of the bounds to the light, serves the whole mesh.
            if (r.kind & CLight::kPointAsDirectional)
                r.direction = r.position.Sub(mesh.m_Bounds.centre).FastNormalize();
            if (r.kind & 0x7000) {
                if ((r.kind & 0x7000) == CLight::kAttenuationConstant) {
                    // Constant attenuation alone is a plain light of a weaker colour.
                    r.kind &= ~0x7000;
                    // A range of 4 leaves a quarter of the diffuse colour. With the attenuation
                    // bits cleared, DiffuseTerm takes the cheaper plain case and does not divide
                    // per vertex.
                    r.colourB = r.colourB.Scale(1.0f / l.m_Range);
                } else {
                    r.c0 = l.m_Range;
                    r.c1 = l.m_Attenuation1;
                    r.c2 = l.m_Attenuation2;
                }
            }
            // Must come after the block above, as it replaces c0 to c2 for smooth-range lights.
            SmoothRange(r, l);
            m_PreparedLights[m_PreparedCount++] = r;
        }
        return;
    }
    // Deformable meshes are lit in camera space, where their transformed vertices already are. The
    // frame's position, not the bounds centre, stands for the mesh here.
    const CVector3 meshInCamera = IntoFrame(camera.m_Frame, frame.GetWorldPosition());
    for (const CLight* light : m_Lights) {
        CLight& l = const_cast<CLight&>(*light);
        l.m_Frame.UpdateWorld();
        CPreparedLight r = BaseRecord(l);
        // The coefficients are copied for every light, and constant attenuation is not folded into
        // the colour as it is for rigid meshes.
        r.c0 = l.m_Range;
        r.c1 = l.m_Attenuation1;
        r.c2 = l.m_Attenuation2;
        SmoothRange(r, l);
        r.position = IntoFrame(camera.m_Frame, l.m_Frame.GetWorldPosition());
        if (r.kind & (CLight::kDirectional | CLight::kSpot))
            r.direction = BackAlongLight(camera.m_Frame, l);
        if (r.kind & CLight::kPointAsDirectional)
            r.direction = r.position.Sub(meshInCamera).FastNormalize();
        m_PreparedLights[m_PreparedCount++] = r;
    }
}

void CGeomPipeline::DiffuseTerm(CQuat& acc, const CPreparedLight& r, const CVector3& p,
                                const CVector3& n) {
    // Vertex, normal and light record must be in the same space, the one PrepareLights chose. v
    // points from the vertex to the light.
    const CVector3 v = r.position.Sub(p);
    const float vv = v.Dot(v);
    // The mask drops bits that do not matter here, such as 0x100 for specular light: 0x108 is
    // handled as 0x8. What remains must match a case exactly.
    const int32_t kind = r.kind & 0x2000707F;
    // A vertex at the light's position has no distance to divide by: the light skips it.
    if (vv == 0.0f && kind != CLight::kDirectional && kind != CLight::kPointAsDirectional) return;
    switch (kind) {
    case 0x2:
    case 0x4: {
        // Just the stored direction counts for these kinds, which is why a vertex at the light's
        // position is not skipped for them above.
        const float c = n.Dot(r.direction);
        if (c > 0.0f) AddScaled(acc, r.diffuse, c);
        break;
    }
    case 0x8: {
        const float e = n.Dot(v);
        // v is not normalised, so dividing by its length turns the dot product into a cosine: 4
        // with vv = 25 gives 4 / 5 = 0.8. Testing the sign first spares the root for vertices
        // turned away.
        if (e > 0.0f) AddScaled(acc, r.diffuse, e / FastSqrt(vv));
        break;
    }
    case 0x10: {
        const float f = n.Dot(v);
        if (!(f > 0.0f)) break;
        const float d = FastSqrt(vv);
        // Cosine of the angle between the spot's axis and the line to the vertex. At or below the
        // cutoff there is no light; above it the power narrows the beam.
        const float k = r.direction.Dot(v) / d;
        if (k > r.cutoffCosine) AddScaled(acc, r.diffuse, std::pow(k, r.spotExponent) * f / d);
        break;
    }
    case 0x1008:
    case 0x3008:
    case 0x7008: {
        const float g = n.Dot(v);
        if (!(g > 0.0f)) break;
        const float d = FastSqrt(vv);
        // The outer d normalises g, the bracket is c0 + c1 * d + c2 * d * d. With g = 4, d = 5, c0
        // = 1, c1 = 0.2 and c2 = 0 the factor is 4 / (5 * 2) = 0.4.
        AddScaled(acc, r.diffuse, g / (d * (r.c0 + d * (d * r.c2 + r.c1))));
        break;
    }
    case 0x1010:
    case 0x3010:
    case 0x7010: {
        const float h = n.Dot(v);
        if (!(h > 0.0f)) break;
        const float t = r.direction.Dot(v);
        if (!(t > r.cutoffCosine)) break;
        const float d = FastSqrt(vv);
        AddScaled(acc, r.diffuse,
                  std::pow(t, r.spotExponent) * h / (d * (r.c0 + d * (d * r.c2 + r.c1))));
        break;
    }
    case 0x3004:
    case 0x5004:
    case 0x7004: {
        const float l = n.Dot(r.direction);
        // The angle comes from the fixed direction, so there is no extra division by the distance;
        // the distance enters through the attenuation alone.
        if (l > 0.0f) AddScaled(acc, r.diffuse, l / (std::sqrt(vv) * r.c1 + vv * r.c2 + r.c0));
        break;
    }
    case 0x5008: {
        const float o = n.Dot(v);
        if (!(o > 0.0f)) break;
        const float d = FastSqrt(vv);
        // This kind has no linear term: c1 is left out even though the record carries it.
        AddScaled(acc, r.diffuse, o / (d * (d * d * r.c2 + r.c0)));
        break;
    }
    case 0x5010: {
        const float u = n.Dot(v);
        if (!(u > 0.0f)) break;
        const float t = r.direction.Dot(v);
        if (!(t > r.cutoffCosine)) break;
        const float d = FastSqrt(vv);
        AddScaled(acc, r.diffuse, std::pow(t, r.spotExponent) * u / (d * (d * d * r.c2 + r.c0)));
        break;
    }
    case 0x20000008: {
        const float d = FastSqrt(p.Sub(r.position).LengthSq());
        if (!(d < r.c1) || d == 0.0f) break;
        const float g = n.Dot(v);
        if (!(g > 0.0f)) break;
        const float a = g / d;
        // Full strength up to the inner radius; nothing at or beyond the outer one, which the test
        // above has ruled out.
        if (d <= r.c0) {
            AddScaled(acc, r.diffuse, a);
        } else {
            // s runs from 0 at the inner radius to 1 at the outer, and the cubic fades without a
            // step at either end. With radii 10 and 30 and d = 20, s is 0.5 and the factor 1 -
            // 0.25 * 2 = 0.5.
            const float s = (d - r.c0) * r.c2;
            AddScaled(acc, r.diffuse, a * (1.0f - s * s * (3.0f - 2.0f * s)));
        }
        break;
    }
    case 0x20000010: {
        const float d = FastSqrt(p.Sub(r.position).LengthSq());
        if (!(d < r.c1) || d == 0.0f) break;
        const float g = n.Dot(v);
        if (!(g > 0.0f)) break;
        const float a = g / d;
        const float k = r.direction.Dot(v.Scale(1.0f / d));
        if (!(k > r.cutoffCosine)) break;
        // Falls linearly from 1 at the light to 0 at the outer radius, so 15 of 30 gives 0.5.
        const float fade = 1.0f - d * r.invOuterRadius;
        // c2 is the inner cosine here. Between cutoff and inner cosine the ramp rises from 0 to 1,
        // and at k = c2 both branches agree. With 0.7, 0.9 and k = 0.8 the ramp is 0.1 * 5 = 0.5.
        if (k > r.c2)
            AddScaled(acc, r.diffuse, a * k * fade);
        else
            AddScaled(acc, r.diffuse, a * k * ((k - r.cutoffCosine) * r.spotExponent) * fade);
        break;
    }
    // Kinds without a case add nothing here; ambient light is summed in LightDiffuse.
    default:
        break;
    }
}

void CGeomPipeline::SpecularTerm(CQuat& acc, const CPreparedLight& r, const CVector3& eye,
                                 const CVector3& p, const CVector3& n) {
    // Accepts specular lights that are plain or have one of four attenuation combinations; 0x2100,
    // for one, adds nothing.
    const int32_t kind = r.kind & 0x7100;
    if (kind != 0x100 && kind != 0x1100 && kind != 0x3100 && kind != 0x5100 && kind != 0x7100)
        return;
    const CVector3 l = r.position.Sub(p).FastNormalize();
    const float c = n.Dot(l);
    if (!(c > 0.0f)) return;
    const CVector3 v = eye.Sub(p).FastNormalize();
    // The half vector between the directions to the light and to the eye: the highlight peaks
    // where the normal lies along it. Both dot products must be positive, so pow gets a positive
    // base.
    const CVector3 h = l.FastNormalize().Add(v).FastNormalize();
    const float d = n.Dot(h);
    if (!(d > 0.0f)) return;
    const float power = std::pow(d, r.specularPower);
    if (kind == 0x100) {
        AddScaled(acc, r.specular, power);
        return;
    }
    const CVector3 toLight = r.position.Sub(p);
    const float distSq = toLight.Dot(toLight);
    float a = 0.0f;
    if (r.kind & 0x1000) a = r.c0;
    if (r.kind & 0x3000) a += std::sqrt(distSq) * r.c1;
    if (r.kind & 0x5000) a += distSq * r.c2;
    // A zero sum counts as no attenuation, which avoids a division by zero; a sum of 4 leaves a
    // quarter.
    AddScaled(acc, r.specular, power * (a == 0.0f ? 1.0f : 1.0f / a));
}

const uint32_t* CGeomPipeline::LightDiffuse(CCamera&, CFrame&, const CMesh& mesh, uint32_t flags) {
    const uint32_t* base = m_pDiffuseColours;
    // Groups beyond the shorter of the two lists are left alone.
    const size_t groups = std::min<size_t>(mesh.m_GroupRenderVertices.size(), m_Materials.size());
    if (m_PreparedCount == 0) {
        // Without lights the supplied colours are returned as they are, not copied into
        // m_DiffuseArray, so the result may point to either array.
        if (base != nullptr) return base;
        uint32_t start = 0;
        for (size_t g = 0; g < groups; ++g) {
            const uint32_t count = mesh.m_GroupRenderVertices[g];
            const CPipelineMaterial* material = m_Materials[g];
            if (material != nullptr) {
                const CQuat& e = material->emissive;
                const uint32_t word = EmissiveChannel(e.w) << 24 | EmissiveChannel(e.x) << 16 |
                                      EmissiveChannel(e.y) << 8 | EmissiveChannel(e.z);
                std::fill_n(m_DiffuseArray.begin() + start, count, word);
            }
            // start must advance even for a group without material, or the later groups would
            // write to the wrong render vertices.
            start += count;
        }
        return m_DiffuseArray.data();
    }
    const bool deformable = flags & GeomPass::Deformable;
    if (deformable) {
        m_NormalTimer.start = GetClockTime();
        RebuildNormals(mesh);
        m_NormalTimer.total += GetClockTime() - m_NormalTimer.start;
    }
    // The ambient sum does not depend on the material, so it is formed once and multiplied per
    // group.
    CQuat ambient{0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < m_PreparedCount; ++i)
        if (m_PreparedLights[i].kind & CLight::kAmbient)
            ambient.AddInPlace(m_PreparedLights[i].colourA);
    uint32_t start = 0;
    for (size_t g = 0; g < groups; ++g) {
        const uint32_t count = mesh.m_GroupRenderVertices[g];
        const CPipelineMaterial* material = m_Materials[g];
        if (material == nullptr) {
            start += count;
            continue;
        }
        // Supplied vertex colours take the place of the emissive colour. Emissive is scaled by 255
        // to match the light colours.
        CQuat groupBase =
            base == nullptr ? material->emissive.Scale(255.0f) : CQuat{0.0f, 0.0f, 0.0f, 0.0f};
        groupBase.AddInPlace(Mul(ambient, material->ambient));
        // The product is stored in the shared light records and replaced for each group, so a
        // group's vertices must be lit before the next group starts.
        for (uint32_t i = 0; i < m_PreparedCount; ++i)
            m_PreparedLights[i].diffuse = Mul(material->diffuse, m_PreparedLights[i].colourB);
        for (uint32_t r = start; r < start + count; ++r) {
            const uint16_t vertex = mesh.m_RenderVertexPositions[r];
            // 0xB0 covers the mark 0x80 and the far and near bits 0x20 and 0x10. Code 0x84 or 0x10
            // is lit; 0x04 is skipped and its old word stays in the array.
            if (!(m_VertexCodes[vertex] & 0xB0)) continue;
            CQuat acc = groupBase;
            if (base != nullptr) acc.AddInPlace(Unpack(base[r]));
            CVector3 p, n;
            // Positions are indexed by vertex. Rigid normals are indexed by render vertex, rebuilt
            // ones through m_RenderVertexNormals.
            if (deformable) {
                const CVector4f& c = m_CameraVertices[vertex];
                const CNormalSum& s = RebuiltNormal(mesh, mesh.m_RenderVertexNormals[r]);
                p = {c.x, c.y, c.z};
                n = {s.x, s.y, s.z};
            } else {
                const CMeshNormal& s = mesh.m_Normals[r];
                p = mesh.m_Vertices[vertex];
                n = {s.x, s.y, s.z};
            }
            for (uint32_t i = 0; i < m_PreparedCount; ++i)
                DiffuseTerm(acc, m_PreparedLights[i], p, n);
            // The sum may go far above 255 with several lights; it is clamped here, once, and not
            // after each light.
            m_DiffuseArray[r] = Pack(acc);
        }
        start += count;
    }
    return m_DiffuseArray.data();
}

const uint32_t* CGeomPipeline::LightSpecular(CCamera&, CFrame&, const CMesh& mesh, uint32_t flags) {
    if (m_PreparedCount == 0) return m_SecondArray.data();
    const bool deformable = flags & GeomPass::Deformable;
    if (deformable) {
        m_NormalTimer.start = GetClockTime();
        RebuildNormals(mesh);
        m_NormalTimer.total += GetClockTime() - m_NormalTimer.start;
    }
    // In camera space the eye is the origin. For rigid meshes it is the position stored by the
    // face culling, which therefore has to run first.
    const CVector3 eye = deformable ? CVector3() : m_EyePosition;
    const size_t groups = std::min<size_t>(mesh.m_GroupRenderVertices.size(), m_Materials.size());
    uint32_t start = 0;
    for (size_t g = 0; g < groups; ++g) {
        const uint32_t count = mesh.m_GroupRenderVertices[g];
        const CPipelineMaterial* material = m_Materials[g];
        if (material == nullptr) {
            start += count;
            continue;
        }
        for (uint32_t i = 0; i < m_PreparedCount; ++i) {
            CPreparedLight& r = m_PreparedLights[i];
            // SpecularTerm reads both values, and the vertex loop below repeats this test, so it
            // never meets a record that was not filled for the group.
            if (!(r.kind & CLight::kSpecular)) continue;
            r.specular = Mul(material->specular, r.colourC);
            r.specularPower = material->specularPower;
        }
        for (uint32_t r = start; r < start + count; ++r) {
            const uint16_t vertex = mesh.m_RenderVertexPositions[r];
            // Narrower than the diffuse test: the near and far bits alone do not qualify, the mark
            // must be set.
            if (!(m_VertexCodes[vertex] & 0x80)) continue;
            CVector3 p, n;
            if (deformable) {
                const CVector4f& c = m_CameraVertices[vertex];
                const CNormalSum& s = RebuiltNormal(mesh, mesh.m_RenderVertexNormals[r]);
                p = {c.x, c.y, c.z};
                n = {s.x, s.y, s.z};
            } else {
                const CMeshNormal& s = mesh.m_Normals[r];
                p = mesh.m_Vertices[vertex];
                n = {s.x, s.y, s.z};
            }
            // Starts from zero, with no emissive or ambient share, so a marked vertex without a
            // highlight is written as 0.
            CQuat acc{0.0f, 0.0f, 0.0f, 0.0f};
            for (uint32_t i = 0; i < m_PreparedCount; ++i)
                if (m_PreparedLights[i].kind & CLight::kSpecular)
                    SpecularTerm(acc, m_PreparedLights[i], eye, p, n);
            m_SecondArray[r] = Pack(acc);
        }
        start += count;
    }
    return m_SecondArray.data();
}
