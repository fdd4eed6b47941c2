#include "testing/demo_decor.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "testing/decor_script_writer.h"
#include "testing/demo_panorama.h"
#include "testing/module_builder.h"
#include "testing/shadow_map_writer.h"

namespace {

// The placeholders every module has; the script names which serve as what.
CModuleBuilder DemoModule() {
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

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

} // namespace

std::string DemoDecorScript() {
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
    std::vector<bool> shadowed(16, false);
    shadowed[0] = true;
    const std::vector<uint8_t> bits = ShadowMapBits(4, 4, shadowed);
    for (const char* name : {"plaine", "colline", "salle", "cave"}) {
        DemoModule().WriteFile((base / "Modules" / (std::string(name) + ".db")).string());
        WriteText(base / "Modules" / (std::string(name) + ".smc"), BuildShadowMap(4, 4, bits));
    }
}

void WriteDemoDecorPanoramas(const std::string& root) {
    const std::filesystem::path folder = std::filesystem::path(root) / "Warps";
    std::filesystem::create_directories(folder);
    for (const char* name : {"plaine", "colline", "salle", "cave"}) {
        const std::string panorama = std::string(name) + "01";
        for (const auto& [file, bytes] : BuildDemoPanorama(panorama, panorama + "z"))
            WriteText(folder / file, bytes);
    }
}

bool WriteDemoWorld(const std::string& root) {
    try {
        WriteDemoDecor(root);
        WriteDemoDecorPanoramas(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_demo: %s\n", error.what());
        return false;
    }
    return true;
}
