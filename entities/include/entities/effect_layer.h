#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/random.h"
#include "foundation/string.h"

class CEntite;

// One "key = value" line of a layer definition: the key's text and either up to 64 numbers or a
// name of at most 51 characters (or nothing, when the value token was neither).
struct EffectKeyRecord {
    static constexpr int kMaxNumbers = 64;

    CString m_Key;
    std::vector<int32_t> m_Numbers;
    CString m_Text;
    bool m_HasText = false;

    // The first number, 0 without one.
    int32_t First() const { return m_Numbers.empty() ? 0 : m_Numbers[0]; }
    int32_t At(size_t index) const { return index < m_Numbers.size() ? m_Numbers[index] : 0; }
};

// The generator the texture layers draw their random starts and sequences from, seeded with the
// seconds of the UTC clock each time a texture layer's keys are read.
CRandom& EffectRandom();

// An animated property of the meshes an effect plays on. The script's layers are only copied;
// the players run the copies, one frame at a time at 30 frames per second.
class CEffectLayer {
public:
    enum : int { kTextureAnim = 0, kParamAnim = 1 };

    CEffectLayer() = default;
    CEffectLayer(const CEffectLayer& other);
    CEffectLayer& operator=(const CEffectLayer&) = delete;
    virtual ~CEffectLayer() = default;

    // A new copy of the same kind: inactive, not done, at 30 frames per second, without owner.
    virtual std::unique_ptr<CEffectLayer> Copy() const = 0;
    virtual int GetKind() const = 0;
    virtual std::pair<float, float> GetOffset() const { return {0.0f, 0.0f}; }
    // Inactive and done.
    virtual void Reset(int mesh);
    virtual void Update(int frame, int mesh, double seconds) = 0;

    void SetRate(int rate) { m_Rate = rate; }
    void Activate();
    void SetOwner(CEntite* owner, bool follows) {
        m_pOwner = owner;
        m_FollowsOwner = follows ? 1 : 0;
    }

    int m_CurrentFrame = 0;
    int m_PreviousFrame = 0;
    bool m_Active = false;
    bool m_Done = false;
    int m_FollowsOwner = 0;
    CEntite* m_pOwner = nullptr;
    int m_Rate = 30;
    double m_Time = 0.0;

protected:
    // The owner's animation time in frames when the layer follows an animated owner.
    bool OwnerFrame(int& frame) const;
};

// "MAPPING": a flip-book of sub-images of one texture, played by moving the texture coordinates.
class CTextureAnimLayer : public CEffectLayer {
public:
    explicit CTextureAnimLayer(const std::vector<EffectKeyRecord>& keys);
    CTextureAnimLayer(const CTextureAnimLayer& other);

    std::unique_ptr<CEffectLayer> Copy() const override;
    int GetKind() const override { return kTextureAnim; }
    std::pair<float, float> GetOffset() const override;
    void Reset(int mesh) override;
    void Update(int frame, int mesh, double seconds) override;

    // The duration's frames given to texture k, and the texture shown at frame f of the
    // duration: the duration is shared out evenly, the spare frames going to the textures at
    // which the running remainder reaches a whole frame.
    int FramesOfTexture(int texture) const;
    int TextureAtFrame(int frame) const;
    // Without a texture count, a duration, sizes and a grid, nothing can be shown.
    bool IsPlayable() const;

    int m_TextureCount = 0;
    int m_Duree = 0;
    bool m_HasFrameTable = false;
    int m_SizeX = 0, m_SizeY = 0;
    int m_SizeTextureX = 0, m_SizeTextureY = 0;
    int m_Texture = 0;
    int m_Sequence = 0;
    int m_SequenceCount = 0;
    std::map<int, int> m_SequenceFirst;
    std::map<int, int> m_SequenceLast;
    int m_Columns = 0;
    int m_Rows = 0;
    float m_StepU = 0.0f;
    float m_StepV = 0.0f;
    bool m_RandomAnim = false;
    bool m_RandomStart = false;
    int m_StartOffset = 0;
};

// "TRANSPARENCY": a colour and a blend mode over key frames or a sine wave.
class CParamAnimLayer : public CEffectLayer {
public:
    enum : int {
        kAdditive = 0,
        kAdditiveVariable = 1,
        kVariable = 2,
        kSubstractive = 3,
        kSubstractiveVariable = 4
    };
    enum : int { kSinus = 0, kLinear = 1 };
    struct Key {
        int m_Frame = 0;
        float m_Value[4] = {};
    };

    explicit CParamAnimLayer(const std::vector<EffectKeyRecord>& keys);
    CParamAnimLayer(const CParamAnimLayer& other) = default;

    std::unique_ptr<CEffectLayer> Copy() const override;
    int GetKind() const override { return kParamAnim; }
    void Reset(int mesh) override;
    void Update(int frame, int mesh, double seconds) override;
    void WriteMaterial(int mesh);

    // Keys beyond those given read as frame 0 and value 0.
    Key GetKey(int index) const;
    bool IsPlayable() const;

    int m_KeyCount = 0;
    std::vector<Key> m_Keys; // the "Degree" keys given, at most m_KeyCount
    float m_Variation[3] = {};
    int m_Speed = 0;
    int m_BlendType = kAdditive;
    int m_VariationType = kLinear;
    float m_Output[3] = {};
    float m_Mean = 0.0f;
};
