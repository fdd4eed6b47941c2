#include "testing/demo_scripts.h"

#include "demo_files.h"
#include "testing/catalog_writer.h"
#include "testing/demo_quest.h"
#include "testing/din_writer.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Script lines end in CR LF, as the game's own files do.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) (text += line) += "\r\n";
    return text;
}

std::string GameHeader() {
    return Lines({"SCRIPT_GHEAD", "// The demo: one quest, quest 5.", "SECTION DECLARE", "_NBR 1",
                  "_FIRST 5", "SECTION END"});
}

std::string QuestHeader() {
    return Lines(
        {"SCRIPT_QHEAD", "SECTION DECLARE", "_NBR 1", "_FIRST 1", "_AREA 10", "SECTION END"});
}

// The sage's topics: a greeting, whose answer tells of the guard and the cross he waits for, the
// stones asked about (the journal keeps the answer as a situation to play again), the cross shown
// (he gives it back with his key), a farewell, and a welcome each time the hero comes back to him
// after leaving the conversation. One entry of the chapter's lines, without its own
// line end.
const char* SageTopics() {
    static const std::string text = [] {
        std::string lines = Lines({
            "STAND",
            "{",
            "ID 1",
            "TALK (1, 2)",
            "}",
            "SUJET",
            "{",
            "ID _STONES_SUBJECT",
            "TALK (3, 4)",
            "BASEJEU _STONES_ENTRY",
            "}",
            "GIVE",
            "{",
            "ID _CROSS",
            "HEIGHT \"HS\"",
            "TALK (7, 8)",
            "}",
            "FIN",
            "{",
            "ID 3",
            "TALK (43, 5)",
            "}",
            "RETOUR",
            "{",
            "ID 4",
            "TALK (41, 42)",
            "}",
        });
        lines.resize(lines.size() - 2);
        return lines;
    }();
    return text.c_str();
}

// A bout of the duel at the ford: the hero strikes from his box, the guard on his, with the staff,
// takes the blow in `guardState`; a guard who falls `dead` stays dead.
std::string Bout(const char* id, const char* guardState, bool dead) {
    std::string text = Lines({"FIGHT", "{"});
    text += std::string("ID ") + id + "\r\n";
    text += Lines({"AREA _FORD", "CAMERA _FIGHTCAM", "TARGET _HERO", "OPPONENT", "{",
                   "ENTITE _HERO", "BOX _HEROFIGHTBOX", "ANIM \"combat\" \"combat coup\"", "}",
                   "OPPONENT", "{", "ENTITE _GUARD", "BOX _GUARDBOX", "RWEAPON _STAFF"});
    text += std::string("ANIM \"combat\" \"") + guardState + "\"\r\n";
    if (dead) text += Lines({"DEAD 1"});
    return text + Lines({"}", "}"});
}

// The guard at the ford's west end. Before the monks' cross is found, the action key before him
// and facing him challenges him: the sequence that the challenge runs starts a bout, waits for
// its end, then lights the glow on the hero and waits for the glow's end; the loop counts the
// bout's end once. The guard staggers back but stays on his feet, and the narrator sends the hero
// to look for the cross. Once the hero has picked up the cross the guard no longer waits to be
// challenged: he talks, and his greeting's answer offers the fight for the cross; the cross chosen
// from the panel starts the fight in which he falls and stays dead. The hero fights with the
// sword he is handed, the guard with the staff.
std::string FightChapter() {
    return Lines({
               "SECTION DECLARE",
               "_GUARD 100",
               "_HEROFIGHTBOX 6",
               "_GUARDBOX 7",
               "_SWORD 98",
               "_STAFF 1194",
               "_CHALLENGE 104",
               "_DUEL 300",
               "_BOUT 301",
               "_FIGHTCAM 2",
               "_GLOW 902",
               "_FIGHTING 10",
               "_PARLEY 105",
               "_CROSSFIGHT 302",
               "_CROSSBOUT 303",
               "_GETCROSS 55",
               "$FOUGHT",
               "$WON",
               "SECTION END",
               "",
               "SECTION EVENTS",
               "EXPLORE",
               "{",
               "ID _CHALLENGE",
               "AREA _FORD",
               "ACTION 1",
               "PRIMTRIG",
               "{",
               "DIST 200",
               "ENTITE _GUARD",
               "ORIENT \"TO\"",
               "}",
               "}",
               "FIGHT",
               "{",
               "ID _DUEL",
               "AREA _FORD",
               "LIST (_SWORD, _SWORD, _BOUT)",
               "}",
               "// The guard's word, closed until the cross is picked up.",
               "DIALOG",
               "{",
               "ID _PARLEY",
               "AREA _FORD",
               "ENTITE _GUARD",
               "STATUS 0",
               "PRIMTRIG",
               "{",
               "DIST 200",
               "ENTITE _GUARD",
               "ORIENT \"TO\"",
               "}",
               "STAND",
               "{",
               "ID 1",
               "TALK (51, 52)",
               "FIGHT _CROSSFIGHT",
               "}",
               "FIN",
               "{",
               "ID 2",
               "TALK (54, 53)",
               "}",
               "// Each time the hero comes back, the offer again.",
               "RETOUR",
               "{",
               "ID 3",
               "TALK (56, 52)",
               "FIGHT _CROSSFIGHT",
               "}",
               "}",
               "FIGHT",
               "{",
               "ID _CROSSFIGHT",
               "AREA _FORD",
               "LIST (_CROSS, _SWORD, _CROSSBOUT)",
               "}",
               "SECTION END",
               "",
               "SECTION COMBATS",
           }) +
           Bout("_BOUT", "combat recul", false) + Bout("_CROSSBOUT", "combat chute", true) +
           Lines({
               "SECTION END",
               "",
               "SECTION INIT",
               "#OBJ.LOAD(_GUARD, _GUARDBOX, _FORD, 1, 1, 1)",
               "#VFX.LOAD(_GLOW, _HERO, 0)",
               "SECTION END",
               "",
               "SECTION LOOP",
               "ONEVENT _CHALLENGE",
               "{",
               "#EVT.DISABLE(_CHALLENGE)",
               "RUN _FIGHTING",
               "}",
               "ONFIGHT _BOUT",
               "{",
               "ADD $WON, 1",
               "}",
               "ONFIGHT _CROSSBOUT",
               "{",
               "ADD $WON, 1",
               "}",
               "ONEVENT _PICK",
               "{",
               "#EVT.DISABLE(_CHALLENGE)",
               "#EVT.ENABLE(_PARLEY)",
               "}",
               "SECTION END",
               "",
               "SECTION CTR",
               "CTR",
               "{",
               "ID _FIGHTING",
               "PROG",
               "{",
               "FIGHT _DUEL, _BOUT",
               "SYNCFIGHT _BOUT",
               "SET $FOUGHT, 1",
               "#VFX.START(_GLOW)",
               "SYNCFX _GLOW 0",
               "SET $FOUGHT, 2",
               "#NAR.COMMENT(_GETCROSS)",
               "}",
               "}",
               "SECTION END",
           });
}

std::string Chapter() {
    return Lines({
        "SCRIPT_CHAPTER",
        "SECTION DECLARE",
        "_HERO 425",
        "_SAGE 424",
        "_CROSS 145",
        "_CROSSINGRASS 430",
        "_FORD 10",
        "_HEROBOX 1",
        "_SAGEBOX 2",
        "_CROSSBOX 3",
        "_STONES 5",
        "_STONES_SUBJECT 87",
        "_OBJECTS 0",
        "_CLUES 1",
        "_LANTERN 0",
        "_KEY 1",
        "_PLACES 2",
        "_TOHALLSWAY 1",
        "_TOFORD 2",
        "_LOOK 100",
        "_PICK 101",
        "_TALK 200",
        "_ENTRY 1",
        "_STONES_ENTRY 2",
        "_HALL 20",
        "_DOOR 1",
        "_DOORTRIG 2",
        "_USE_DOOR 102",
        "_SAVEPOINT 103",
        "_SAVETRIG 3",
        "_HALLENTRY 1",
        "_MARK 572",
        "_MARKBOX 21",
        "_WALK 1",
        "_LATCH 921",
        "_OPENING 2",
        "$LOOKED",
        "$GIVEN",
        "$WALKED",
        "$OPENED",
        "SECTION END",
        "",
        "SECTION EVENTS",
        "// Looking at the standing stones: they become a subject to talk about.",
        "EXPLORE",
        "{",
        "ID _LOOK",
        "AREA _FORD",
        "ITEM (_STONES_SUBJECT, _CLUES)",
        "PRIMTRIG",
        "{",
        "TRIGGER _STONES",
        "ORIENT \"NONE\"",
        "}",
        "}",
        "// The gold cross lies in the grass: the action key before it, facing it, picks it up.",
        "PICK",
        "{",
        "ID _PICK",
        "AREA _FORD",
        "ENTITE _CROSSINGRASS",
        "ITEM (_CROSS, _OBJECTS)",
        "// Picked from the ground.",
        "HEIGHT \"HS\"",
        "ACTION 1",
        "PRIMTRIG",
        "{",
        "DIST 130",
        "ENTITE _CROSSINGRASS",
        "ORIENT \"TO\"",
        "}",
        "}",
        "// The lantern held up before the hall's door shows the way to its latch.",
        "USE",
        "{",
        "ID _USE_DOOR",
        "AREA _HALL",
        "ITEM (_LANTERN, _OBJECTS)",
        "PRIMTRIG",
        "{",
        "TRIGGER _DOORTRIG",
        "ORIENT \"NONE\"",
        "}",
        "}",
        "// A save point on the hall's floor, open once the door is.",
        "SAVE",
        "{",
        "ID _SAVEPOINT",
        "AREA _HALL",
        "STATUS 0",
        "PRIMTRIG",
        "{",
        "TRIGGER _SAVETRIG",
        "ORIENT \"NONE\"",
        "}",
        "}",
        "// The sage's conversation: a greeting, the road to the abbey, the cross, a farewell.",
        "DIALOG",
        "{",
        "ID _TALK",
        "AREA _FORD",
        "ENTITE _SAGE",
        "PRIMTRIG",
        "{",
        "DIST 200",
        "ENTITE _SAGE",
        "ORIENT \"TO\"",
        "}",
        SageTopics(),
        "}",
        "SECTION END",
        "",
        "SECTION INIT",
        "#OBJ.LOAD(_HERO, _HEROBOX, _FORD, 1, 1, 1)",
        "#INV.ADD(_HERO, _OBJECTS)",
        "#INV.ADD(_HERO, _CLUES)",
        "#INT.CONTROL(_HERO)",
        "#CAM.TRACK(_HERO)",
        "#INV.PUTPL(_LANTERN, _OBJECTS)",
        "// The signpost's places: the way into the hall and the ford's first place.",
        "#INV.ADD(_HERO, _PLACES)",
        "#INV.PUTPL(_TOHALLSWAY, _PLACES)",
        "#INV.PUTPL(_TOFORD, _PLACES)",
        "#OBJ.LOAD(_SAGE, _SAGEBOX, _FORD, 1, 1, 1)",
        "#OBJ.LOAD(_CROSSINGRASS, _CROSSBOX, _FORD, 1, 1, 0)",
        "// The hall's door is locked until the lantern finds its latch; the world's door follows "
        "on entry.",
        "#DOO.LOCK(_DOOR, _HALL)",
        "#OBJ.LOAD(_MARK, _MARKBOX, _HALL, 1, 1, 0)",
        "SECTION END",
        "",
        "SECTION LOOP",
        "ONEVENT _LOOK",
        "{",
        "SET $LOOKED, 1",
        "#NAR.COMMENT(6)",
        "}",
        "// The sage blesses the cross, gives it back with his key; the journal tells of it.",
        "ONDIALOG _TALK GIVE _CROSS",
        "{",
        "SET $GIVEN, 1",
        "#INV.PUTPL(_CROSS, _OBJECTS)",
        "#INV.PUTPL(_KEY, _OBJECTS)",
        "#BJE.BASIC(_ENTRY)",
        "}",
        "// The lantern shows the latch: the door unlocked, its latch lifted and the door swung "
        "open,",
        "// then the walk back.",
        "ONEVENT _USE_DOOR",
        "{",
        "#DOO.UNLOCK(_DOOR, _HALL)",
        "#EVT.ENABLE(_SAVEPOINT)",
        "RUN _OPENING",
        "RUN _WALK",
        "}",
        "SECTION END",
        "",
        "SECTION CTR",
        "// The latch lifts; its program raises the latch's pulse at the end of the lift, and the",
        "// door swings open then.",
        "CTR",
        "{",
        "ID _OPENING",
        "PROG",
        "{",
        "#OBJ.SENDEVENT(_LATCH, \"ouvre\")",
        "SYNCPULSE _LATCH",
        "SET $OPENED, 1",
        "#DOO.OPEN(_DOOR, _HALL, 0)",
        "}",
        "}",
        "// The door open, the hero walks back over the save point to the entry, turns to the",
        "// marker, hears the narration and waits a second.",
        "CTR",
        "{",
        "ID _WALK",
        "PROG",
        "{",
        "#OBJ.GOTOBOX(_HERO, _HALLENTRY, 1)",
        "SYNCGOTO _HERO",
        "SET $WALKED, 1",
        "#OBJ.ORIENTE(_HERO, _MARK)",
        "SYNCORIENT _HERO",
        "SET $WALKED, 2",
        "#NAR.COMMENT(6)",
        "SYNCCOMM",
        "SYNCTIME 1",
        "SET $WALKED, 3",
        "}",
        "}",
        "SECTION END",
    });
}

// Where the signpost's places arrive. Taking a place leaves the landscape and enters it anew,
// which greys every place, and the engine makes them usable again only when it gives the hero an
// item (or he mounts a horse out of a ZI): where a place arrives, the hero is given the ford
// quietly and it is taken back. The ford is the last of his places, so they keep their order, and
// the panel adds the new button in front, then removes the first of that id: it keeps its own
// buttons as they were. Each give adds a button to the panel and leaves the old one to go at the
// panel's next drawing, so it is done once an arrival: the zone's event looks at every frame, so
// that it gives as he arrives, however soon he walks on, and is switched off once it has given.
// What leads to an arrival switches it on again: a place taken (the place used on the world,
// anywhere in the ford; a use asks the hero to stand), the other place's zone, and the hall, whose
// way back arrives at the ford's first place. The events have no comment, so each completes in the
// frame it starts and never holds the engine's attention (nor locks the panel).
std::string PlacesChapter() {
    std::string text = Lines({"SECTION DECLARE"});
    text += "_FORDPLACE " + std::to_string(kDemoFordPlaceTrigger) + "\r\n";
    text += "_HALLSWAYPLACE " + std::to_string(kDemoHallsWayPlaceTrigger) + "\r\n";
    text += Lines({"_ATFORD 110", "_ATHALLSWAY 111", "_TAKENFORD 112", "_TAKENHALLSWAY 113",
                   "_INHALL 114", "SECTION END", "", "SECTION EVENTS"});
    const struct {
        const char *arrival, *trigger, *taken, *place, *other;
    } places[] = {{"_ATFORD", "_FORDPLACE", "_TAKENFORD", "_TOFORD", "_ATHALLSWAY"},
                  {"_ATHALLSWAY", "_HALLSWAYPLACE", "_TAKENHALLSWAY", "_TOHALLSWAY", "_ATFORD"}};
    for (const auto& place : places) {
        text += Lines({"COMMENT", "{"});
        text += std::string("ID ") + place.arrival + "\r\n";
        text += Lines({"AREA _FORD", "PERSIST 1", "PRIMTRIG", "{"});
        text += std::string("TRIGGER ") + place.trigger + "\r\n";
        text += Lines({"ORIENT \"NONE\"", "}", "}", "USE", "{"});
        text += std::string("ID ") + place.taken + "\r\n";
        text += Lines({"AREA _FORD", "PERSIST 1"});
        text += std::string("ITEM (") + place.place + ", _PLACES)\r\n";
        text += Lines({"}"});
    }
    text += Lines({"COMMENT", "{", "ID _INHALL", "AREA _HALL", "PERSIST 1", "DELAY 1", "}",
                   "SECTION END", "", "SECTION LOOP"});
    for (const auto& place : places) {
        text += std::string("ONEVENT ") + place.arrival + " PERM\r\n";
        text += Lines({"{", "#INV.PUTPLQ(_TOFORD, _PLACES)", "#INV.REMPL(_TOFORD, _PLACES)"});
        text += std::string("#EVT.DISABLE(") + place.arrival + ")\r\n";
        text += std::string("#EVT.ENABLE(") + place.other + ")\r\n";
        text += Lines({"}"});
        text += std::string("ONEVENT ") + place.taken + " PERM\r\n";
        text += std::string("{\r\n#EVT.ENABLE(") + place.arrival + ")\r\n}\r\n";
    }
    text += Lines({"ONEVENT _INHALL PERM", "{", "#EVT.ENABLE(_ATFORD)", "}"});
    return text + Lines({"SECTION END"});
}

// The sage's welcome when the hero comes back to him and the hero's farewell, voiced as the
// chapter's other lines.
void AddSageReturnLines(std::vector<CDinRecord>& lines, std::vector<CCatalogWriterEntry>& english,
                        std::vector<CCatalogWriterEntry>& french) {
    lines.push_back({41, 1, "foul7183", 0});
    lines.push_back({42, 0, "foul7183", 0});
    lines.push_back({43, 1, "foul7183", 0});
    english.push_back({41, u"I am back, old sage."});
    english.push_back({42, u"The water is still high, traveller. Rest a while."});
    english.push_back({43, u"Farewell, old sage."});
    french.push_back({41, u"Me revoil\u00e0, vieux sage."});
    french.push_back({42, u"L'eau est encore haute, voyageur. Reposez-vous un peu."});
    french.push_back({43, u"Adieu, vieux sage."});
}

// The guard's greeting, its answer that offers the fight, the farewell, the hero's return, which
// hears the offer again, and the narration that sends the hero to the cross after the challenge.
void AddGuardLines(std::vector<CDinRecord>& lines, std::vector<CCatalogWriterEntry>& english,
                   std::vector<CCatalogWriterEntry>& french) {
    for (const auto& [line, hero] : {std::pair{51, 1}, std::pair{52, 0}, std::pair{53, 0},
                                     std::pair{54, 1}, std::pair{55, 0}, std::pair{56, 1}})
        lines.push_back({line, hero, "foul7183", 0});
    english.push_back({51, u"Let me cross, guard."});
    english.push_back({52, u"You carry the monks' cross. Fight me for it, or turn back."});
    english.push_back({53, u"Turn back, then."});
    english.push_back({54, u"I will not fight you."});
    english.push_back({56, u"I am back, guard."});
    english.push_back({55, u"The guard stands again. He will fight only for the monks' cross, "
                           u"lost in the grass by the water."});
    french.push_back({51, u"Laissez-moi passer, garde."});
    french.push_back({52, u"Vous portez la croix des moines. Battez-vous pour elle, ou "
                          u"rebroussez chemin."});
    french.push_back({53, u"Rebroussez chemin, alors."});
    french.push_back({54, u"Je ne me battrai pas."});
    french.push_back({56, u"Me revoil\u00e0, garde."});
    french.push_back({55, u"Le garde se rel\u00e8ve. Il ne se battra que pour la croix des "
                          u"moines, perdue dans l'herbe pr\u00e8s de l'eau."});
}

// The chapter's lines: a greeting, a question and its answer, a farewell, the narration over the
// stones and the cross given, each voiced by the test voice. While sound is off the narration
// lasts 5 s and the lines go on the player's click.
bool WriteChapterLines(const fs::path& root) {
    std::vector<CDinRecord> lines;
    for (int line = 1; line <= 8; ++line)
        lines.push_back({line, line == 1 || line == 3 || line == 7 ? 1 : 0, "foul7183", 0});
    std::vector<CCatalogWriterEntry> english = {
        {1, u"Good evening, old sage of the ford."},
        {2, u"Evening, traveller. The guard at the west end lets no one by without the monks' "
            u"cross, lost in the grass by the water."},
        {3, u"Who raised the standing stones by the water?"},
        {4, u"The old people, to watch the ford. The abbey's road climbs beyond them."},
        {5, u"Farewell, and keep to the lit path."},
        {6, u"The wind carries the smell of rain from the hills."},
        {7, u"I found this cross in the grass by the water."},
        {8, u"The monks' cross! I bless it: keep it, with my key to the abbey's gate. In the hall, "
            u"hold up your lantern: the door's latch hides in the dark."},
    };
    std::vector<CCatalogWriterEntry> french = {
        {1, u"Bonsoir, vieux sage du gué."},
        {2, u"Bonsoir, voyageur. Le garde, à l'ouest, ne laisse passer personne sans la croix des "
            u"moines, perdue dans l'herbe près de l'eau."},
        {3, u"Qui a dressé les pierres près de l'eau ?"},
        {4, u"Les anciens, pour veiller sur le gué. La route de l'abbaye monte au-delà."},
        {5, u"Adieu, et gardez le chemin éclairé."},
        {6, u"Le vent porte l'odeur de la pluie depuis les collines."},
        {7, u"J'ai trouvé cette croix dans l'herbe, près de l'eau."},
        {8, u"La croix des moines ! Je la bénis : gardez-la, avec ma clé de la porte de l'abbaye. "
            u"Dans la salle, levez votre lanterne : le loquet de la porte se cache dans l'ombre."},
    };
    AddSageReturnLines(lines, english, french);
    AddGuardLines(lines, english, french);
    bool ok = true;
    for (const char* side : {"c", "p"}) {
        const std::string stem = std::string("Q05C01_") + side;
        ok &= Write(root / "Scenario" / (stem + ".din"), BuildDinFile(lines));
        ok &= Write(root / "Locale" / "english" / "Catalogs" / (stem + ".cat"),
                    BuildCatalog(english, true));
        ok &= Write(root / "Locale" / "french" / "Catalogs" / (stem + ".cat"),
                    BuildCatalog(french, true));
    }
    return ok;
}

} // namespace

std::vector<std::pair<std::string, std::string>> BuildDemoScripts() {
    std::vector<std::pair<std::string, std::string>> files;
    for (char side : {'C', 'P'}) {
        std::string letter(1, side);
        files.emplace_back("G2H_" + letter + ".snr", GameHeader());
        files.emplace_back("Q05H_" + letter + ".snr", QuestHeader());
        files.emplace_back("Q05C01_" + letter + ".snr",
                           Chapter() + FightChapter() + PlacesChapter());
    }
    return files;
}

bool WriteDemoScripts(const fs::path& root) {
    bool ok = true;
    for (const auto& [name, text] : BuildDemoScripts()) ok &= Write(root / "Scenario" / name, text);
    return WriteChapterLines(root) && ok;
}
