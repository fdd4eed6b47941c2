#include "testing/demo_entities.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "testing/automaton_writer.h"
#include "testing/entity_script_writer.h"
#include "testing/model_builder.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void WriteFiles(const std::string& root) {
    const std::filesystem::path base = std::filesystem::path(root) / "Entities";
    Write(base / "Events.txt",
          WriteEventTable({"default", "marche", "course", "gauche", "droite"}));
    Write(base / "Auto" / "humain.aut", WriteAutomaton({{"pause", "pause", {"break"}, {}}}));

    CModelFileBuilder animation;
    animation.AddBone("bassin");
    animation.AddBone("tete", "bassin", {0.0f, -1.0f, 0.0f});
    animation.AddAnimation("bassin", 30);
    animation.AddAnimation("tete", 30, {0.0f, -1.0f, 0.0f}, {0.1f, -1.0f, 0.0f});
    Write(base / "Anims" / "pause.db", Text(animation.Write()));

    CModelFileBuilder guard;
    guard.AddMaterial("peau", "peau.tga");
    guard.AddBone("bassin");
    guard.AddBone("_REPERE", "bassin", {0.0f, 1.0f, 0.0f});
    guard.AddBone("tete", "bassin", {0.0f, -1.0f, 0.0f});
    guard.AddPart("corps", "bassin", "peau", 0.6f, {}, "bassin");
    guard.AddPart("visage", "tete", "peau", 0.3f, {}, "tete");
    Write(base / "Models" / "TypeGarde.db", Text(guard.Write()));
    CModelFileBuilder crate;
    crate.AddMaterial("bois", "bois.tga");
    crate.AddPart("caisse", "", "bois", 0.5f);
    Write(base / "Models" / "TypeCaisse.db", Text(crate.Write()));
    Write(base / "Textures" / "peau.tga", SolidTgaTexture(16, 16, 0xC08060));
    Write(base / "Textures" / "bois.tga", SolidTgaTexture(16, 16, 0x805020));

    CEntityScriptWriter w;
    w.Section("Path").Text("Mesh", "Models\\").Text("Texture", "Textures\\");
    w.Text("Anim", "Anims\\").Text("Auto", "Auto\\").Text("Program", "Programs\\");
    w.Text("Sound", "Sounds\\").Text("Icon", "Icons\\");
    w.Section("Config").Number("Unit", 10);
    w.Section("SqueletteHumain").Number("ID", 1).Text("Auto", "humain");
    w.Section("TypeGarde").Number("ID", 10).Text("Squelette", "SqueletteHumain");
    w.Number("Radius", 30).Number("Rotation", 120).Number("Flags", 2);
    w.Section("TypeCaisse").Number("ID", 20).Text("Anim", "caisse").Number("Radius", 40);
    w.Section("EntiteGarde").Number("ID", 100).Text("Type", "TypeGarde");
    w.Section("EntiteCaisse").Number("ID", 200).Text("Type", "TypeCaisse");
    Write(base / "Entite.cfg", w.Build());
}

} // namespace

bool WriteDemoEntities(const std::string& root) {
    try {
        WriteFiles(root);
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}
