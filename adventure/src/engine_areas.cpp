/*
 * Opens and closes quests and chapters, and rebuilds the world's contents when the current area
 * changes. Scope 1 belongs to a quest and scope 2 to a chapter; closing one drops links by the
 * current m_Quest and m_Chapter, so those numbers must still be the old ones at that moment.
 * ApplyArea does the area change: it unloads what stays in the old area, loads what is filed in
 * the new one and refiles what travelled along. Records outlive the loaded entities, so an area
 * left behind can be rebuilt on return.
 */
#include "adventure/engine.h"

#include "adventure/decor_links.h"
#include "adventure/effect_link.h"
#include "adventure/fight.h"
#include "adventure/message.h"
#include "adventure/perso.h"
#include "adventure/sound.h"
#include "foundation/errors.h"
#include "foundation/task.h"

#include <cstdio>

namespace {

// BeginTest writes the same 112 as a plain number, so the two must change together.
constexpr unsigned kTestArea = 112;

char SideLetter(bool paladin) {
    return paladin ? 'p' : 'c';
}

} // namespace

// Closes the old quest first, while m_Quest still names it. If the decor fails to load, the old
// quest is gone and the new one is not set.
bool CAEngine::OpenQuest(unsigned quest, bool paladin, bool questFlag) {
    CloseQuest();
    if (!m_World.LoadDecor(quest, false)) return false;
    m_Quest = quest;
    m_Paladin = paladin;
    if (m_pAudio && m_pAudio->SoundAvailable()) {
        m_pBank[1] = m_pAudio->CreateBank(m_SoundFolder.c_str());
    }
    if (questFlag) {
        // The caller reports the failure.
        if (!m_World.EnterArea(kTestArea, true, false)) return false;
        AddPerso(1, paladin ? 463 : 437, 3, kTestArea, kAdvNone, kAdvNone, true, true, true);
        AddPerso(1, 600, 1, kTestArea, kAdvNone, kAdvNone, true, true, false);
        AddPerso(1, 540, 2, kTestArea, kAdvNone, kAdvNone, true, true, false);
        // HandleMessage reads 5001 as a failed test and 5000 as a passed one.
        m_pServer->RegisterAction(1, 5001, kTestArea, 150, 600, 2);
        m_pServer->RegisterAction(1, 5000, kTestArea, 150, 540, 2);
    }
    m_pServer->SetQuest(quest);
    return true;
}

// The node ids are needed to unload the entities, so the list is emptied afterwards.
void CAEngine::UnloadAccessList(unsigned scope) {
    CObjectList& list = m_Access[scope];
    for (CNamedObject* node : list) m_World.UnloadEntity(4, node->GetId());
    list.DeleteAll();
}

void CAEngine::UnloadFloatList(unsigned scope) {
    CObjectList& list = m_FloatFX[scope];
    for (CNamedObject* node : list) m_World.UnloadFX(static_cast<unsigned>(node->GetId()));
    list.DeleteAll();
}

// Expects scope 1 or 2; scope 0 is released in the destructor.
void CAEngine::CloseScope(unsigned scope) {
    auto drop = [&](CObjectList& list) {
        if (scope == 1)
            DropQuestLinks(list);
        else
            DropChapterLinks(list);
    };
    // Looked up before the characters are dropped, because the record may be gone afterwards.
    Perso* player = FindPerso(static_cast<unsigned>(GetPlayer()));
    if (player && player->GetScope() == scope) m_PlayerRecordDropped = true;
    drop(m_Persos);
    UnloadAccessList(scope);
    if (scope == 1)
        m_pServer->DropQuest();
    else
        m_pServer->DropChapter();
    // A selected fight or running combat filed at this scope goes with it: the pointers are
    // checked by id against what remains, never read once their object may be gone.
    unsigned fightId = m_pSelectedFight ? m_pSelectedFight->GetID() : kAdvNone;
    unsigned combatId = m_pRunningCombat ? m_pRunningCombat->GetID() : kAdvNone;
    drop(m_Fights);
    drop(m_Combats);
    if (m_pSelectedFight && FindFight(fightId) != m_pSelectedFight) m_pSelectedFight = nullptr;
    if (m_pRunningCombat && FindCombat(combatId) != m_pRunningCombat) m_pRunningCombat = nullptr;
    drop(m_ColliLinks);
    drop(m_FXLinks);
    UnloadFloatList(scope);
    drop(m_DoorLinks);
    drop(m_ExitZILinks);
    drop(m_ExitModLinks);
    drop(m_ExitLandLinks);
    drop(m_ExitTelLinks);
    m_Sound2D[scope].DeleteAll();
    drop(m_Sound3D);
    // Comes last, since the sounds deleted above still need the bank to release their voices.
    m_pBank[scope].reset();
}

void CAEngine::CloseQuest() {
    CloseScope(1);
}

void CAEngine::CloseChapter() {
    CheckLineEnd(true);
    CloseScope(2);
}

// Needs m_Quest and m_Paladin from OpenQuest, and CloseChapter has to run before m_Chapter is
// overwritten here. A file that fails to load brings a warning, and the chapter opens all the
// same.
void CAEngine::OpenChapter(unsigned chapter) {
    m_Chapter = chapter;
    m_pServer->SetChapter(chapter);
    m_pCatalog.reset();
    char name[64];
    if (m_LoadCatalogs) {
        // Quest 3, chapter 2 on the paladin side gives "Q03C02_p.cat"; on the other side the name
        // ends in "_c.cat".
        std::snprintf(name, sizeof name, "Q%02uC%02u_%c.cat", m_Quest, chapter,
                      SideLetter(m_Paladin));
        CString path = m_CatalogFolder;
        path += name;
        m_pCatalog = std::make_unique<CCatalog>(path.c_str());
        if (!m_pCatalog->Load()) {
            WarningMessage("CAEngine::OpenChapter() :\nimpossible de charger le catalogue '%s'",
                           name);
        }
    }
    m_pDialLines.reset();
    std::snprintf(name, sizeof name, "Q%02uC%02u_%c.din", m_Quest, chapter, SideLetter(m_Paladin));
    CString path = m_DialFolder;
    path += name;
    m_pDialLines = m_pServer->MakeDialLines(path.c_str());
    if (m_pDialLines && !m_pDialLines->Load()) {
        WarningMessage("CAEngine::OpenChapter() :\nimpossible de charger le script dialogue '%s'",
                       name);
    }
    if (m_pAudio && m_pAudio->SoundAvailable()) {
        m_pBank[2] = m_pAudio->CreateBank(m_SoundFolder.c_str());
    }
}

bool CAEngine::EnterArea(unsigned area) {
    if (!m_World.EnterArea(area, false, false)) return false;
    ApplyArea();
    return true;
}

void CAEngine::ApplyLinks(CObjectList& list, unsigned area) {
    LinkArea* container = FindLinkArea(list, area);
    if (!container) return;
    for (AdvLink* link : container->Collect()) link->Apply();
}

void CAEngine::DropQuestLinks(CObjectList& list) {
    for (CNamedObject* area : list) static_cast<LinkArea*>(area)->Root().DropQuest(m_Quest);
}

void CAEngine::DropChapterLinks(CObjectList& list) {
    for (CNamedObject* area : list) {
        static_cast<LinkArea*>(area)->Root().DropChapter(m_Quest, m_Chapter);
    }
}

// Refiles a link under another area. After false the link may have been deleted, so the caller
// must not use it again. With setArea false, a successful move leaves the link's own area word
// unchanged.
bool CAEngine::MoveLink(CObjectList& list, AdvLink* link, unsigned from, unsigned to,
                        bool setArea) {
    LinkArea& source = GetLinkArea(list, from);
    LinkArea& target = GetLinkArea(list, to);
    if (!source.Root().Remove(link)) return false;
    unsigned oldArea = link->GetArea();
    if (setArea) link->SetAreaWord(to);
    if (target.Root().Place(link, m_Quest, m_Chapter)) return true;
    // The new area already files this id at that scope: the link stays where it was, whole.
    link->SetAreaWord(oldArea);
    if (!source.Root().Place(link, m_Quest, m_Chapter)) {
        // Its own branch is gone (another quest or chapter): nothing can hold it any more.
        WarningMessage("CAEngine: link #%u lost moving from area %u to area %u", link->GetID(),
                       from, to);
        delete link;
        return false;
    }
    WarningMessage("CAEngine: link #%u already filed in area %u; it stays in area %u",
                   link->GetID(), to, from);
    return false;
}

void CAEngine::ApplyArea() {
    unsigned area = 0;
    // A repeated call for the same area stops here, so nothing is loaded twice.
    if (!m_World.GetAreaID(area) || area == m_Area) return;
    CheckLineEnd(true);
    if (m_CurrentLine != kAdvNone) {
        StopVoice();
        m_CurrentLine = kAdvNone;
    }
    unsigned old = m_Area;

    // Characters.
    std::vector<AdvLink*> moving;
    if (LinkArea* source = FindLinkArea(m_Persos, old)) {
        for (AdvLink* link : source->Collect()) {
            auto* perso = static_cast<Perso*>(link);
            unsigned entityArea = 0;
            // An entity that the world already has in the new area came along with the move. It
            // stays loaded, and its record is refiled once the loops are over, since MoveLink
            // changes the containers.
            if (m_World.GetEntityArea(static_cast<int>(perso->GetID()), entityArea) &&
                entityArea == area) {
                moving.push_back(perso);
                continue;
            }
            // Snapshot comes before the unloading, while the entity still exists in the world; the
            // effects go before the entity they hang on.
            perso->Snapshot();
            if (perso->m_FXP != kAdvNone) m_World.UnloadFX(perso->m_FXP);
            for (CNamedObject* record : perso->Effects()) {
                m_World.UnloadFX(static_cast<unsigned>(record->GetId()));
            }
            m_World.UnloadEntity(0, static_cast<int>(perso->GetID()));
        }
    }
    if (LinkArea* target = FindLinkArea(m_Persos, area)) {
        for (AdvLink* link : target->Collect()) {
            auto* perso = static_cast<Perso*>(link);
            if (!perso->Load(area)) continue;
            perso->Apply();
            int entity = static_cast<int>(perso->GetID());
            if (perso->m_FXP != kAdvNone && m_World.LoadFXOnEntity(perso->m_FXP, entity, 0) &&
                perso->m_FXPStarted) {
                m_World.StartFX(perso->m_FXP);
            }
            for (CNamedObject* record : perso->Effects()) {
                unsigned fx = static_cast<unsigned>(record->GetId());
                const char* frame = record->GetName() ? record->GetName() : "";
                if (m_World.LoadLinkedFX(fx, entity, frame, true) && record->m_Flag) {
                    m_World.StartFX(fx);
                }
            }
        }
    } else {
        GetLinkArea(m_Persos, area);
    }
    // Moved after the loop above, which would otherwise load these characters a second time.
    for (AdvLink* link : moving) MoveLink(m_Persos, link, old, area, true);

    // Effect links.
    moving.clear();
    if (LinkArea* source = FindLinkArea(m_FXLinks, old)) {
        for (AdvLink* link : source->Collect()) {
            auto* fx = static_cast<AdvFX*>(link);
            unsigned fxArea = 0;
            if (m_World.GetFXArea(fx->GetID(), fxArea) && fxArea == area) {
                moving.push_back(fx);
                continue;
            }
            // UpdateStarted has to run while the effect is still loaded; m_Started decides on
            // return whether it is started again.
            fx->UpdateStarted();
            m_World.UnloadFX(fx->GetID());
        }
    }
    if (LinkArea* target = FindLinkArea(m_FXLinks, area)) {
        for (AdvLink* link : target->Collect()) {
            auto* fx = static_cast<AdvFX*>(link);
            if (m_World.LoadFXAtBox(fx->GetID(), fx->GetBox(), area, fx->IsActive()) &&
                fx->m_Started) {
                m_World.StartFX(fx->GetID());
            }
        }
    } else {
        GetLinkArea(m_FXLinks, area);
    }
    for (AdvLink* link : moving) MoveLink(m_FXLinks, link, old, area, false);

    // Positional sounds.
    if (LinkArea* source = FindLinkArea(m_Sound3D, old)) {
        for (AdvLink* link : source->Collect()) static_cast<AdvSound*>(link)->Detach();
    }
    for (AdvLink* link : GetLinkArea(m_Sound3D, area).Collect()) {
        static_cast<AdvSound*>(link)->Attach();
    }

    ApplyLinks(m_ColliLinks, area);
    ApplyLinks(m_ExitZILinks, area);
    ApplyLinks(m_ExitLandLinks, area);
    ApplyLinks(m_ExitModLinks, area);
    ApplyLinks(m_ExitTelLinks, area);
    ApplyLinks(m_DoorLinks, area);
    if (LinkArea* container = FindLinkArea(m_ObjDecLinks, area)) {
        // Passing a link its own state leaves that state as it was; the call is made to carry it
        // over to the area just entered.
        for (AdvLink* link : container->Collect()) link->SetActive(link->IsActive());
    }
    ApplyLinks(m_DecSndLinks, area);

    // ReportTest below sends m_Area, so it must already be the new one.
    m_Area = area;
    m_pServer->SetArea(area);

    // End of the outward leg of a test: the line chosen in BeginTest starts as a timed one.
    if (m_Travelling && area == kTestArea) {
        m_Travelling = false;
        m_pServer->GetMessages().Insert(new CSrvEvtMsg(5, m_TestLine, 0x00ffffff, 1));
    }
    if (m_Returning) ReportTest();

    // Told last, when the area's contents are in place.
    m_World.SetAreaEnteredFlag();
    m_World.NotifyAreaEntered();
    m_World.ResetObjectClock();
}
