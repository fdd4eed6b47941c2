#include "testing/demo_quest.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "engine3d/matrix3.h"
#include "testing/decor_script_writer.h"
#include "testing/demo_decor.h"
#include "testing/demo_panorama.h"
#include "testing/entity_script_writer.h"
#include "testing/module_builder.h"
#include "testing/shadow_map_writer.h"
#include "testing/spr_writer.h"
#include "testing/tga_writer.h"
#include "testing/tgp_writer.h"

namespace fs = std::filesystem;

namespace {

std::string Number(const char* format, int n) {
    char text[16];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// The characters walk on the x-z plane with -Y up. The modules are laid out on a map of the
// ground (x to the east, y to the north) with heights above it; the quarter turn about X takes
// that map into the characters' space: (x, y, height) goes to (x, -height, y).
const CQuat kUpright(0.70710678f, 0.0f, 0.0f, 0.70710678f);

CVector3 OnMap(float x, float y, float height = 0.0f) {
    return {x, -height, y};
}

// The ground every module has, 20 x 10 on the map, and the room its cameras' panoramas show:
// the ground and the earth around it, the cameras inside.
constexpr float kGroundWidth = 20.0f, kGroundDepth = 10.0f;
const CDemoGroundRoom kRoom{OnMap(-13, -13, 8), OnMap(13, 9, 0), kGroundWidth / 2,
                            kGroundDepth / 2};

// What every module of these decors has: the ground with walls on its edges (no one walks off
// it, out of the cameras' sight), a lamp, a decor mesh and two waypoints.
CModuleBuilder BaseModule() {
    CModuleBuilder b;
    b.AddGround({0, 0, 0}, kGroundWidth, kGroundDepth, kUpright);
    b.AddWalls("Col_bords", {0, 0, 0}, kGroundWidth, kGroundDepth, 3.0f, kUpright);
    b.AddLight("L01", OnMap(0, 0, 6));
    b.AddWaypoint("PP_01", OnMap(-4, 0), "PP_02");
    b.AddWaypoint("PP_02", OnMap(4, 0), "PP_01");
    b.AddDecorMesh("Lum_mur");
    return b;
}

// The shadow light "ombre": high above the ground's north edge, a little east of its middle, and
// aimed at the middle, so that the people's shadows fall south and a little west, on the ground
// between them and the cameras, which stand beyond the south edge looking north.
void AddShadowLight(CModuleBuilder& b) {
    const CVector3 light = OnMap(2, 6, 12);
    CMatrix3 aim;
    aim.SetFromDirectionAndDown((OnMap(0, 0) - light).Normalize(), {0.0f, 0.0f, 1.0f});
    b.AddLight("ombre", light, CQuat::FromMatrix(aim));
}

// A box that places characters: on the ground, its node turned so that they stand upright and,
// placed with the box's turn, face the way `yaw` (radians about the vertical) gives; 0 faces south.
void AddPlace(CModuleBuilder& b, int number, float x, float y, float yaw = 0.0f) {
    b.AddPolytope(Number("P%03d", number), OnMap(x, y), 1.0f,
                  CQuat::FromAxisAngle({0.0f, 1.0f, 0.0f}, yaw) * kUpright);
}

// The turn about the vertical that faces a character at `from` toward `to` (a character's front
// is its -Z, the map's south).
float YawToward(const CDemoSpot& from, const CDemoSpot& to) {
    return std::atan2(from.x - to.x, from.z - to.z);
}

const CDemoSpot& IntroSpot(int box) {
    for (const CDemoSpot& spot : kDemoIntroSpots)
        if (spot.box == box) return spot;
    throw std::logic_error("no village box " + std::to_string(box));
}

// A trigger or camera zone: a box of that half size whose centre is half a unit above the map.
void AddZone(CModuleBuilder& b, const std::string& name, float x, float y, float half) {
    b.AddPolytope(name, OnMap(x, y, 0.5f), half);
}

// The modules' cameras above the map, the first of each just beyond the ground's south edge and
// low enough that its characters show large; it turns to follow them. A camera looks along its +Z
// with +Y down the image: unturned, it looks north with the characters' up at the top of the
// picture. The village's camera 4 sees the whole village; camera 8 the ground by the altar, where
// the fight is.
struct CMapCamera {
    const char* module;
    int number;
    float x, y, height;
};
constexpr CMapCamera kCameras[] = {
    {"village", 4, -4, -5.5, 3.0f}, {"village", 8, -5, -4, 3},
    {"gue", 1, -3.5, -5.5, 3.0f},   {"gue", kDemoFordFightCamera, -7.25f, -2.5f, 2.2f},
    {"chapelle", 1, 0, -5.5, 3.0f}, {"essai", 1, 0, -7, 4.5f}};

void AddMapCameras(CModuleBuilder& b, const std::string& module) {
    for (const CMapCamera& camera : kCameras)
        if (module == camera.module)
            b.AddCamera(Number("C%02d", camera.number), OnMap(camera.x, camera.y, camera.height));
}

CModuleBuilder VillageModule() {
    CModuleBuilder b = BaseModule();
    AddShadowLight(b);
    const CDemoSpot &keeper = IntroSpot(kDemoIntroKeeperBox), &skip = IntroSpot(kDemoIntroSkipBox);
    for (const CDemoSpot& spot : kDemoIntroSpots)
        AddPlace(b, spot.box, spot.x, spot.z,
                 &spot == &keeper ? YawToward(keeper, skip)
                 : &spot == &skip ? YawToward(skip, keeper)
                                  : 0.0f);
    AddZone(b, "T01", -8, 4, 1.5f); // by the standing stones (572)
    AddZone(b, "T02", 8, 4, 1.5f);  // by the abbey's marker (573)
    AddZone(b, "T03", 7, -3, 1.5f); // before the door
    AddMapCameras(b, "village");
    b.AddPolytope("Z04", {0, 0, 0}, 30.0f);
    AddZone(b, "Z08", -5, 3, 1.0f);
    return b;
}

// The duel's boxes: the two fighters face each other across the ground, the hero to the west
// and the guard to the east; the fight camera's trigger lies in a corner no one walks to: the
// camera shows the ford only while the fight forces it.
void AddFordFight(CModuleBuilder& b) {
    for (const auto& [spot, yaw] : {std::pair{kDemoFordHeroFightSpot, -1.5707963f},
                                    std::pair{kDemoFordGuardSpot, 1.5707963f}})
        b.AddPolytope(Number("P%03d", spot.box), OnMap(spot.x, spot.z), 1.0f,
                      CQuat::FromAxisAngle({0.0f, 1.0f, 0.0f}, yaw) * kUpright);
    AddZone(b, Number("Z%02d", kDemoFordFightCamera), 9.5f, 4.5f, 0.25f);
}

CModuleBuilder FordModule() {
    CModuleBuilder b = BaseModule();
    AddShadowLight(b);
    for (const CDemoSpot& spot : kDemoFordSpots) AddPlace(b, spot.box, spot.x, spot.z);
    AddZone(b, "T01", kDemoFordWayIn.x, kDemoFordWayIn.z, 1.0f);         // the way into the hall
    AddPlace(b, kDemoFordPorch.box, kDemoFordPorch.x, kDemoFordPorch.z); // its porch
    // Where the signpost's way to the hall arrives, facing the porch (east).
    AddPlace(b, kDemoFordHallWayArrival.box, kDemoFordHallWayArrival.x, kDemoFordHallWayArrival.z,
             -1.5707963f);
    AddZone(b, "T05", 2, 2, 1.5f); // around the standing stones
    // Around where the signpost's places arrive.
    for (const auto& [trigger, spot] :
         {std::pair{kDemoFordPlaceTrigger, kDemoFordSpots[0]},
          std::pair{kDemoHallsWayPlaceTrigger, kDemoFordHallWayArrival}})
        AddZone(b, Number("T%02d", trigger), spot.x, spot.z, 1.0f);
    AddMapCameras(b, "gue");
    b.AddPolytope("Z01", {0, 0, 0}, 30.0f);
    AddFordFight(b);
    return b;
}

// The wall that parts off the room behind the hall's door, its faces turned both ways: along the
// door's plane on either side of the doorway, and from the doorway's west end of the wall to the
// north wall.
void AddHallPartition(CModuleBuilder& b) {
    constexpr float kHeight = 3.0f;
    const float plane = kDemoHallDoorPlaneZ, north = kGroundDepth / 2, east = kGroundWidth / 2;
    const std::pair<CVector3, CVector3> segments[] = {
        {{1.0f, plane, 0.0f}, {kDemoHallDoorwayLeft, plane, 0.0f}},
        {{kDemoHallDoorwayRight, plane, 0.0f}, {east, plane, 0.0f}},
        {{1.0f, plane, 0.0f}, {1.0f, north, 0.0f}},
    };
    std::vector<CVector3> points;
    std::vector<uint16_t> faces;
    for (const auto& [a, c] : segments) {
        const CVector3 up(0.0f, 0.0f, kHeight);
        const auto first = static_cast<uint16_t>(points.size());
        points.insert(points.end(), {a, c, c + up, a + up});
        for (int corner : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
            faces.push_back(static_cast<uint16_t>(first + corner));
    }
    b.scene.AddMesh("Col_cloison", points, faces);
    b.scene.AddNode("Col_cloison", "", "Col_cloison", {0, 0, 0}, kUpright);
}

// The hall the ford's way leads into: the entry from the ford, the way back, and a door on box 20
// with the game trigger 2 before it, where the hero holds up his lantern, the door's latch on box
// 22 and the wall the door stands in; the marker box 21 and the save point of trigger 3 on the
// way back from the door.
CModuleBuilder HallModule() {
    CModuleBuilder b = BaseModule();
    AddShadowLight(b);
    // The entry faces east, into the hall, toward its door.
    AddPlace(b, 1, kDemoHallEntry.x, kDemoHallEntry.z, -1.5707963f);
    AddPlace(b, kDemoHallDoorBox, kDemoHallDoor.x, kDemoHallDoor.z);
    AddPlace(b, kDemoHallLatchBox, kDemoHallLatch.x, kDemoHallLatch.z);
    for (const CDemoSpot& piece : kDemoHallWallPieces) AddPlace(b, piece.box, piece.x, piece.z);
    AddHallPartition(b);
    AddZone(b, "T01", kDemoHallWayBack.x, kDemoHallWayBack.z, 1.0f);
    AddZone(b, "T02", kDemoHallBeforeDoor.x, kDemoHallBeforeDoor.z, kDemoHallBeforeDoorHalf);
    AddPlace(b, kDemoHallMarkBox, kDemoHallMark.x, kDemoHallMark.z);
    AddZone(b, "T03", kDemoHallSavePoint.x, kDemoHallSavePoint.z, 1.2f);
    AddMapCameras(b, "chapelle");
    b.AddPolytope("Z01", {0, 0, 0}, 30.0f);
    return b;
}

CModuleBuilder TestModule() {
    CModuleBuilder b = BaseModule();
    AddPlace(b, 1, -3, 2);
    AddPlace(b, 2, 3, 2);
    AddPlace(b, 3, 0, -3);
    AddMapCameras(b, "essai");
    b.AddPolytope("Z01", {0, 0, 0}, 30.0f);
    return b;
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The ids an entity base already gives ("ID <n>" lines).
std::set<int> BaseIds(const std::string& text) {
    std::set<int> ids;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        int id = 0;
        if (words >> keyword && keyword == "ID" && words >> id) ids.insert(id);
    }
    return ids;
}

} // namespace

std::string DemoIntroDecorScript() {
    CDecorScriptWriter w;
    w.Section("IN").Def(1).Item("AREA", {0, 0}).End();
    w.Section("ZINTER")
        .Def(1)
        .Item("ID", {0})
        .Item("NAME", {"Village"})
        .Item("REGION", {"Sud"})
        .Item("ICON", {"village"})
        .Mod(1)
        .Item("FILE", {"village"})
        .Item("IN", {1, 1, 0});
    for (const CDemoSpot& spot : kDemoIntroSpots)
        if (spot.box != 1) w.Item("PBOX", {spot.box, spot.box, 0});
    w.Item("TRIG", {1, 1, 1})
        .Item("TRIG", {2, 2, 1})
        .Item("TRIG", {3, 3, 1})
        .Item("DOOR", {1, "EntitePorte", 20, 3, 0, 0, 0})
        .Item("CAM", {4, 4, 1})
        .Item("CAM", {8, 8, 1})
        .Item("LIGHT", {1, 1, 0})
        .End();
    return w.Text();
}

std::string DemoQuestDecorScript() {
    CDecorScriptWriter w;
    w.Section("IN").Def(1).Item("AREA", {0, 10}).End();
    w.Section("LAND")
        .Def(1)
        .Item("ID", {10})
        .Item("NAME", {"Plaine"})
        .Item("REGION", {"Nord"})
        .Item("ICON", {"plaine"})
        .Item("TOLAND", {kDemoToTheHallsWay, 10, kDemoFordHallWayArrival.box, 1})
        .Item("TOLAND", {kDemoToTheFord, 10, kDemoHeroBox, 1})
        .Mod(1)
        .Item("FILE", {"gue"})
        .Item("IN", {kDemoHeroBox, 1, 0})
        .Item("IN", {kDemoFordHallWayArrival.box, kDemoFordHallWayArrival.box, 0})
        .Item("PBOX", {kDemoSageBox, 2, 0})
        .Item("PBOX", {kDemoCrossBox, 3, 0})
        .Item("PBOX", {kDemoStonesBox, 4, 0})
        .Item("TOZI", {30, 1, 20, 1, 1})
        .Item("TRIG", {5, 5, 1})
        .Item("TRIG", {kDemoFordPlaceTrigger, kDemoFordPlaceTrigger, 1})
        .Item("TRIG", {kDemoHallsWayPlaceTrigger, kDemoHallsWayPlaceTrigger, 1})
        .Item("PBOX", {kDemoFordHeroFightSpot.box, kDemoFordHeroFightSpot.box, 0})
        .Item("PBOX", {kDemoFordGuardSpot.box, kDemoFordGuardSpot.box, 0})
        .Item("PBOX", {kDemoFordPorch.box, kDemoFordPorch.box, 0})
        .Item("OBJ", {1, DemoEntities::kFordPorchName, kDemoFordPorch.box, 1})
        .Item("LIGHT", {1, 1, 0})
        .End();
    w.Section("ZINTER")
        .Def(1)
        .Item("ID", {20})
        .Item("NAME", {"Salle"})
        .Item("PARENT", {10})
        .Item("REGION", {"Nord"})
        .Item("ICON", {"plaine"})
        .Mod(1)
        .Item("FILE", {"chapelle"})
        .Item("IN", {1, 1, 0})
        .Item("PBOX", {1, 1, 0})
        .Item("PBOX", {kDemoHallDoorBox, kDemoHallDoorBox, 0})
        .Item("PBOX", {kDemoHallMarkBox, kDemoHallMarkBox, 0})
        .Item("TRIG", {kDemoHallSaveTrigger, 3, 1})
        .Item("BACK", {40, 1, kDemoHeroBox, 1})
        .Item("TRIG", {kDemoHallDoorTrigger, 2, 1})
        .Item("DOOR", {kDemoHallDoorId, DemoEntities::kHallDoorName, kDemoHallDoorBox,
                       kDemoHallDoorTrigger, 0, 0, 0})
        .Item("PBOX", {kDemoHallLatchBox, kDemoHallLatchBox, 0})
        .Item("ACT", {1, DemoEntities::kHallLatchName, kDemoHallLatchBox,
                      DemoEntities::kHallLatchProgram, 100});
    for (size_t n = 0; n < kDemoHallWallPieces.size(); ++n) {
        const int box = kDemoHallWallPieces[n].box;
        w.Item("PBOX", {box, box, 0})
            .Item("OBJ", {static_cast<int>(n + 1),
                          DemoEntities::kHallWallName + std::to_string(n + 1), box, 1});
    }
    w.Item("LIGHT", {1, 1, 0}).End();
    w.Section("ZINTER")
        .Def(1)
        .Item("ID", {21})
        .Item("NAME", {"Cave"})
        .Mod(1)
        .Item("FILE", {"cave"})
        .Item("IN", {1, 1, 0})
        .Item("BACK", {42, 1, kDemoHeroBox, 1})
        .End();
    w.Section("ZINTER")
        .Def(1)
        .Item("ID", {112})
        .Item("NAME", {"Essai"})
        .Mod(1)
        .Item("FILE", {"essai"})
        .Item("IN", {3, 3, 0})
        .Item("PBOX", {1, 1, 0})
        .Item("PBOX", {2, 2, 0})
        .Item("PBOX", {3, 3, 0})
        .End();
    return w.Text();
}

void WriteDemoQuestDecor(const std::string& root) {
    const fs::path base(root);
    WriteText(base / "Decor" / "Q020.sdc", DemoIntroDecorScript());
    WriteText(base / "Decor" / "Q005.sdc", DemoQuestDecorScript());
    const std::string shadow = BuildShadowMap(4, 4, ShadowMapBits(4, 4, std::vector<bool>(16)));
    const std::pair<const char*, CModuleBuilder> modules[] = {{"village", VillageModule()},
                                                              {"gue", FordModule()},
                                                              {"chapelle", HallModule()},
                                                              {"essai", TestModule()}};
    for (const auto& [name, module] : modules) {
        fs::create_directories(base / "Modules");
        module.WriteFile((base / "Modules" / (std::string(name) + ".db")).string());
        WriteText(base / "Modules" / (std::string(name) + ".smc"), shadow);
    }
}

void WriteDemoQuestPanoramas(const std::string& root) {
    const fs::path base(root);
    // The panoramas of the cameras, named after the module and the camera's number, each seen
    // from its camera's place, where it puts the camera that shows it.
    for (const CMapCamera& camera : kCameras) {
        const std::string panorama = camera.module + Number("%02d", camera.number);
        for (const auto& [file, bytes] : BuildDemoPanorama(
                 panorama, panorama + "z", OnMap(camera.x, camera.y, camera.height), kRoom))
            WriteText(base / "Warps" / file, bytes);
    }
}

namespace {

struct CEntry {
    const char* name;
    int id;
    const char* type;
};

// Adds the entries whose ids the base lacks before its closing "[End]".
void AddEntries(const std::string& root, const std::vector<CEntry>& entries) {
    const fs::path path = fs::path(root) / "Entities" / "Entite.cfg";
    std::string text = ReadText(path);
    const std::set<int> known = BaseIds(text);
    CEntityScriptWriter w;
    for (const CEntry& entry : entries)
        if (!known.count(entry.id))
            w.Section(entry.name).Number("ID", entry.id).Text("Type", entry.type);
    std::string lines = w.Build(false);
    lines.erase(0, lines.find('\n') + 1); // the header line is the base's
    const size_t end = text.rfind("[End]");
    text.insert(end == std::string::npos ? text.size() : end, lines);
    WriteText(path, text);
}

} // namespace

void AddDemoIntroEntities(const std::string& root) {
    // The fighters' weapon and the village's door, which the demo base does not have.
    AddEntries(root, {
                         {"EntiteArmeCombat", 98, "TypeObjet"},
                         {"EntitePorte", 900, "TypeCaisse"},
                     });
}

void WriteDemoQuestScreens(const std::string& root) {
    // A parchment-coloured picture with a darker band, tinted by area, for the titles and maps.
    const auto picture = [](int width, int height, uint32_t tint) {
        CTgaWriterPicture tga;
        tga.width = static_cast<uint16_t>(width);
        tga.height = static_cast<uint16_t>(height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool band = y > height / 3 && y < height * 2 / 3;
                const uint32_t shade = band ? 0x303030u : 0x000000u;
                tga.pixels.push_back(0xFF000000u | ((tint - shade) & 0xFFFFFFu));
            }
        return BuildTga(tga);
    };
    const fs::path screens = fs::path(root) / "Screens";
    for (const auto& [folder, width, height] :
         {std::tuple{"800x600", 800, 600}, std::tuple{"640x480", 640, 480}}) {
        for (const auto& [area, tint] :
             {std::pair{10, 0x8C7850u}, std::pair{20, 0x705840u}, std::pair{21, 0x504030u}})
            WriteText(screens / folder / Number("Area%03d.tga", area),
                      picture(width, height, tint));
        WriteText(screens / folder / "Map010.tga", picture(width, height, 0xC8B48Cu));
        // The game shows a landscape's map only when its packed picture is there.
        std::vector<uint16_t> map(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool river =
                    std::abs(y - height / 2 - static_cast<int>(20 * std::sin(x * 0.02))) < 6;
                map[static_cast<size_t>(y) * width + x] = river ? 0x3A7Fu : 0xCDB1u;
            }
        WriteText(screens / folder / "Map010.tgp",
                  BuildTgp(static_cast<uint32_t>(width), static_cast<uint32_t>(height), map));
    }
}

void WriteDemoQuestAreaIcons(const std::string& root) {
    // The head-up display's main button, 40 x 40 as the button is (a larger icon is cut to the
    // button, losing its frame): the village's roofs, the ford's hills, drawn on an 80 x 80 grid.
    const auto icon = [](bool village, bool grey) {
        const auto rgb = [grey](int r, int g, int b) {
            if (grey) r = g = b = (r + g + b) / 3;
            return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        };
        constexpr int kSize = 40, kGrid = 80 / kSize;
        CSprFixtureSprite sprite;
        sprite.width = kSize;
        sprite.height = kSize;
        for (int row = 0; row < kSize; ++row)
            for (int column = 0; column < kSize; ++column) {
                const int x = column * kGrid, y = row * kGrid;
                bool ink;
                if (village) {
                    const int house = x / 26, left = x % 26;
                    const int roof = 40 - (13 - std::abs(left - 13)) - house * 4;
                    ink = left > 2 && y >= roof && y < 66;
                } else {
                    ink = y > 48 - static_cast<int>(12 * std::sin(x * 0.08)) - (x > 40 ? 8 : 0);
                }
                const bool edge = x < 4 || y < 4 || x > 75 || y > 75; // two pixels wide
                sprite.pixels.push_back(edge  ? rgb(200, 170, 90)
                                        : ink ? rgb(village ? 150 : 60, village ? 90 : 120, 50)
                                              : rgb(40, 50, 90));
            }
        const std::vector<uint8_t> bytes = WriteSprFile({sprite});
        return std::string(bytes.begin(), bytes.end());
    };
    for (const char* resolution : {"800X600", "640X480"}) {
        const fs::path folder = fs::path(root) / "Modules" / "Icons" / resolution;
        for (const auto& [name, village] :
             {std::pair{"village", true}, std::pair{"plaine", false}}) {
            WriteText(folder / (std::string(name) + "n.spr"), icon(village, false));
            WriteText(folder / (std::string(name) + "g.spr"), icon(village, true));
        }
    }
}

bool WriteDemoQuests(const std::string& root) {
    try {
        WriteDemoQuestDecor(root);
        WriteDemoQuestPanoramas(root);
        AddDemoIntroEntities(root);
        WriteDemoQuestScreens(root);
        WriteDemoQuestAreaIcons(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_demo: %s\n", error.what());
        return false;
    }
    return true;
}
