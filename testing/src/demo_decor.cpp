/*
 * Writes the files of two demo areas below a root folder: a landscape with two interiors,
 * described by Q001.sdc, and a one-room workshop, described by Q030.sdc. For each, a script names
 * the module files, a builder makes the modules, and a shadow map and panorama pictures go beside
 * them. Script, module and picture refer to each other only by file names, box numbers and
 * positions, so these must agree; the workshop takes its boxes and its camera from shared
 * constants for that purpose. Failures travel as exceptions up to WriteDemoWorld, which turns them
 * into false.
 */
#include "testing/demo_decor.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine3d/matrix3.h"
#include "testing/decor_script_writer.h"
#include "testing/demo_entities.h"
#include "testing/demo_panorama.h"
#include "testing/module_builder.h"
#include "testing/shadow_map_writer.h"

namespace {

// The placeholders every module has; the script names which serve as what.
CModuleBuilder DemoModule() {
    // One layout serves all four modules of Q001, which therefore differ only in file name. The
    // two waypoints name each other, so the route between them closes on itself.
    CModuleBuilder b;
    b.AddGround({0, 0, 0}, 20, 10);
    b.AddPolytope("P001", {1, 0, 0.5f});
    b.AddPolytope("P002", {-3, 0, 0.5f});
    b.AddPolytope("T01", {6, 2, 0.5f});
    b.AddPolytope("T02", {-6, 2, 0.5f});
    b.AddPolytope("T03", {6, -2, 0.5f});
    b.AddPolytope("T04", {-6, -2, 0.5f});
    b.AddPolytope("Z01", {0, 0, 0}, 30.0f);
    b.AddCamera("C01", {0, -8, 4});
    b.AddLight("L01", {0, 0, 6});
    b.AddWaypoint("PP_01", {-4, 0, 0}, "PP_02");
    b.AddWaypoint("PP_02", {4, 0, 0}, "PP_01");
    b.AddCollisionPolytope(1, {0, 3, 0.5f});
    b.AddDecorMesh("Lum_mur");
    return b;
}

// Also carries pictures and shadow maps, so the text may hold any bytes, and binary mode keeps
// them and the line ends unchanged. The folder must already exist: opening a file does not create
// it, and the write then throws.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

} // namespace

std::string DemoDecorScript() {
    // Each FILE name must be one that WriteDemoDecor writes as a module. The area numbers tie the
    // sections together: AREA and the PARENT of area 20 give 10, the ID of the LAND section, while
    // the TOZI lines carry 20 and 21, the IDs of the two ZINTER sections.
    CDecorScriptWriter w;
    w.Section("IN").Def(1).Item("AREA", {0, 10}).End();
    w.Section("LAND")
        .Def(1)
        .Item("ID", {10})
        .Item("NAME", {"Plaine"})
        .Item("REGION", {"Nord"})
        .Item("ICON", {"plaine"})
        .Item("TOLAND", {50, 20, 1, 1})
        .Mod(1)
        .Item("FILE", {"plaine"})
        .Item("IN", {1, 1, 0})
        .Item("IN", {2, 2, 0})
        .Item("PBOX", {5, 2, 0})
        .Item("TOZI", {30, 1, 20, 1, 1})
        .Item("TODEC", {31, 2, 3, 1, 1})
        .Item("TELEP", {33, 3, 2, 1})
        .Item("TRIG", {34, 4, 1})
        .Item("LIGHT", {1, 1, 0})
        .Item("COLLI", {1, 1, 1})
        .Item("AENV", {3})
        .Item("SNDDIST", {200, 3000})
        .Item("ROLLOFF", {15})
        .Mod(2)
        .Item("FILE", {"colline"})
        .Item("IN", {3, 1, 0})
        .Item("TODEC", {32, 1, 1, 0, 1})
        .End();
    w.Section("ZINTER")
        .Def(1)
        .Item("ID", {20})
        .Item("NAME", {"Salle"})
        .Item("PARENT", {10})
        .Item("REGION", {"Nord"})
        .Mod(1)
        .Item("FILE", {"salle"})
        .Item("IN", {1, 1, 0})
        .Item("BACK", {40, 1, 2, 1})
        .Item("TOZI", {41, 2, 21, 1, 1})
        .End();
    w.Section("ZINTER")
        .Def(1)
        .Item("ID", {21})
        .Item("NAME", {"Cave"})
        .Mod(1)
        .Item("FILE", {"cave"})
        .Item("IN", {1, 1, 0})
        .Item("BACK", {42, 1, 1, 1})
        .End();
    return w.Text();
}

void WriteDemoDecor(const std::string& root) {
    const std::filesystem::path base(root);
    std::filesystem::create_directories(base / "Decor");
    std::filesystem::create_directories(base / "Modules");
    WriteText(base / "Decor" / "Q001.sdc", DemoDecorScript());
    // One flag for each cell of the 4 by 4 map, 16 in all, with only the first one set. The same
    // bits serve every module.
    std::vector<bool> shadowed(16, false);
    shadowed[0] = true;
    const std::vector<uint8_t> bits = ShadowMapBits(4, 4, shadowed);
    // The same four names stand in the script's FILE lines and in WriteDemoDecorPanoramas; a
    // module added to one place needs the others too.
    for (const char* name : {"plaine", "colline", "salle", "cave"}) {
        DemoModule().WriteFile((base / "Modules" / (std::string(name) + ".db")).string());
        WriteText(base / "Modules" / (std::string(name) + ".smc"), BuildShadowMap(4, 4, bits));
    }
}

void WriteDemoDecorPanoramas(const std::string& root) {
    const std::filesystem::path folder = std::filesystem::path(root) / "Warps";
    std::filesystem::create_directories(folder);
    for (const char* name : {"plaine", "colline", "salle", "cave"}) {
        // For "plaine" the two names passed on are "plaine01" and "plaine01z".
        const std::string panorama = std::string(name) + "01";
        for (const auto& [file, bytes] : BuildDemoPanorama(panorama, panorama + "z"))
            WriteText(folder / file, bytes);
    }
}

namespace {

// The boxes that get a polytope in the module and a line in the script. kWorkshopCamera is left
// out because it becomes the camera C01 instead.
constexpr CDemoWorkshopBox kWorkshopBoxes[] = {kWorkshopGuard,     kWorkshopTorch, kWorkshopFlag,
                                               kWorkshopChest,     kWorkshopPane,  kWorkshopBlock,
                                               kWorkshopNearCamera};

// A point of the workshop's ground plan in the characters' space: the height goes up, to -Y.
CVector3 InWorkshop(float x, float z, float height) {
    // A height of 4 gives a Y of -4.
    return {x, -height, z};
}

CModuleBuilder WorkshopModule() {
    // The quarter turn about X that stands a box's characters upright and lays the ground flat.
    const CQuat upright(0.70710678f, 0.0f, 0.0f, 0.70710678f);
    CModuleBuilder b;
    b.AddGround({0, 0, 0}, 20, 16, upright);
    for (const CDemoWorkshopBox& box : kWorkshopBoxes) {
        char name[8];
        // The number in the name is the one the script uses for the same box: box 1 becomes
        // "P001". The buffer has room for the letter, six digits and the terminator.
        std::snprintf(name, sizeof name, "P%03d", box.box);
        b.AddPolytope(name, InWorkshop(box.x, box.z, box.height), 0.5f, upright);
    }
    const CDemoWorkshopBox& eye = kWorkshopCamera;
    b.AddCamera("C01", InWorkshop(eye.x, eye.z, eye.height));
    b.AddPolytope("Z01", {0, 0, 0}, 30.0f);
    b.AddLight("L01", InWorkshop(0, -2, 6));
    // The shadow light looks down, leaning a little south and west: the shadows fall toward the
    // camera.
    CVector3 down(-0.3f, 1.0f, -0.4f);
    // Brings the direction to unit length: the squares add up to 1.25, so dividing by about 1.118
    // gives roughly (-0.268, 0.894, -0.358). The second vector given below must not be parallel to
    // this one, or the two would not fix an orientation.
    down = down * (1.0f / std::sqrt(down.x * down.x + down.y * down.y + down.z * down.z));
    CMatrix3 aim;
    aim.SetFromDirectionAndDown(down, {0.0f, 0.0f, 1.0f});
    b.AddLight("ombre", InWorkshop(1, 2, 10), CQuat::FromMatrix(aim));
    b.AddWaypoint("PP_01", InWorkshop(-4, -3, 0), "PP_02");
    b.AddWaypoint("PP_02", InWorkshop(4, -3, 0), "PP_01");
    b.AddDecorMesh("Lum_mur");
    return b;
}

} // namespace

std::string DemoWorkshopDecorScript() {
    CDecorScriptWriter w;
    // The area number is the same constant as the ID of the section below, so the two cannot drift
    // apart.
    w.Section("IN").Def(1).Item("AREA", {0, kWorkshopArea}).End();
    w.Section("ZINTER")
        .Def(1)
        .Item("ID", {kWorkshopArea})
        .Item("NAME", {"Atelier"})
        .Mod(1)
        .Item("FILE", {"atelier"})
        .Item("IN", {kWorkshopGuard.box, kWorkshopGuard.box, 0});
    // The section is still open here, as the chain above stops before End, so these lines land in
    // the same module. The guard's box is skipped because the IN line already names it.
    for (const CDemoWorkshopBox& box : kWorkshopBoxes)
        if (box.box != kWorkshopGuard.box) w.Item("PBOX", {box.box, box.box, 0});
    // The flag and the chest are placed by the numbers of boxes that also received a PBOX line in
    // the loop.
    w.Item("ACT", {1, DemoEntities::kFlagName, kWorkshopFlag.box, DemoEntities::kFlagProgram, 100})
        .Item("OBJF", {1, "EntiteCoffre", kWorkshopChest.box, 1})
        .Item("LIGHT", {1, 1, 0})
        .Item("AENV", {1})
        .Item("SNDDIST", {200, 3000})
        .End();
    return w.Text();
}

void WriteDemoWorkshop(const std::string& root) {
    const std::filesystem::path base(root);
    std::filesystem::create_directories(base / "Decor");
    std::filesystem::create_directories(base / "Modules");
    std::filesystem::create_directories(base / "Warps");
    WriteText(base / "Decor" / "Q030.sdc", DemoWorkshopDecorScript());
    WorkshopModule().WriteFile((base / "Modules" / "atelier.db").string());
    // A vector of 16 false values: unlike the maps of Q001, this one marks no cell as shadowed.
    WriteText(base / "Modules" / "atelier.smc",
              BuildShadowMap(4, 4, ShadowMapBits(4, 4, std::vector<bool>(16))));
    // The room's floor is the ground, four units below the camera.
    CDemoRoom room;
    room.walls[0] = 8.0f;
    room.walls[1] = kWorkshopCamera.height;
    room.walls[2] = 14.0f;
    // The same point as the module's camera C01, computed from the same constant. If only one of
    // them moved, the painted room would no longer line up with the module's geometry.
    const CVector3 eye = InWorkshop(kWorkshopCamera.x, kWorkshopCamera.z, kWorkshopCamera.height);
    room.eye = {eye.x, eye.y, eye.z};
    for (const auto& [file, bytes] : BuildDemoPanorama("atelier01", "atelier01z", {}, room))
        WriteText(base / "Warps" / file, bytes);
}

// Stops at the first failure and leaves the files already written in place. Each step creates the
// folders it needs, so none relies on an earlier one. Both the error thrown by WriteText and those
// of the filesystem library derive from std::exception and end up here.
bool WriteDemoWorld(const std::string& root) {
    try {
        WriteDemoDecor(root);
        WriteDemoDecorPanoramas(root);
        WriteDemoWorkshop(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_demo: %s\n", error.what());
        return false;
    }
    return true;
}
