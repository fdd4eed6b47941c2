/*
 * Reads a binary scene file into a CDbFile as counted collections of keyed records. LoadDbFile and
 * the stream overload gather the whole file in memory, then Load walks it with a CDbReader whose
 * position only moves forward. The order of the read calls is the file format, so moving one
 * misreads what follows. The file version decides which collections exist, and versions inside
 * mesh, node, material and animation records decide which fields do. A failure while parsing
 * leaves the object empty.
 */
#include "engine3d/db_file.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "db_error.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"

// Numbers are copied from the file without swapping bytes, so another byte order would misread
// counts and values.
static_assert(std::endian::native == std::endian::little, "the scene file is little-endian");

namespace {

// Reads the fields of a scene file from a byte buffer, checking every length and count against
// the bytes that remain before it allocates or reads.
class CDbReader {
public:
    // The bytes and the name are borrowed and must outlive the reader.
    CDbReader(std::span<const uint8_t> bytes, const char* fileName)
        : m_Bytes(bytes), m_FileName(fileName ? fileName : "") {}

    // Checks run before the position advances, so data that does not fit is reported at the offset
    // where it would begin.
    [[noreturn]] void Fail(const char* what) const {
        RaiseDbFileError(m_FileName, what, m_Position);
    }

    // Cannot wrap below zero, because m_Position moves only after Need has confirmed that the
    // bytes exist.
    size_t Remaining() const { return m_Bytes.size() - m_Position; }

    void Need(size_t count, size_t size, const char* what) const {
        // Dividing avoids the overflow that count * size could have. With 10 bytes left and size
        // 4, 10 / 4 is 2, so a count of 3 fails.
        if (size != 0 && count > Remaining() / size) Fail(what);
    }

    void Bytes(void* target, size_t count, const char* what) {
        Need(count, 1, what);
        // An empty vector may pass a null target, which memcpy must not receive even for zero
        // bytes.
        if (count) std::memcpy(target, m_Bytes.data() + m_Position, count);
        m_Position += count;
    }

    void Skip(size_t count, const char* what) {
        Need(count, 1, what);
        m_Position += count;
    }

    uint32_t U32() {
        uint32_t value;
        Bytes(&value, 4, "truncated");
        return value;
    }
    float F32() {
        float value;
        Bytes(&value, 4, "truncated");
        return value;
    }
    template <typename T> void Pod(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&value, sizeof(T), "truncated");
    }

    std::string Text() {
        const uint32_t count = U32();
        Need(count, 1, "string longer than the file");
        const char* start = reinterpret_cast<const char*>(m_Bytes.data() + m_Position);
        m_Position += count;
        // Keeps only what precedes the first zero byte, though all count bytes are consumed. A
        // count of 5 over "ab", a zero and "cd" yields "ab", and the next field still starts in
        // the right place.
        return std::string(start, strnlen(start, count));
    }
    void String(CString& target) {
        const std::string text = Text();
        target.Assign(text.c_str());
    }

    // Counted array of packed plain elements; every element is value-initialised first, then all
    // are filled with one copy.
    template <typename T> void Array(std::vector<T>& target, T fill = T()) {
        // sizeof(T) doubles as the element's size in the file, so a member added to T shifts
        // everything read afterwards.
        static_assert(std::is_trivially_copyable_v<T>);
        const uint32_t count = U32();
        Need(count, sizeof(T), "array longer than the file");
        target.assign(count, fill);
        Bytes(target.data(), size_t(count) * sizeof(T), "truncated");
    }

    // Counted array whose elements are read one by one; each takes at least minimum bytes.
    template <typename T, typename F> void Records(std::vector<T>& target, size_t minimum, F read) {
        const uint32_t count = U32();
        // minimum must not exceed the smallest possible record, or valid files are refused. It
        // stops a damaged count from reaching resize.
        Need(count, minimum, "array longer than the file");
        target.clear();
        target.resize(count);
        for (T& element : target) read(element);
    }

    void Strings(std::vector<CString>& target) {
        Records(target, 4, [this](CString& s) { String(s); });
    }

    void Box(CBox& box) {
        Pod(box.centre);
        for (int i = 0; i < 3; ++i) {
            Pod(box.axis[i]);
            box.half[i] = F32();
        }
        // The file holds no radius, so it is derived once all three half lengths are in.
        box.UpdateRadius();
    }

    void KeyParams(CDbKeyParams& params) { Bytes(params.value, sizeof(params.value), "truncated"); }

    void Mesh(CDbMesh& mesh);
    void Node(CDbNode& node);
    void Material(CDbMaterial& material);
    void Animation(CDbAnimation& animation);
    void Camera(CDbCamera& camera);
    void Light(CDbLight& light);

    // count entries of key + element, each at least minimum bytes.
    template <typename T, typename F>
    void Collection(CDbFile::Map<T>& map, size_t minimum, F read) {
        const uint32_t count = U32();
        Need(count, minimum, "collection longer than the file");
        for (uint32_t i = 0; i < count; ++i) {
            std::string key = Text();
            read(map[std::move(key)]);
        }
    }

private:
    std::span<const uint8_t> m_Bytes;
    const char* m_FileName;
    size_t m_Position = 0;
};

void CDbReader::Mesh(CDbMesh& mesh) {
    const uint32_t mv = U32();
    mesh.version = mv;
    // A version 0 record ends here, and its other fields are not read.
    if (mv == 0) return;
    String(mesh.name);
    String(mesh.secondName);
    Box(mesh.bounds);
    // These counts are stored apart from the array lengths and may disagree with them, so check
    // before indexing by them, as the face plane step below does.
    mesh.vertexCount = U32();
    mesh.faceCount = U32();
    mesh.cornerCount = U32();
    Strings(mesh.materialNames);
    Array(mesh.vertexPositions);
    Array(mesh.firstWords);
    if (mv < 8) {
        // Data that is not kept must still be read, to bring the position to the next array.
        std::vector<uint16_t> discarded;
        Array(discarded);
    }
    Array(mesh.faceMaterials);
    if (mv < 6) Array(mesh.faceNormals);
    Array(mesh.secondWords);
    Array(mesh.faceIndices);
    Array(mesh.cornerWords);
    Array(mesh.cornerNormals);
    Array(mesh.texCoords);
    Array(mesh.secondTexCoords);
    Array(mesh.thirdTexCoords);
    Array(mesh.thirdWords);
    if (mv < 6) {
        std::vector<CVector3> discarded;
        Array(discarded);
    }
    if (mv >= 4) {
        Array(mesh.keptShorts);
        Array(mesh.groupFaceCounts);
        if (mv < 6) {
            // Versions 4 and 5 carry another counted array of 4-byte elements here, passed over
            // without a copy.
            const uint32_t count = U32();
            Need(count, 4, "array longer than the file");
            Skip(size_t(count) * 4, "truncated");
        }
        Strings(mesh.boneNames);
        Array(mesh.vertexBones);
        Array(mesh.cornerRenderVertices);
        Array(mesh.groupRenderVertices);
        Array(mesh.renderVertexPositions);
        Array(mesh.renderVertexNormals);
        Array(mesh.splitNormals);
        if (mv == 5) {
            std::vector<uint16_t> discarded;
            Array(discarded);
        }
    }
    if (mv >= 6) {
        Array(mesh.facePlanes, CDbPlane());
        Array(mesh.edgePlanes, CDbPlane());
        return;
    }
    // Older records store face normals; the plane passes through the face's first vertex.
    const uint32_t faces = mesh.faceCount;
    // Dividing the index count keeps 3 * faces from overflowing. Both arrays are indexed by face
    // below, so a short one must fail first.
    if (faces > mesh.faceNormals.size() || faces > mesh.faceIndices.size() / 3)
        Fail("mesh with fewer face normals or indices than faces");
    mesh.facePlanes.assign(faces, CDbPlane());
    for (uint32_t f = 0; f < faces; ++f) {
        const uint16_t vertex = mesh.faceIndices[3 * size_t(f)];
        if (vertex >= mesh.vertexPositions.size()) Fail("mesh face index out of range");
        const CVector3& n = mesh.faceNormals[f];
        // The fourth value is the plane's distance along the normal: normal (0, 0, 1) and vertex
        // (5, 2, 3) give (0, 0, 1, 3).
        mesh.facePlanes[f] = {n.x, n.y, n.z, n.Dot(mesh.vertexPositions[vertex])};
    }
    // Edge planes are not derived for these records, so users of the mesh must accept an empty
    // array.
    mesh.edgePlanes.clear();
}

void CDbReader::Node(CDbNode& node) {
    const uint32_t nv = U32();
    node.version = nv;
    if (nv >= 1) {
        String(node.name);
        String(node.typeText);
        String(node.meshName);
        String(node.parentName);
        Pod(node.orientation);
        Pod(node.position);
        node.scale = F32();
    }
    // The flag needs version 7, the words version 9 and the remaining arrays version 10.
    node.skeletonFlag = nv >= 7 ? U32() : 0;
    if (nv >= 9) Array(node.words);
    if (nv >= 10) {
        Array(node.pairs);
        Strings(node.texts);
        Array(node.shorts);
    }
}

void CDbReader::Material(CDbMaterial& material) {
    const uint32_t version = U32();
    material.version = version;
    if (version >= 1) {
        String(material.name);
        String(material.secondText);
        String(material.textureName);
        // The size of moreTexts sets how many strings are read, so resizing it changes the format.
        for (CString& text : material.moreTexts) String(text);
        material.colourA = U32();
        material.colourB = U32();
        material.colourC = U32();
        material.colourD = U32();
        material.specularPower = U32();
        material.transparency = F32();
        material.flags = U32();
    }
    material.factor = version >= 4 ? F32() : 1.0f;
}

void CDbReader::Animation(CDbAnimation& animation) {
    const uint32_t av = U32();
    animation.version = av;
    if (av < 1) return;
    String(animation.name);
    String(animation.secondText);
    animation.frameCount = U32();
    // Before version 9, rotation, scale and position keys hold extra bytes that are skipped. They
    // account for the differing minimum sizes: 92 - 76 = 16, 48 - 36 = 12 and 72 - 60 = 12.
    const bool old = av < 9;
    Records(animation.rotKeys, old ? 92 : 76, [&](CDbRotKey& key) {
        key.time = U32();
        Pod(key.rotation);
        if (old) Skip(16, "truncated");
        Pod(key.further);
        key.word = U32();
        KeyParams(key.params);
    });
    Records(animation.scaleKeys, old ? 48 : 36, [&](CDbScaleKey& key) {
        key.time = U32();
        Pod(key.scale);
        if (old) Skip(12, "truncated");
        KeyParams(key.params);
    });
    Records(animation.posKeys, old ? 72 : 60, [&](CDbPosKey& key) {
        key.time = U32();
        Pod(key.position);
        if (old) Skip(12, "truncated");
        Pod(key.further);
        KeyParams(key.params);
    });
    // The minimum of 32 counts empty names and vertex lists: three 4-byte words plus 20 bytes of
    // parameters.
    Records(animation.morphKeys, 32, [&](CDbMorphKey& key) {
        String(key.name);
        key.word = U32();
        Array(key.vertices);
        KeyParams(key.params);
    });
    if (av >= 4) {
        Records(animation.eventKeys, 8, [&](CDbEventKey& key) {
            key.time = U32();
            String(key.name);
        });
    }
    if (av >= 11) {
        Records(animation.linearRotKeys, 20, [&](CDbLinearRotKey& key) {
            key.time = U32();
            Pod(key.rotation);
        });
        Records(animation.linearScaleKeys, 16, [&](CDbLinearVecKey& key) {
            key.time = U32();
            Pod(key.value);
        });
        Records(animation.linearPosKeys, 16, [&](CDbLinearVecKey& key) {
            key.time = U32();
            Pod(key.value);
        });
    }
}

// Cameras, like lights, have no version of their own; each field is present in each record.
void CDbReader::Camera(CDbCamera& camera) {
    String(camera.name);
    String(camera.secondText);
    Pod(camera.orientation);
    Pod(camera.position);
    for (uint32_t& word : camera.words) word = U32();
}

void CDbReader::Light(CDbLight& light) {
    String(light.name);
    String(light.secondText);
    Pod(light.orientation);
    Pod(light.position);
    light.colour1 = U32();
    light.colour2 = U32();
    light.colour3 = U32();
    light.value1 = F32();
    light.value2 = F32();
    light.value3 = F32();
    light.coneAngle = F32();
    light.intensity = F32();
    light.flags = U32();
}

} // namespace

// Load relies on this before reading and after a failure, so a collection added there must be
// cleared here too.
void CDbFile::Clear() {
    version = 0;
    strings.clear();
    meshes.clear();
    nodes.clear();
    materials.clear();
    animations.clear();
    cameras.clear();
    lights.clear();
}

void CDbFile::Load(std::span<const uint8_t> bytes, const char* fileName) {
    Clear();
    CDbReader reader(bytes, fileName);
    try {
        // The first word is read and ignored; the second is the file version.
        reader.U32();
        version = reader.U32();
        // This throws inside the try block, so an unknown version also ends in Clear and version
        // returns to 0.
        if (version > kLastVersion) RaiseInvalidDbFile();
        if (version >= 1) {
            // The minimum of 8 is the key's length word plus the value's first word, a text length
            // or a version.
            reader.Collection(strings, 8, [&](CString& text) { reader.String(text); });
            reader.Collection(meshes, 8, [&](CDbMesh& mesh) { reader.Mesh(mesh); });
            reader.Collection(nodes, 8, [&](CDbNode& node) { reader.Node(node); });
            reader.Collection(materials, 8, [&](CDbMaterial& m) { reader.Material(m); });
            reader.Collection(animations, 8, [&](CDbAnimation& a) { reader.Animation(a); });
        }
        if (version >= 2) {
            reader.Collection(cameras, 56, [&](CDbCamera& c) { reader.Camera(c); });
            // 76 bytes are 12 for the lengths of the key and two texts, 28 for orientation and
            // position, and 36 for nine 4-byte fields.
            reader.Collection(lights, 76, [&](CDbLight& l) { reader.Light(l); });
        }
        if (version >= 3 && version <= 8) {
            const uint32_t count = reader.U32();
            reader.Need(count, 8, "collection longer than the file");
            for (uint32_t i = 0; i < count; ++i) {
                // These entries are not kept. Nothing is read after them, so walking them only
                // confirms that they fit.
                reader.Text();
                std::vector<uint32_t> discarded;
                reader.Array(discarded);
            }
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void CDbFile::Load(std::istream& stream, const char* fileName) {
    std::vector<uint8_t> bytes;
    char buffer[65536];
    // The last block is usually short and sets the fail state, so gcount decides whether it
    // counts. 70000 bytes arrive as 65536 and then 4464.
    while (stream.read(buffer, sizeof(buffer)) || stream.gcount() > 0)
        bytes.insert(bytes.end(), buffer, buffer + stream.gcount());
    Load(bytes, fileName);
}

bool LoadDbFile(const char* name, CDbFile& db) {
    // False means no name or no such file, with db untouched; a file that is found but cannot be
    // read raises an error instead.
    if (!name || !*name || CVirtualFile::FindRoot(name) < 0) return false;
    CVirtualFile file;
    if (!file.Open(name, kVfRead | kVfShareRead)) ThrowError("%s:\nfile not found...", name);
    const int64_t size = file.GetSize();
    // A negative size must not reach the cast, where it would become huge; the next test reports
    // it.
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    if (size < 0 || !file.ReadAll(bytes.data()))
        ThrowError("%s:\nLoad, invalid .db file (read error)", name);
    file.Close();
    db.Load(bytes, name);
    return true;
}
