/*
 * Plays two kinds of effect layer for an entity: one steps through the cells of a texture sheet,
 * the other moves a colour between keys and writes it into a mesh's material. The constructors
 * turn key records into settings; each Update then starts the layer if it is idle, takes a frame
 * from the owner's animation or from the layer's own clock, and works out the output for that
 * frame. Reset marks a layer inactive and done, and the next Update starts it again. Texture
 * layers draw from one shared random generator.
 */
#include "entities/effect_layer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "entities/entity.h"
#include "entities/model_material.h"
#include "foundation/platform_hooks.h"

namespace {

bool KeyIs(const EffectKeyRecord& record, const char* key) {
    return strcasecmp(record.m_Key.c_str(), key) == 0;
}

// A key written as a word followed by a number ("SequenceBegin3"): the number, or false when
// the key does not begin with the word.
bool KeyWithIndex(const EffectKeyRecord& record, const char* word, int& index) {
    const size_t length = std::strlen(word);
    if (strncasecmp(record.m_Key.c_str(), word, length) != 0) return false;
    // atoi gives 0 when no digits follow the word, so a bare "SequenceBegin" addresses sequence 0.
    index = std::atoi(record.m_Key.c_str() + length);
    return true;
}

float Clamp01(float value) {
    // NaN fails both comparisons below and would come out unchanged, so it is caught first.
    if (std::isnan(value)) return 0.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Returns null for a missing owner or a mesh index outside the owner's material list; both callers
// test for it.
CMatInstance* MeshMaterial(CEntite* owner, int mesh) {
    if (!owner || mesh < 0 || static_cast<size_t>(mesh) >= owner->m_MatInstances.size())
        return nullptr;
    return static_cast<CMatInstance*>(owner->m_MatInstances[static_cast<size_t>(mesh)].get());
}

// Seconds since 1970 of the UTC clock; 0 for a time that cannot be had.
uint32_t ClockSeconds() {
    std::time_t seconds = 0;
    return UtcTimeToSeconds(GetUtcTime(), seconds) ? static_cast<uint32_t>(seconds) : 0u;
}

} // namespace

// One generator serves all texture layers. Constructing a layer reseeds it, which also restarts
// the draws for layers that are already playing.
CRandom& EffectRandom() {
    static CRandom random;
    return random;
}

// Nothing is copied here: the new layer gets the initial values of the base fields, so the
// source's owner and play state do not carry over.
CEffectLayer::CEffectLayer(const CEffectLayer&) {}

void CEffectLayer::Reset(int) {
    m_Active = false;
    m_Done = true;
}

void CEffectLayer::Activate() {
    m_Active = true;
    m_Time = 0.0;
    m_Done = false;
}

// Gives the owner's animation time cut to a whole frame. On false, frame is left untouched and the
// caller falls back on its own clock.
bool CEffectLayer::OwnerFrame(int& frame) const {
    if (!m_FollowsOwner || !m_pOwner || !m_pOwner->m_AnimLoaded) return false;
    frame = static_cast<int>(m_pOwner->m_AnimTime);
    return true;
}

// Records are applied in order, and some depend on earlier ones: Duree is ignored while the
// texture count is 0, and sequence bounds are kept only for indices below the count set so far.
CTextureAnimLayer::CTextureAnimLayer(const std::vector<EffectKeyRecord>& keys) {
    for (const EffectKeyRecord& record : keys) {
        int index = 0;
        if (KeyIs(record, "NumberOfTextures")) {
            m_TextureCount = record.First();
        } else if (KeyIs(record, "SizeX")) {
            m_SizeX = record.First();
        } else if (KeyIs(record, "SizeY")) {
            m_SizeY = record.First();
        } else if (KeyIs(record, "SizeTextureX")) {
            m_SizeTextureX = record.First();
        } else if (KeyIs(record, "SizeTextureY")) {
            m_SizeTextureY = record.First();
        } else if (KeyIs(record, "NumberOfSequences")) {
            m_SequenceCount = record.First();
            m_SequenceFirst.clear();
            m_SequenceLast.clear();
        } else if (KeyIs(record, "Duree")) {
            if (m_TextureCount != 0) {
                m_Duree = record.First();
                m_HasFrameTable = true;
            }
        } else if (KeyWithIndex(record, "SequenceBegin", index)) {
            if (index >= 0 && index < m_SequenceCount) m_SequenceFirst[index] = record.First();
        } else if (KeyWithIndex(record, "SequenceEnd", index)) {
            if (index >= 0 && index < m_SequenceCount) m_SequenceLast[index] = record.First();
        } else if (KeyIs(record, "RandomAnim")) {
            m_RandomAnim = record.m_HasText && record.m_Text == "true";
        } else if (KeyIs(record, "Start")) {
            if (record.m_HasText && strcasecmp(record.m_Text.c_str(), "Random") == 0)
                m_RandomStart = true;
            else
                m_StartOffset = record.First();
        }
    }
    // Each read restarts the draws from the clock, so that every load of an effect starts its
    // random layers afresh.
    EffectRandom().Seed(ClockSeconds());
    // A sheet 256 wide with cells 64 wide gives 4 columns and a step of 0.25. The zero tests avoid
    // dividing by a size that was not given; IsPlayable then rejects such a layer.
    if (m_SizeTextureX != 0) m_Columns = m_SizeX / m_SizeTextureX;
    if (m_SizeTextureY != 0) m_Rows = m_SizeY / m_SizeTextureY;
    if (m_SizeX != 0) m_StepU = float(m_SizeTextureX) / float(m_SizeX);
    if (m_SizeY != 0) m_StepV = float(m_SizeTextureY) / float(m_SizeY);
}

// The base part goes through the empty copy constructor above, so only the fields of this class
// come over.
CTextureAnimLayer::CTextureAnimLayer(const CTextureAnimLayer& other) = default;

std::unique_ptr<CEffectLayer> CTextureAnimLayer::Copy() const {
    return std::make_unique<CTextureAnimLayer>(*this);
}

bool CTextureAnimLayer::IsPlayable() const {
    return m_TextureCount > 0 && m_HasFrameTable && m_Duree > 0 && m_Columns > 0 && m_SizeX > 0 &&
           m_SizeY > 0 && m_SizeTextureX > 0 && m_SizeTextureY > 0;
}

// Takes the difference of two rounded-down start frames, so the shares add up to m_Duree exactly.
// With 3 textures over 10 frames the starts are 0, 3 and 6, which gives 3, 3 and 4 frames.
int CTextureAnimLayer::FramesOfTexture(int texture) const {
    if (m_TextureCount <= 0 || m_Duree <= 0 || texture < 0 || texture >= m_TextureCount) return 0;
    const int64_t n = m_TextureCount;
    const int64_t d = m_Duree;
    return static_cast<int>((int64_t(texture) + 1) * d / n - int64_t(texture) * d / n);
}

// Inverse of the start formula used by FramesOfTexture. With 3 textures over 10 frames, frame 2
// gives 8 / 10 = 0, frame 3 gives 11 / 10 = 1 and frame 6 gives 20 / 10 = 2.
int CTextureAnimLayer::TextureAtFrame(int frame) const {
    if (m_TextureCount <= 0 || m_Duree <= 0 || frame < 0 || frame >= m_Duree) return 0;
    // Texture k starts at frame floor(k * Duree / n).
    return static_cast<int>(((int64_t(frame) + 1) * m_TextureCount - 1) / m_Duree);
}

std::pair<float, float> CTextureAnimLayer::GetOffset() const {
    if (m_Columns <= 0) return {0.0f, 0.0f};
    // Cells are numbered row by row: with 4 columns, texture 5 is column 1 of row 1.
    return {float(m_Texture % m_Columns) * m_StepU, float(m_Texture / m_Columns) * m_StepV};
}

void CTextureAnimLayer::Reset(int mesh) {
    CEffectLayer::Reset(mesh);
    m_Texture = 0;
}

void CTextureAnimLayer::Update(int, int mesh, double seconds) {
    if (!m_Active) {
        m_Time = 0.0;
        m_CurrentFrame = m_PreviousFrame = 0;
        if (m_RandomStart && m_TextureCount > 0) {
            // The draw is made once; clearing the flag keeps the same offset when the layer is
            // started again.
            m_RandomStart = false;
            m_StartOffset = EffectRandom().Next() % m_TextureCount;
        }
        Activate();
    }
    // A layer without textures, duration or grid shows nothing and ends at once.
    if (!IsPlayable()) {
        Reset(mesh);
        return;
    }
    int frame = 0;
    const bool following = OwnerFrame(frame);
    if (!following) {
        m_Time += seconds;
        // At rate 30 with a Duree of 60, 2.5 seconds give frame 75, which wraps to 15.
        frame = static_cast<int>(m_Time * double(m_Rate)) % m_Duree;
    }
    if (m_FollowsOwner) {
        if (frame < 0) frame = 0;
        // For a layer that follows its owner, a frame lower than the previous one means the
        // animation has started over, so the layer ends. A layer on its own clock skips this test
        // and keeps looping.
        if (m_PreviousFrame > frame) {
            Reset(mesh);
            return;
        }
    }
    if (frame < 0) frame = 0;
    m_PreviousFrame = frame;
    m_CurrentFrame = frame;
    const int64_t shown = int64_t(TextureAtFrame(frame % m_Duree)) + m_StartOffset;
    // The remainder is taken twice because a negative start offset can make the first one
    // negative: with 4 textures, -1 becomes 3.
    m_Texture = static_cast<int>(((shown % m_TextureCount) + m_TextureCount) % m_TextureCount);
    if (m_RandomAnim && m_SequenceCount > 0) {
        const auto last = m_SequenceLast.find(m_Sequence);
        // Past the end of the current sequence a new one is drawn and shown from its first
        // texture. A bound that was not recorded counts as 0.
        if (m_Texture > (last == m_SequenceLast.end() ? 0 : last->second)) {
            m_Sequence = EffectRandom().Next() % m_SequenceCount;
            const auto first = m_SequenceFirst.find(m_Sequence);
            m_Texture = first == m_SequenceFirst.end() ? 0 : first->second;
        }
    }
}

CParamAnimLayer::CParamAnimLayer(const std::vector<EffectKeyRecord>& keys) {
    for (const EffectKeyRecord& record : keys) {
        int frame = 0;
        if (KeyIs(record, "Type")) {
            static const char* const kTypes[] = {"additive", "additive_variable", "variable",
                                                 "substractive", "substractive_variable"};
            for (int type = 0; type < 5; ++type)
                if (record.m_HasText && strcasecmp(record.m_Text.c_str(), kTypes[type]) == 0)
                    m_BlendType = type;
        } else if (KeyIs(record, "VariationType")) {
            if (record.m_HasText && strcasecmp(record.m_Text.c_str(), "SINUS") == 0)
                m_VariationType = kSinus;
            else if (record.m_HasText && strcasecmp(record.m_Text.c_str(), "LINEAR") == 0)
                m_VariationType = kLinear;
        } else if (KeyIs(record, "NbKeys")) {
            m_KeyCount = record.First() > 0 ? record.First() : 0;
            // A new count drops the keys read so far, so NbKeys has to come before the Degree
            // records it governs.
            m_Keys.clear();
        } else if (KeyWithIndex(record, "Degree", frame)) {
            // Keys beyond the count are dropped: the layer plays its first NbKeys keys.
            if (m_Keys.size() < static_cast<size_t>(m_KeyCount)) {
                Key key;
                key.m_Frame = frame;
                // "Degree30 = 255, 0, 51" becomes a key at frame 30 with values 1.0, 0.0 and 0.2.
                for (size_t c = 0; c < 3; ++c) key.m_Value[c] = float(record.At(c)) / 255.0f;
                m_Keys.push_back(key);
            }
        } else if (KeyIs(record, "Variation")) {
            for (size_t c = 0; c < 3; ++c) m_Variation[c] = float(record.At(c)) / 255.0f;
        } else if (KeyIs(record, "Speed")) {
            m_Speed = record.First();
        }
    }
}

std::unique_ptr<CEffectLayer> CParamAnimLayer::Copy() const {
    return std::make_unique<CParamAnimLayer>(*this);
}

// An index without a stored key yields a default Key, so a count larger than the number of Degree
// records does not read outside the vector.
CParamAnimLayer::Key CParamAnimLayer::GetKey(int index) const {
    if (index >= 0 && static_cast<size_t>(index) < m_Keys.size())
        return m_Keys[static_cast<size_t>(index)];
    return Key();
}

// The last key's frame is the length of the cycle and the divisor of the remainder in Update,
// hence the test for more than 0.
bool CParamAnimLayer::IsPlayable() const {
    return m_KeyCount >= 2 && GetKey(m_KeyCount - 1).m_Frame > 0;
}

void CParamAnimLayer::Reset(int mesh) {
    // A layer that follows its owner keeps its last output and leaves the material as it is;
    // otherwise the neutral values go back into the material.
    if (!m_FollowsOwner) {
        m_Output[0] = m_Output[1] = m_Output[2] = 1.0f;
        m_Mean = 0.0f;
        if (CMatInstance* material = MeshMaterial(m_pOwner, mesh)) {
            material->m_Colour = CModelColour{1.0f, 1.0f, 1.0f, 0.0f};
            material->m_Flags = 0x01000000;
            material->m_Transparency = 0.0f;
        }
    }
    CEffectLayer::Reset(mesh);
}

void CParamAnimLayer::Update(int, int mesh, double seconds) {
    if (!m_Active) {
        Activate();
        m_PreviousFrame = 0;
        m_Time = 0.0;
    }
    // Fewer than two keys, or a last key at frame 0, leave nothing to play between.
    if (!IsPlayable()) {
        Reset(mesh);
        return;
    }
    int frame = 0;
    if (!OwnerFrame(frame)) {
        m_Time += seconds;
        // With the last key at frame 40 and a rate of 30, 2 seconds give frame 60, which wraps to
        // 20.
        frame = static_cast<int>(m_Time * double(m_Rate)) % GetKey(m_KeyCount - 1).m_Frame;
    }
    if (frame < 0) frame = 0;
    // Unlike in the texture layer, this also applies to the layer's own clock: the wrap ends the
    // layer for this call, and the next Update starts it from time 0.
    if (m_PreviousFrame > frame) {
        Reset(mesh);
        return;
    }
    m_PreviousFrame = frame;
    m_CurrentFrame = frame;
    int interval = -1;
    // Picks the first key whose successor lies after the frame. With keys at 0, 10 and 30, frame
    // 12 falls in interval 1; a frame at or past the last key finds none and ends the layer.
    for (int k = 0; k + 1 < m_KeyCount; ++k)
        if (frame < GetKey(k + 1).m_Frame) {
            interval = k;
            break;
        }
    if (interval < 0) {
        Reset(mesh);
        return;
    }
    const Key from = GetKey(interval);
    const Key to = GetKey(interval + 1);
    const Key first = GetKey(0);
    for (int c = 0; c < 3; ++c) {
        float value;
        if (m_VariationType == kSinus) {
            // A zero amplitude gives no number, which counts as 0.
            const float amplitude = m_Variation[c];
            value = amplitude != 0.0f
                        ? amplitude * std::sin(float(frame) / amplitude) + first.m_Value[c]
                        : 0.0f;
        } else {
            const int span = to.m_Frame - from.m_Frame;
            // From 0.0 at frame 10 to 1.0 at frame 30, frame 15 gives 0.25. Keys on the same frame
            // would divide by zero, so the earlier value is held.
            value = span > 0 ? from.m_Value[c] + (to.m_Value[c] - from.m_Value[c]) *
                                                     float(frame - from.m_Frame) / float(span)
                             : from.m_Value[c];
        }
        m_Output[c] = Clamp01(value);
    }
    m_Mean = (m_Output[2] + m_Output[1] + m_Output[0]) * 0.33333334f;
    WriteMaterial(mesh);
}

void CParamAnimLayer::WriteMaterial(int mesh) {
    if (!m_Active || m_Done) return;
    CMatInstance* material = MeshMaterial(m_pOwner, mesh);
    if (!material) return;
    static constexpr uint32_t kFlags[] = {0x01000002, 0x03000002, 0x03000000, 0x01000004,
                                          0x03000004};
    static constexpr float kTransparency[] = {0.0f, 0.0f, 0.25f, 0.0f, 0.0f};
    material->m_Colour = CModelColour{m_Output[0], m_Output[1], m_Output[2], m_Mean};
    // Both tables are indexed in the order of kTypes in the constructor, so "variable", index 2,
    // takes 0x03000000 and 0.25. A type added there needs an entry in each.
    material->m_Flags = kFlags[m_BlendType];
    material->m_Transparency = kTransparency[m_BlendType];
}
