/*
 * Parses the input as an effect script and plays whatever came out of it, as a fuzzing entry point
 * called once per input. The parser hands over each main block as it is read, and the shared
 * record list gathers them. That list then goes to the part, and playback runs over the part's own
 * records, so the order read, rewrite part starts, build tracks, play must hold.
 */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "entities/effect_lexer.h"
#include "entities/fx_autonome.h"
#include "foundation/errors.h"

// The object reader over any text against a part with frames "a" and "b", then every tree it
// made played for a few frames with its own layers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetWarningBoxHook([](const char*) {});
        SetDebugSink([](const char*) {});
        return true;
    }();
    (void)quiet;
    CFXAutonome part(nullptr, 1, "part_1", nullptr, nullptr, 100);
    part.m_Skeleton1.AddBone(part.m_Skeleton1.m_Root, "a", 0, nullptr);
    part.m_Skeleton1.AddBone(part.m_Skeleton1.m_Root, "b", 0, nullptr);
    // The bytes need no terminator, since the lexer works on its own copy ending with a NUL.
    CEffectLexer lexer("fuzz.ses", reinterpret_cast<const char*>(data), static_cast<int>(size));
    CEffectScriptParser parser(lexer, CEffectScriptParser::Rules::Object, &part);
    auto records = std::make_shared<std::vector<EffectFrameRecord>>();
    try {
        parser.Read(
            [&](const char* frame) {
                if (!part.FindBone(frame)) ThrowError("unknown frame %s", frame);
            },
            [&](CEffectScriptParser::Main& main) {
                // The tree is moved out once, before the loop, so a main listing both "a" and "b"
                // gives two records sharing one tree.
                const std::shared_ptr<CEffectNode> root(std::move(main.m_pRoot));
                for (const CString& frame : main.m_Frames)
                    records->push_back({frame, nullptr, root, main.m_Called});
            });
    } catch (const std::domain_error&) {
    }
    // Part starts stay unresolved here: they complete at once.
    for (EffectFrameRecord& record : *records)
        if (record.m_pTree)
            record.m_pTree->Walk([](CEffectNode& node) {
                if (node.m_Step.m_Kind == EffectStep::kPartStart)
                    node.m_Step.m_Kind = EffectStep::kBlock;
            });
    part.BuildTracks(records);
    // Ten frames at 30 per second last a third of a second, which matches the 1.0 / 3.0 passed
    // below.
    for (int64_t frame = 0; frame < 80; frame += 10)
        for (size_t i = 0; i < part.m_Records.size(); ++i)
            if (part.m_Records[i].m_pTree)
                PlayEffectNode(*part.m_Records[i].m_pTree, kFxSequential, frame, 0,
                               part.m_Records[i].m_pFrame, static_cast<int>(i), 1.0 / 3.0, false);
    return 0;
}
