/*
 * Builds db files in memory, in the layout of a chosen file version. The Add methods fill lists of
 * named records, with mesh bounds, normals and planes worked out from the positions and indices.
 * Write then sends each list through the byte writer, which lays a record out by the record's own
 * version, while the file version decides which lists appear. Fields have no tags, so their order
 * and the version tests are the format itself: moving one shifts everything after it.
 */
#include "testing/db_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

// Appends values to one growing byte list. Nothing is aligned or padded between fields, and
// numbers keep the byte order of the host.
class CByteWriter {
public:
    std::vector<uint8_t> bytes;

    template <typename T> void Pod(const T& value) {
        // The bytes are copied straight from memory, so a type that owns storage, such as a
        // string, must not get in here.
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void U32(uint32_t value) { Pod(value); }
    void F32(float value) { Pod(value); }
    // Count including the terminating 0; an empty text is written with a count of 0.
    void Text(const char* text) {
        const size_t length = std::strlen(text);
        if (length == 0) {
            U32(0);
            return;
        }
        // "abc" gives a count of 4 and then 4 bytes, 8 in all.
        U32(static_cast<uint32_t>(length + 1));
        bytes.insert(bytes.end(), text, text + length + 1);
    }
    void String(const CString& text) { Text(text.c_str()); }
    // The count is of elements, not bytes: three 16-bit values take 4 + 6 = 10 bytes.
    template <typename T> void Array(const std::vector<T>& values) {
        U32(static_cast<uint32_t>(values.size()));
        for (const T& value : values) Pod(value);
    }
    void Strings(const std::vector<CString>& values) {
        U32(static_cast<uint32_t>(values.size()));
        for (const CString& value : values) String(value);
    }
    // Discarded fields get content, so that a reader that fails to skip them is caught.
    template <typename T> void Filler(int count, T value) {
        U32(static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i) Pod(value);
    }
    // Each axis is followed at once by its own half extent, not three axes and then three extents.
    // The radius is not written.
    void Box(const CBox& box) {
        Pod(box.centre);
        for (int i = 0; i < 3; ++i) {
            Pod(box.axis[i]);
            F32(box.half[i]);
        }
    }
    void Params(const CDbKeyParams& params) { Pod(params.value); }

    void Mesh(const CDbMesh& mesh);
    void Node(const CDbNode& node);
    void Material(const CDbMaterial& material);
    void Animation(const CDbAnimation& animation);
    void Camera(const CDbCamera& camera);
    void Light(const CDbLight& light);
};

// Writes a mesh in the layout of its own version, which may differ from that of the file. Older
// versions carry arrays that later ones lost, and those with no field in CDbMesh are written as
// filler.
void CByteWriter::Mesh(const CDbMesh& mesh) {
    const uint32_t mv = mesh.version;
    U32(mv);
    // A version 0 record is the version word alone.
    if (mv == 0) return;
    String(mesh.name);
    String(mesh.secondName);
    Box(mesh.bounds);
    U32(mesh.vertexCount);
    U32(mesh.faceCount);
    U32(mesh.cornerCount);
    Strings(mesh.materialNames);
    Array(mesh.vertexPositions);
    Array(mesh.firstWords);
    if (mv < 8) Filler<uint16_t>(3, 0xBEEF);
    Array(mesh.faceMaterials);
    // Face normals are written only below version 6; from 6 on, the face planes at the end of the
    // record carry the normals instead.
    if (mv < 6) Array(mesh.faceNormals);
    Array(mesh.secondWords);
    Array(mesh.faceIndices);
    Array(mesh.cornerWords);
    Array(mesh.cornerNormals);
    Array(mesh.texCoords);
    Array(mesh.secondTexCoords);
    Array(mesh.thirdTexCoords);
    Array(mesh.thirdWords);
    if (mv < 6) Filler(2, CVector3(9, 9, 9));
    // The render vertex and bone arrays exist from version 4 on. Versions 4 and 5 have extra
    // filler among them, and the last filler belongs to version 5 alone.
    if (mv >= 4) {
        Array(mesh.keptShorts);
        Array(mesh.groupFaceCounts);
        if (mv < 6) Filler<uint32_t>(2, 0xDEADBEEF);
        Strings(mesh.boneNames);
        Array(mesh.vertexBones);
        Array(mesh.cornerRenderVertices);
        Array(mesh.groupRenderVertices);
        Array(mesh.renderVertexPositions);
        Array(mesh.renderVertexNormals);
        Array(mesh.splitNormals);
        if (mv == 5) Filler<uint16_t>(1, 0xCAFE);
    }
    if (mv >= 6) {
        Array(mesh.facePlanes);
        Array(mesh.edgePlanes);
    }
}

// Each version step only adds fields at the end of a node, so a version 8 node has the skeleton
// flag but none of the lists. Version 0 is the version word alone.
void CByteWriter::Node(const CDbNode& node) {
    const uint32_t nv = node.version;
    U32(nv);
    if (nv >= 1) {
        String(node.name);
        String(node.typeText);
        String(node.meshName);
        String(node.parentName);
        Pod(node.orientation);
        Pod(node.position);
        F32(node.scale);
    }
    if (nv >= 7) U32(node.skeletonFlag);
    if (nv >= 9) Array(node.words);
    if (nv >= 10) {
        Array(node.pairs);
        Strings(node.texts);
        Array(node.shorts);
    }
}

void CByteWriter::Material(const CDbMaterial& material) {
    U32(material.version);
    if (material.version >= 1) {
        String(material.name);
        String(material.secondText);
        String(material.textureName);
        // No count precedes these texts, so their number is fixed by the format.
        for (const CString& text : material.moreTexts) String(text);
        U32(material.colourA);
        U32(material.colourB);
        U32(material.colourC);
        U32(material.colourD);
        U32(material.specularPower);
        F32(material.transparency);
        U32(material.flags);
    }
    if (material.version >= 4) F32(material.factor);
}

void CByteWriter::Animation(const CDbAnimation& animation) {
    const uint32_t av = animation.version;
    U32(av);
    if (av < 1) return;
    // Below version 9 the rotation, scale and position keys each hold one more value after the
    // main one. It is written as sevens, so that a reader that takes it for the next field shows
    // up.
    const bool old = av < 9;
    String(animation.name);
    String(animation.secondText);
    U32(animation.frameCount);
    U32(static_cast<uint32_t>(animation.rotKeys.size()));
    // Keys go out field by field, not as an array, because their layout depends on the version and
    // they carry parameters.
    for (const CDbRotKey& key : animation.rotKeys) {
        U32(key.time);
        Pod(key.rotation);
        if (old) Pod(CQuat(7, 7, 7, 7));
        Pod(key.further);
        U32(key.word);
        Params(key.params);
    }
    U32(static_cast<uint32_t>(animation.scaleKeys.size()));
    for (const CDbScaleKey& key : animation.scaleKeys) {
        U32(key.time);
        Pod(key.scale);
        if (old) Pod(CVector3(7, 7, 7));
        Params(key.params);
    }
    U32(static_cast<uint32_t>(animation.posKeys.size()));
    for (const CDbPosKey& key : animation.posKeys) {
        U32(key.time);
        Pod(key.position);
        if (old) Pod(CVector3(7, 7, 7));
        Pod(key.further);
        Params(key.params);
    }
    // Morph keys are in every version from 1 on and get no extra value in the old ones.
    U32(static_cast<uint32_t>(animation.morphKeys.size()));
    for (const CDbMorphKey& key : animation.morphKeys) {
        String(key.name);
        U32(key.word);
        Array(key.vertices);
        Params(key.params);
    }
    if (av >= 4) {
        U32(static_cast<uint32_t>(animation.eventKeys.size()));
        for (const CDbEventKey& key : animation.eventKeys) {
            U32(key.time);
            String(key.name);
        }
    }
    // These keys are a second form beside the lists above, not a replacement: from version 11 both
    // are written, even when empty.
    if (av >= 11) {
        Array(animation.linearRotKeys);
        Array(animation.linearScaleKeys);
        Array(animation.linearPosKeys);
    }
}

// Cameras have no version word, so their layout is the same in all file versions that hold them.
// The closing words are written without a count.
void CByteWriter::Camera(const CDbCamera& camera) {
    String(camera.name);
    String(camera.secondText);
    Pod(camera.orientation);
    Pod(camera.position);
    for (uint32_t word : camera.words) U32(word);
}

// Like a camera, a light has no version word, and all its fields are always written.
void CByteWriter::Light(const CDbLight& light) {
    String(light.name);
    String(light.secondText);
    Pod(light.orientation);
    Pod(light.position);
    U32(light.colour1);
    U32(light.colour2);
    U32(light.colour3);
    F32(light.value1);
    F32(light.value2);
    F32(light.value3);
    F32(light.coneAngle);
    F32(light.intensity);
    U32(light.flags);
}

// Writes the number of entries, then each key followed by its record. The key is written apart
// from the name inside the record, so the two can differ. Entries keep their order, and repeated
// keys are not merged.
template <typename T, typename F>
void WriteCollection(CByteWriter& out, const std::vector<std::pair<std::string, T>>& entries,
                     F write) {
    out.U32(static_cast<uint32_t>(entries.size()));
    for (const auto& [key, value] : entries) {
        out.Text(key.c_str());
        write(value);
    }
}

CDbPlane PlaneOf(const CVector3& n, const CVector3& point) {
    // The fourth number is the dot product of the normal with a point of the plane, so points p on
    // it satisfy n.p = d. With normal (0, 1, 0) through (3, 2, 5), d is 2.
    return {n.x, n.y, n.z, n.Dot(point)};
}

} // namespace

// 20 bytes is a 4-byte time and a quaternion, 16 is a time and a vector. Any padding would land in
// the file and shift what follows.
static_assert(sizeof(CDbLinearRotKey) == 20 && sizeof(CDbLinearVecKey) == 16,
              "second-form keys are written as they lie in memory");

CDbBuilder::CDbBuilder(uint32_t version)
    : fileVersion(version), recordVersion(version == 0 ? 1 : version) {}

// Copied records keep their own version fields; the version given here sets the file version and
// that of records added later. The obsolete list is not filled from the source.
CDbBuilder CDbBuilder::From(const CDbFile& db, uint32_t version) {
    CDbBuilder builder(version);
    for (const auto& entry : db.strings) builder.strings.emplace_back(entry);
    for (const auto& entry : db.meshes) builder.meshes.emplace_back(entry);
    for (const auto& entry : db.nodes) builder.nodes.emplace_back(entry);
    for (const auto& entry : db.materials) builder.materials.emplace_back(entry);
    for (const auto& entry : db.animations) builder.animations.emplace_back(entry);
    for (const auto& entry : db.cameras) builder.cameras.emplace_back(entry);
    for (const auto& entry : db.lights) builder.lights.emplace_back(entry);
    return builder;
}

// Finds the smallest box along the world axes. Points (0, 0, 0) and (4, 2, 0) give centre (2, 1,
// 0) and half extents 2, 1 and 0.
CBox AxisBoundsOf(const std::vector<CVector3>& points) {
    CBox box;
    box.axis[0] = {1, 0, 0};
    box.axis[1] = {0, 1, 0};
    box.axis[2] = {0, 0, 1};
    // Without points there is no first one to start from, so only the axes are set.
    if (points.empty()) return box;
    CVector3 lo = points[0], hi = points[0];
    for (const CVector3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    box.centre = lo.Add(hi).Scale(0.5f);
    box.half[0] = (hi.x - lo.x) * 0.5f;
    box.half[1] = (hi.y - lo.y) * 0.5f;
    box.half[2] = (hi.z - lo.z) * 0.5f;
    // This comes last, once the half extents are final.
    box.UpdateRadius();
    return box;
}

// Fills in a flat-shaded mesh: each corner takes its face's normal. Indices must be below the
// number of positions, as they are not checked. The returned reference lets the caller adjust the
// record, but it holds only until the next mesh is added, which may move the list.
CDbMesh& CDbBuilder::AddMesh(const char* name, std::vector<CVector3> positions,
                             std::vector<uint16_t> indices, const char* material) {
    CDbMesh mesh;
    mesh.version = recordVersion;
    mesh.name = name;
    mesh.bounds = AxisBoundsOf(positions);
    // One or two indices left over at the end make no face: 7 indices give 2 faces.
    const uint32_t faces = static_cast<uint32_t>(indices.size() / 3);
    mesh.vertexCount = static_cast<uint32_t>(positions.size());
    mesh.faceCount = faces;
    mesh.cornerCount = faces * 3;
    // With a material, all faces use entry 0 and form a single group, whose face count is 16-bit.
    // A null material leaves all three lists empty.
    if (material) {
        mesh.materialNames = {CString(material)};
        mesh.faceMaterials.assign(faces, 0);
        mesh.groupFaceCounts = {static_cast<uint16_t>(faces)};
    }
    for (uint32_t f = 0; f < faces; ++f) {
        const CVector3& a = positions[indices[3 * f]];
        const CVector3& b = positions[indices[3 * f + 1]];
        const CVector3& c = positions[indices[3 * f + 2]];
        CVector3 n = b.Sub(a).Cross(c.Sub(a));
        // A face with almost no area has no usable direction, and normalizing a zero vector would
        // fail, so it gets +z.
        n = n.LengthSq() <= 1.1920929e-7f ? CVector3(0, 0, 1) : n.Normalize();
        mesh.faceNormals.push_back(n);
        mesh.facePlanes.push_back(PlaneOf(n, a));
        const CVector3* corners[] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k) {
            const CVector3& start = *corners[k];
            // The normal crossed with an edge lies in the face and points inward. For (0, 0, 0),
            // (1, 0, 0), (0, 1, 0) the normal is +z and the first edge gives (0, 1, 0), towards
            // the third corner. The modulo closes the last edge back to the first corner.
            const CVector3 m = n.Cross(corners[(k + 1) % 3]->Sub(start)).Normalize();
            mesh.edgePlanes.push_back(PlaneOf(m, start));
            mesh.cornerNormals.push_back(n);
            // The three corners of each face map to (0, 0), (1, 0) and (0, 1).
            mesh.texCoords.push_back({k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f});
        }
    }
    mesh.cornerWords.assign(mesh.cornerCount, 0);
    // The positions and indices may be moved only now, because the loop above reads both.
    mesh.vertexPositions = std::move(positions);
    mesh.faceIndices = std::move(indices);
    meshes.emplace_back(name, std::move(mesh));
    return meshes.back().second;
}

namespace {

// An axis-aligned cube's 8 vertices and 12 outward faces, appended to a mesh's arrays.
void AppendCube(float size, const CVector3& centre, std::vector<CVector3>& positions,
                std::vector<uint16_t>& indices) {
    const float h = size * 0.5f;
    // Indices count from the vertices already present, so several cubes can share one mesh.
    const auto first = static_cast<uint16_t>(positions.size());
    // Bits 0, 1 and 2 of the number choose the + side on x, y and z: corner 5 lies at +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        positions.push_back(centre.Add({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h}));
    // Two outward triangles per side.
    for (uint16_t i : {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5})
        indices.push_back(static_cast<uint16_t>(first + i));
}

} // namespace

CDbMesh& CDbBuilder::AddCube(const char* name, const char* material, float size,
                             const CVector3& centre) {
    std::vector<CVector3> positions;
    std::vector<uint16_t> indices;
    AppendCube(size, centre, positions, indices);
    return AddMesh(name, std::move(positions), std::move(indices), material);
}

// Builds a sheet of unit cells in the xy plane, with columns + 1 by rows + 1 vertices. The z
// values repeat in steps of 0.01 from 0 to 0.04, so neighbouring faces are not all coplanar: x =
// 2, y = 1 gives 17 % 5 = 2 and z = 0.02.
CDbMesh& CDbBuilder::AddGrid(const char* name, int columns, int rows, const char* material) {
    std::vector<CVector3> positions;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            positions.push_back({static_cast<float>(x), static_cast<float>(y),
                                 0.01f * static_cast<float>((x * 7 + y * 3) % 5)});
    std::vector<uint16_t> indices;
    const auto at = [columns](int x, int y) {
        // With 4 columns a row has 5 vertices, so (1, 2) is vertex 11. Indices are 16-bit, which
        // limits a grid to 65536 vertices.
        return static_cast<uint16_t>(y * (columns + 1) + x);
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            // Both triangles of a cell wind the same way, so their normals lean towards +z.
            indices.insert(indices.end(), {at(x, y), at(x + 1, y), at(x, y + 1)});
            indices.insert(indices.end(), {at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    return AddMesh(name, std::move(positions), std::move(indices), material);
}

// Parent and mesh are linked by name alone and are not looked up, so they may be added later or
// not at all.
CDbNode& CDbBuilder::AddNode(const char* name, const char* parent, const char* mesh,
                             const CVector3& position, const CQuat& orientation, float scale) {
    CDbNode node;
    node.version = recordVersion;
    node.name = name;
    node.parentName = parent;
    node.meshName = mesh;
    node.position = position;
    node.orientation = orientation;
    node.scale = scale;
    nodes.emplace_back(name, std::move(node));
    return nodes.back().second;
}

CDbMaterial& CDbBuilder::AddMaterial(const char* name, const char* texture, uint32_t colour) {
    CDbMaterial material;
    material.version = recordVersion;
    material.name = name;
    material.textureName = texture;
    // One colour fills all four fields; a test that needs them to differ changes them through the
    // returned reference.
    material.colourA = material.colourB = material.colourC = material.colourD = colour;
    materials.emplace_back(name, std::move(material));
    return materials.back().second;
}

CDbAnimation& CDbBuilder::AddAnimation(const char* name, uint32_t frameCount) {
    CDbAnimation animation;
    animation.version = recordVersion;
    animation.name = name;
    animation.frameCount = frameCount;
    animations.emplace_back(name, std::move(animation));
    return animations.back().second;
}

CDbCamera& CDbBuilder::AddCamera(const char* name, const CVector3& position,
                                 const CQuat& orientation) {
    CDbCamera camera;
    camera.name = name;
    camera.position = position;
    camera.orientation = orientation;
    cameras.emplace_back(name, std::move(camera));
    return cameras.back().second;
}

CDbLight& CDbBuilder::AddLight(const char* name, uint32_t flags, uint32_t colour,
                               const CVector3& position, const CQuat& orientation) {
    CDbLight light;
    light.name = name;
    light.flags = flags;
    light.colour1 = light.colour2 = light.colour3 = colour;
    light.intensity = 1.0f;
    light.value1 = 1.0f;
    // The first value is 1 and the other two are -1 unless the caller changes them afterwards.
    light.value2 = light.value3 = -1.0f;
    light.position = position;
    light.orientation = orientation;
    lights.emplace_back(name, std::move(light));
    return lights.back().second;
}

void CDbBuilder::AddString(const char* key, const char* value) {
    strings.emplace_back(key, CString(value));
}

// Puts the file together: header word, version, then the lists in fixed order. The builder is left
// unchanged, so it can be written again.
std::vector<uint8_t> CDbBuilder::Write() const {
    CByteWriter out;
    out.U32(header);
    out.U32(fileVersion);
    // A version 0 file ends after the two words, 8 bytes in all, whatever was added.
    if (fileVersion >= 1) {
        WriteCollection(out, strings, [&](const CString& s) { out.String(s); });
        WriteCollection(out, meshes, [&](const CDbMesh& m) { out.Mesh(m); });
        WriteCollection(out, nodes, [&](const CDbNode& n) { out.Node(n); });
        WriteCollection(out, materials, [&](const CDbMaterial& m) { out.Material(m); });
        WriteCollection(out, animations, [&](const CDbAnimation& a) { out.Animation(a); });
    }
    if (fileVersion >= 2) {
        WriteCollection(out, cameras, [&](const CDbCamera& c) { out.Camera(c); });
        WriteCollection(out, lights, [&](const CDbLight& l) { out.Light(l); });
    }
    // This list has a place only in versions 3 to 8, where it is written even when empty, since
    // the reader expects its count.
    if (fileVersion >= 3 && fileVersion <= 8)
        WriteCollection(out, obsolete, [&](const std::vector<uint32_t>& v) { out.Array(v); });
    // The bytes are a member of a local object, which a plain return would copy.
    return std::move(out.bytes);
}

void CDbBuilder::WriteFile(const std::string& path) const {
    const std::vector<uint8_t> bytes = Write();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out errors still hidden in the buffer. A file that could not be opened also
    // ends up here, as the stream stays in its failed state.
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

// Sets only the time and the rotation; the other fields keep their defaults.
CDbRotKey DbRotKey(uint32_t time, const CQuat& rotation) {
    CDbRotKey key;
    key.time = time;
    key.rotation = rotation;
    return key;
}

CDbPosKey DbPosKey(uint32_t time, const CVector3& position) {
    CDbPosKey key;
    key.time = time;
    key.position = position;
    return key;
}

CDbScaleKey DbScaleKey(uint32_t time, float scale) {
    CDbScaleKey key;
    key.time = time;
    // The scale is the same along all three axes.
    key.scale = {scale, scale, scale};
    return key;
}

CDbMorphKey DbMorphKey(const char* name, std::vector<CVector3> vertices, uint32_t word) {
    CDbMorphKey key;
    key.name = name;
    key.word = word;
    key.vertices = std::move(vertices);
    return key;
}
