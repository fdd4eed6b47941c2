#include "testing/demo_entities.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/automaton_writer.h"
#include "testing/entity_script_writer.h"
#include "testing/model_builder.h"
#include "testing/program_writer.h"

namespace {

using namespace DemoEntities;

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A half turn about X would flip the body; a quarter turn makes the pelvis's -Y axis the
// forward direction, so that the body frame (turned back by a quarter) faces -Z like the root.
constexpr CQuat kPelvisTurn{0.70710678f, 0.0f, 0.0f, 0.70710678f};

struct CBoneRest {
    const char* name;
    const char* parent;
    CVector3 position;
};

// The characters' bones, up being -Y: the reference point on the ground under the pelvis, and
// every other bone placed from it, so that moving the reference carries the whole body.
const std::vector<CBoneRest>& HumanBones() {
    static const std::vector<CBoneRest> bones = {
        {"_REPERE", "", {0.0f, 0.0f, 0.0f}},         {"bassin", "_REPERE", {0.0f, -1.0f, 0.0f}},
        {"jambeD", "_REPERE", {0.15f, -0.5f, 0.0f}}, {"jambeG", "_REPERE", {-0.15f, -0.5f, 0.0f}},
        {"torse", "_REPERE", {0.0f, -1.4f, 0.0f}},   {"tete", "torse", {0.0f, -0.5f, 0.0f}},
        {"mainD", "torse", {0.4f, 0.3f, 0.0f}},      {"mainG", "torse", {-0.4f, 0.3f, 0.0f}},
    };
    return bones;
}

void AddHumanBones(CModelFileBuilder& file) {
    for (const CBoneRest& bone : HumanBones())
        file.AddBone(bone.name, bone.parent, bone.position).orientation =
            bone.name == std::string("bassin") ? kPelvisTurn : CQuat();
}

// A character model: the bones and a part skinned to each of them.
std::string HumanModel(const char* texture) {
    CModelFileBuilder model;
    model.AddMaterial("peau", texture);
    AddHumanBones(model);
    model.AddPart("hanches", "bassin", "peau", 0.4f, {}, "bassin");
    model.AddPart("corps", "torse", "peau", 0.6f, {}, "torse");
    model.AddPart("visage", "tete", "peau", 0.3f, {}, "tete");
    model.AddPart("jambe_d", "jambeD", "peau", 0.25f, {}, "jambeD");
    model.AddPart("jambe_g", "jambeG", "peau", 0.25f, {}, "jambeG");
    model.AddPart("main_d", "mainD", "peau", 0.15f, {}, "mainD");
    model.AddPart("main_g", "mainG", "peau", 0.15f, {}, "mainG");
    return Text(model.Write());
}

// One animation of the character skeleton: each bone moves from its rest position by `from` to
// its rest position by `to` (offsets by bone name; others stay), the pelvis keeps its turn.
struct COffset {
    const char* bone;
    CVector3 from, to;
};
std::string HumanAnimation(uint32_t frames, const std::vector<COffset>& offsets) {
    CModelFileBuilder file;
    AddHumanBones(file);
    for (const CBoneRest& bone : HumanBones()) {
        CVector3 from = bone.position, to = bone.position;
        for (const COffset& offset : offsets)
            if (offset.bone == std::string(bone.name)) {
                from = from + offset.from;
                to = to + offset.to;
            }
        CDbAnimation& track = file.AddAnimation(bone.name, frames, from, to);
        if (bone.name == std::string("bassin"))
            track.rotKeys = {DbRotKey(0, kPelvisTurn), DbRotKey(frames - 1, kPelvisTurn)};
    }
    return Text(file.Write());
}

// The walk moves the reference point half a unit forward (-Z) a step: at 30 frames a second,
// one unit a second.
constexpr uint32_t kStepFrames = 15;
constexpr CVector3 kStride{0.0f, 0.0f, -0.5f};

void WriteCharacters(const std::filesystem::path& base) {
    const std::string walk = "marche", left = "gauche", right = "droite";
    const std::string stepRight = "marche droite - marche gauche";
    const std::string stepLeft = "marche gauche - marche droite";
    const std::string pick = "ramasse 0", bend = "pause - pick 0", rise = "pick 0 - pause";
    Write(
        base / "Auto" / "humain.aut",
        WriteAutomaton({
            {"pause",
             "pause",
             {"break", "standby", "static"},
             {{walk, stepRight}, {left, "tourne gauche"}, {right, "tourne droite"}, {pick, bend}}},
            {"tourne gauche",
             "tourne_g",
             {"break", "rotation_1"},
             {{walk, stepRight},
              {left, "tourne gauche"},
              {right, "tourne droite"},
              {"default", "pause"}}},
            {"tourne droite",
             "tourne_d",
             {"break", "rotation_1"},
             {{walk, stepRight},
              {left, "tourne gauche"},
              {right, "tourne droite"},
              {"default", "pause"}}},
            // The steps are not interruptible: the walk changes foot at the end of a step
            // and ends on the idle state once the walk events stop.
            {stepRight,
             "marche_dg",
             {"volatile", "rotation_1"},
             {{walk, stepLeft}, {"default", "pause"}}},
            {stepLeft,
             "marche_gd",
             {"volatile", "rotation_1"},
             {{walk, stepRight}, {"default", "pause"}}},
            // Picking from the ground: bending to the object, then rising back to the idle
            // state; neither half is interrupted.
            {bend, "pick_0_a", {"volatile"}, {{"default", rise}}},
            {rise, "pick_0_b", {"volatile"}, {{"default", "pause"}}},
        }));
    const CVector3 zero;
    const CVector3 swing{0.0f, 0.0f, 0.2f};
    Write(base / "Anims" / "pause.db", HumanAnimation(30, {{"tete", zero, {0.0f, -0.02f, 0.0f}}}));
    Write(base / "Anims" / "marche_dg.db",
          HumanAnimation(kStepFrames, {{"_REPERE", zero, kStride},
                                       {"jambeD", zero - swing, swing},
                                       {"jambeG", swing, zero - swing}}));
    Write(base / "Anims" / "marche_gd.db",
          HumanAnimation(kStepFrames, {{"_REPERE", zero, kStride},
                                       {"jambeD", swing, zero - swing},
                                       {"jambeG", zero - swing, swing}}));
    Write(base / "Anims" / "tourne_g.db",
          HumanAnimation(10, {{"torse", zero, {-0.05f, 0.0f, 0.0f}}}));
    Write(base / "Anims" / "tourne_d.db",
          HumanAnimation(10, {{"torse", zero, {0.05f, 0.0f, 0.0f}}}));
    // The torso leans forward and the right hand goes down to the ground (up is -Y).
    const CVector3 lean{0.0f, 0.4f, -0.3f}, reach{0.1f, 0.9f, -0.4f};
    Write(base / "Anims" / "pick_0_a.db",
          HumanAnimation(15, {{"torse", zero, lean}, {"mainD", zero, reach}}));
    Write(base / "Anims" / "pick_0_b.db",
          HumanAnimation(15, {{"torse", lean, zero}, {"mainD", reach, zero}}));
    Write(base / "Models" / "TypeGarde.db", HumanModel("peau.tga"));
    Write(base / "Models" / "TypeHumain.db", HumanModel("habit.tga"));
    Write(base / "Textures" / "peau.tga", SolidTgaTexture(16, 16, 0xC08060));
    Write(base / "Textures" / "habit.tga", SolidTgaTexture(16, 16, 0x406090));
}

// A rigid model of one cube, with its default "pause" animation of one still record.
void WriteThing(const std::filesystem::path& base, const char* type, const char* anim,
                const char* texture, float size) {
    CModelFileBuilder model;
    model.AddMaterial("matiere", texture);
    model.AddPart("piece", "", "matiere", size);
    Write(base / "Models" / (std::string(type) + ".db"), Text(model.Write()));
    CModelFileBuilder animation;
    animation.AddPart("piece", "", "matiere", size);
    animation.AddAnimation("piece", 2);
    Write(base / "Anims" / (std::string(anim) + ".db"), Text(animation.Write()));
}

// The flag on its pole: a skeleton of two bones, a still "pause" and a "flotte" in the wind.
void WriteFlag(const std::filesystem::path& base) {
    CModelFileBuilder model;
    model.AddMaterial("toile", "toile.tga");
    model.AddBone("mat");
    model.AddBone("drapeau", "mat", {0.3f, -2.0f, 0.0f});
    model.AddPart("hampe", "mat", "toile", 0.1f, {}, "mat");
    model.AddPart("etoffe", "drapeau", "toile", 0.4f, {}, "drapeau");
    Write(base / "Models" / "TypeFanion.db", Text(model.Write()));
    Write(base / "Textures" / "toile.tga", SolidTgaTexture(16, 16, 0xC02020));
    for (const auto& [name, to] : {std::pair{"fanion_pause", CVector3{0.3f, -2.0f, 0.0f}},
                                   std::pair{"fanion_flotte", CVector3{0.5f, -2.0f, 0.1f}}}) {
        CModelFileBuilder animation;
        animation.AddBone("mat");
        animation.AddBone("drapeau", "mat", {0.3f, -2.0f, 0.0f});
        animation.AddAnimation("mat", 20);
        animation.AddAnimation("drapeau", 20, {0.3f, -2.0f, 0.0f}, to);
        Write(base / "Anims" / (std::string(name) + ".db"), Text(animation.Write()));
    }
    Write(base / "Auto" / "fanion.aut",
          WriteAutomaton(
              {{"pause", "fanion_pause", {"break", "standby", "static"}, {{"flotte", "flotte"}}},
               {"flotte", "fanion_flotte", {"volatile"}, {{"default", "pause"}}}}));
    Write(base / "Programs" / (std::string(kFlagProgram) + ".pge"),
          WriteAutoProgram({"LABEL \"vent\"", "EVENT \"flotte\"", "SYNCSTATE \"flotte\"", "PULSE 1",
                            "SYNCTIME 2", "LOOP \"vent\" 0"}));
}

std::string EntityBase() {
    CEntityScriptWriter w;
    w.Section("Path").Text("Mesh", "Models\\").Text("Texture", "Textures\\");
    w.Text("Anim", "Anims\\").Text("Auto", "Auto\\").Text("Program", "Programs\\");
    w.Text("Sound", "Sounds\\").Text("Icon", "Icons\\");
    w.Section("Config").Number("Unit", 10);
    w.Section("SqueletteHumain").Number("ID", 1).Text("Auto", "humain");
    w.Section("SqueletteFanion").Number("ID", 2).Text("Auto", "fanion");
    // Radius 30 is 0.3 world units; turns of 120 degrees a second.
    w.Section("TypeGarde").Number("ID", 10).Text("Squelette", "SqueletteHumain");
    w.Number("Radius", 30).Number("Rotation", 120).Number("RotationC", 60).Number("Flags", 2);
    w.Section("TypeHumain").Number("ID", 11).Text("Squelette", "SqueletteHumain");
    w.Number("Radius", 30).Number("Rotation", 120).Number("RotationC", 60).Number("Flags", 2);
    w.Section("TypeCaisse").Number("ID", 20).Text("Anim", "caisse").Number("Radius", 40);
    w.Section("TypeObjet").Number("ID", 21).Text("Anim", "objet").Number("Radius", 10);
    w.Section("TypeRepere").Number("ID", 22).Text("Anim", "repere").Number("Radius", 10);
    w.Section("TypeFanion").Number("ID", 30).Text("Squelette", "SqueletteFanion");
    w.Number("Radius", 20);

    struct CObjectEntry {
        const char* name;
        int id;
        const char* type;
    };
    const CObjectEntry objects[] = {
        {"EntiteGarde", kGuard, "TypeGarde"},
        {"EntiteCaisse", kCrate, "TypeCaisse"},
        {"EntiteHeros", kHero, "TypeHumain"},
        {"EntiteSage", kSage, "TypeHumain"},
        {"EntitePaladin", kPaladin, "TypeHumain"},
        {"EntiteBarde", kBard, "TypeHumain"},
        {"EntiteMarchand", kMerchant, "TypeHumain"},
        {"EntiteGardien", kKeeper, "TypeHumain"},
        {"EntiteGui", kMistletoe, "TypeObjet"},
        {"EntiteCroix", kCross, "TypeObjet"},
        {"EntiteBaton", kStaff, "TypeObjet"},
        {"EntiteEpee", kSword, "TypeObjet"},
        {"EntitePoseCroix", kCrossOnGround, "TypeObjet"},
        {"EntitePoseGui", kMistletoeOnGround, "TypeObjet"},
        {"EntiteAutel", kAltar, "TypeCaisse"},
        {kFlagName, kFlag, "TypeFanion"},
    };
    for (const CObjectEntry& object : objects)
        w.Section(object.name).Number("ID", object.id).Text("Type", object.type);
    for (int marker : kMarkers)
        w.Section("EntiteRepere" + std::to_string(marker))
            .Number("ID", marker)
            .Text("Type", "TypeRepere");
    return w.Build();
}

void WriteFiles(const std::string& root) {
    const std::filesystem::path base = std::filesystem::path(root) / kFolder;
    Write(base / kEventTable,
          WriteEventTable({"default", "marche", "course", "gauche", "droite", "flotte", "libre 6",
                           "libre 7", "libre 8", "ramasse 0"}));
    WriteCharacters(base);
    WriteThing(base, "TypeCaisse", "caisse", "bois.tga", 0.5f);
    WriteThing(base, "TypeObjet", "objet", "bois.tga", 0.15f);
    WriteThing(base, "TypeRepere", "repere", "bois.tga", 0.05f);
    Write(base / "Textures" / "bois.tga", SolidTgaTexture(16, 16, 0x805020));
    WriteFlag(base);
    Write(base / "Entite.cfg", EntityBase());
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
