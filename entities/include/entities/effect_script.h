#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "entities/effect_layer.h"
#include "foundation/string.h"

class CEffectLexer;
class CEntite;
class CFXAutonome;
class CFrame;

// What one node of an effect's step tree does.
struct EffectStep {
    enum : int { kParallel = 0, kBlock = 1, kLayerCall = 2, kPartStart = 3, kLoop = 4 };
    static constexpr int32_t kEndless = 0xFFFFFF;

    // A parallel group's child: its start offset in frames. A parallel group: the frame it
    // started at, while m_Started is set (counters are 64-bit so long plays keep their timing).
    int64_t m_Frame = 0;
    bool m_Started = false;
    int32_t m_Count = 0; // a loop's passes still to play
    int32_t m_InitialCount = 0;
    int m_Kind = kBlock;
    CString m_Name; // a part start's name as written
    CEffectLayer* m_pLayer = nullptr;
    CFXAutonome* m_pPart = nullptr;
};

// A node of a step tree; it owns its children, never its target.
class CEffectNode {
public:
    CEffectNode() = default;
    // A deep copy: the step (sharing its target) and every child.
    CEffectNode(const CEffectNode& other);
    CEffectNode& operator=(const CEffectNode&) = delete;
    virtual ~CEffectNode() = default;

    // Calls the function on this node and every node below it.
    void Walk(const std::function<void(CEffectNode&)>& visit);

    EffectStep m_Step;
    std::vector<std::unique_ptr<CEffectNode>> m_Children;
};

struct EffectLayerEntry {
    CString m_Name;
    int m_Kind = CEffectLayer::kTextureAnim;
    std::shared_ptr<CEffectLayer> m_pLayer;
};

// A frame of the owner's skeleton with the step tree that plays on it and the layers the tree
// calls, in the order of the calls.
struct EffectFrameRecord {
    static constexpr int kMaxName = 51;

    CString m_FrameName;
    CFrame* m_pFrame = nullptr;
    std::shared_ptr<CEffectNode> m_pTree;
    std::vector<EffectLayerEntry> m_Layers;
};

// The grammar of the ".ses" scripts, shared by the object reader and the character reader (the
// rules say which one's differences apply).
class CEffectScriptParser {
public:
    enum class Rules { Object, Character };

    // One `main` definition as read.
    struct Main {
        bool m_Listed = false; // ":" and a frame list followed "main"
        std::vector<CString> m_Frames;
        std::unique_ptr<CEffectNode> m_pRoot;
        std::vector<EffectLayerEntry> m_Called;
    };

    // Layers are built with the owner, following it under the object rules.
    CEffectScriptParser(CEffectLexer& lexer, Rules rules, CEntite* owner);

    // Reads every definition up to the end of the text. Each listed frame name goes to the
    // check (which may throw) as it is read, and each `main` to the handler. False when a `main`
    // block does not parse; the reading stops there.
    bool Read(const std::function<void(const char*)>& checkFrame,
              const std::function<void(Main&)>& handleMain);

    std::vector<EffectLayerEntry> m_Declared;

private:
    void ReadLayer(int kind);
    bool ReadBlock(CEffectNode& block);
    enum class Statement { Done, NotAStatement, Failed };
    Statement ReadStatement(std::vector<std::unique_ptr<CEffectNode>>& into);
    const EffectLayerEntry* FindLayer(const char* name) const;

    CEffectLexer& m_Lexer;
    Rules m_Rules;
    CEntite* m_pOwner;
    std::vector<EffectLayerEntry> m_Called;
};
