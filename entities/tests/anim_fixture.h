#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/db_writer.h"

// Scene files holding animations, as the animation cache reads them.

struct AnimNode {
    const char* name;
    const char* parent;
    bool skeleton;
    bool animated; // has an animation record
};

// One node per entry, in that order, each animated node with frameCount frames and a position
// key at x = the node's index.
inline std::string AnimationFile(const std::vector<AnimNode>& nodes, uint32_t frameCount) {
    CDbBuilder builder;
    for (size_t i = 0; i < nodes.size(); ++i) {
        CDbNode& node = builder.AddNode(nodes[i].name, nodes[i].parent);
        node.skeletonFlag = nodes[i].skeleton ? 1 : 0;
        if (!nodes[i].animated) continue;
        CDbAnimation& animation = builder.AddAnimation(nodes[i].name, frameCount);
        animation.posKeys.push_back(DbPosKey(1, CVector3(float(i), 0.0f, 0.0f)));
    }
    const std::vector<uint8_t> bytes = builder.Write();
    return std::string(bytes.begin(), bytes.end());
}

// A skeleton of a pelvis with a head below it, both animated.
inline std::string TwoBoneAnimation(uint32_t frameCount) {
    return AnimationFile({{"bassin", "", true, true}, {"tete", "bassin", true, true}}, frameCount);
}
