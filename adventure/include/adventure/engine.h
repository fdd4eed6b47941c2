/*
 * Holds the story's view of characters, doors, effects, sounds, fights and switches as lists of
 * records, and carries it over to the world through ports. Script calls name a record by id, often
 * with an area and a scope, and change the record; what belongs to an area that is not current
 * waits there until that area is entered. Run steps the frame, and messages from the event server
 * are handled or kept in public lists for the game process. A quest is opened before its chapter,
 * and an area is entered once its records are there. After a successful Restore the caller still
 * has to call ApplyPersos.
 */
#pragma once

#include "adventure/audio_services.h"
#include "adventure/event_server.h"
#include "adventure/link.h"
#include "adventure/world_services.h"
#include "foundation/catalog.h"
#include "foundation/object_list.h"
#include "foundation/string.h"

#include <memory>
#include <vector>

class AdvDoor;
class AdvFight;
class AdvFX;
class AdvSound;
class CCombat;
class CSrvEvtMsg;
class LinkSwitch;
class Perso;
// Named only inside std::vector parameters, where a declaration can do with an incomplete type;
// code that calls AddFight or AddCombat needs the full definitions.
struct CCombatFighter;
struct CEventObjNode;

// The game-rule state of the running game: what the story scripts switched on or off for the
// current quest and chapter, applied to the world whenever an area is entered, stepped once per
// frame. The world, the sound system and the event server are reached through their ports.
class CAEngine {
public:
    // Takes the server over, while the world and the audio services stay the caller's and must
    // outlive the engine. Audio may be null, for a game without sound, so code that uses it has to
    // test the pointer.
    CAEngine(CWorldServices& world, CAudioServices* audio, std::unique_ptr<CEventServer> server,
             const char* dialFolder, const char* catalogFolder, const char* voiceFolder,
             const char* soundFolder, bool loadCatalogs, int voiceVolume);
    ~CAEngine();
    // A copy would share the world and hold pointers to fights and combats in the other engine's
    // lists, so copying is ruled out.
    CAEngine(const CAEngine&) = delete;
    CAEngine& operator=(const CAEngine&) = delete;

    // Frame.
    int Run();
    void Pause();
    void Resume();
    bool SetInventoryKinds(int first, int second, int third);
    void PostSignal(unsigned line);
    // Both values come back through the references; use them only when the result is true.
    bool GetSubtitle(CWString& text, unsigned& colour) const;
    int GetPlayer();
    unsigned GetCurrentArea();
    // The result says whether a combat is there to name, so the id is to be read only on true.
    bool GetCurrentCombat(unsigned& id) const;
    bool IsCombatRunning(unsigned id) const;
    void CheckLineEnd(bool force);
    void EndLine();
    void StartLineVoice();

    // Quests, chapters and areas.
    bool OpenQuest(unsigned quest, bool paladin, bool questFlag);
    void CloseQuest();
    void OpenChapter(unsigned chapter);
    void CloseChapter();
    bool EnterArea(unsigned area);
    void ApplyArea();
    // Takes the list as an argument so that one routine serves the different link kinds, each of
    // which brings its own Apply.
    void ApplyLinks(CObjectList& list, unsigned area);
    void DropQuestLinks(CObjectList& list);
    void DropChapterLinks(CObjectList& list);

    // Characters.
    bool AddPerso(unsigned scope, unsigned id, unsigned box, unsigned area, unsigned accessG,
                  unsigned accessD, bool active, bool visible, bool colliD);
    bool RemovePerso(unsigned id);
    // The ten switches from here to DisablePerso only choose a flag and a value: HidePerso(7)
    // becomes SetPersoFlag(7, FlagVisible, false). A rule for all of them therefore belongs in
    // SetPersoFlag.
    bool ShowPerso(unsigned id) { return SetPersoFlag(id, FlagVisible, true); }
    bool HidePerso(unsigned id) { return SetPersoFlag(id, FlagVisible, false); }
    bool EnableColliDec(unsigned id) { return SetPersoFlag(id, FlagColliD, true); }
    bool DisableColliDec(unsigned id) { return SetPersoFlag(id, FlagColliD, false); }
    bool EnableColliObj(unsigned id) { return SetPersoFlag(id, FlagColliO, true); }
    bool DisableColliObj(unsigned id) { return SetPersoFlag(id, FlagColliO, false); }
    bool EnableColliBox(unsigned id) { return SetPersoFlag(id, FlagColliB, true); }
    bool DisableColliBox(unsigned id) { return SetPersoFlag(id, FlagColliB, false); }
    bool EnablePerso(unsigned id) { return SetPersoFlag(id, FlagActive, true); }
    bool DisablePerso(unsigned id) { return SetPersoFlag(id, FlagActive, false); }
    bool IsPersoActive(unsigned id);
    bool KillPerso(unsigned id);
    bool IsOrientDone(unsigned id);
    bool PutInLeftHand(unsigned id, unsigned object);
    bool ClearLeftHand(unsigned id);
    bool PutInRightHand(unsigned id, unsigned object);
    bool ClearRightHand(unsigned id);
    bool PutOnHead(unsigned id, unsigned object);
    bool ClearHead(unsigned id);
    bool MoveToBox(unsigned id, unsigned box);
    bool SetAATarget(unsigned id, unsigned entity);
    bool MovePersoToArea(unsigned id, unsigned area);
    bool TakeControl(unsigned id);

    // Entities without records.
    bool SetTrackedEntity(int entity);
    // Takes a signed entity number, as its neighbours do, where the character calls above take the
    // unsigned id of a record.
    bool SendPulse(int pulse, int entity);
    bool SendPulseByName(const char* name, int entity);
    bool SendPlayerPulse(int pulse);
    bool MoveToObject(int entity, int target);
    int FindPulseId(const char* name);
    bool LoadAccess(unsigned scope, unsigned object, bool active);
    bool UnloadAccess(unsigned scope, unsigned object);

    // Inventories.
    bool AddInventory(unsigned id, unsigned kind);
    bool DeleteInventory(unsigned id, unsigned kind);
    bool HasInventory(unsigned id, unsigned kind);
    bool PutInInventory(unsigned id, unsigned kind, unsigned item);
    bool RemoveFromInventory(unsigned id, unsigned kind, unsigned item);
    bool OwnsItem(unsigned id, unsigned kind, unsigned item);
    int GetInventoryCount(unsigned id, unsigned kind);
    int GetInventoryItem(unsigned id, unsigned kind, int n);
    bool GiveToPlayer(unsigned kind, unsigned item, bool quiet);
    bool TakeFromPlayer(unsigned kind, unsigned item);
    void RefreshItemStates();

    // Links.
    bool SetColliObjLink(unsigned scope, unsigned id, unsigned area, bool active);
    // The area is part of a link's identity, since the lookups ask for id and area together:
    // element 5 in area 10 and element 5 in area 20 are two links.
    bool SetObjDecLink(unsigned scope, unsigned id, unsigned area, bool active);
    bool SetDecSndLink(unsigned scope, unsigned id, unsigned area, bool active);
    bool SetExitZILink(unsigned scope, unsigned id, unsigned area, bool active);
    bool SetExitModLink(unsigned scope, unsigned id, unsigned area, bool active);
    bool SetExitTelLink(unsigned scope, unsigned id, unsigned area, bool active);
    bool SetExitLandLink(unsigned scope, unsigned id, unsigned area, bool active);

    // Doors.
    AdvDoor* GetDoor(unsigned scope, unsigned door, unsigned area);
    bool LockDoor(unsigned scope, unsigned door, unsigned area);
    bool UnlockDoor(unsigned scope, unsigned door, unsigned area);
    bool OpenDoor(unsigned scope, unsigned door, unsigned area, bool immediate);
    bool CloseDoor(unsigned scope, unsigned door, unsigned area, bool immediate);
    // Takes no scope, unlike the four calls above, so the answer is for the door in that area and
    // not for one scope's record.
    bool IsDoorLocked(unsigned door, unsigned area);

    // Effects.
    bool LoadFXBox(unsigned scope, unsigned fx, unsigned box, unsigned area, bool active);
    bool LoadFloatFX(unsigned scope, unsigned fx);
    bool LoadLinkFX(unsigned scope, unsigned fx, unsigned character, const char* frame, bool flag);
    bool LinkFX(unsigned fx, unsigned character, const char* frame);
    bool UnlinkFX(unsigned fx, unsigned character);
    bool LoadFX(unsigned scope, unsigned fx, unsigned character, bool flag);
    // From here down an effect is named by its id alone, so two effects loaded under one id in
    // different scopes could not be told apart by these calls.
    bool UnloadFX(unsigned fx);
    bool StartFX(unsigned fx);
    bool StopFX(unsigned fx);
    bool PauseFX(unsigned fx);
    bool ResumeFX(unsigned fx);
    bool IsFXPaused(unsigned fx);
    bool IsFXDone(unsigned fx);

    // Sounds.
    bool LoadSound(unsigned scope, const char* sample, unsigned id);
    // Has a box and an area because the sound sits at a place; such records have one list of their
    // own, while plain sounds are filed in one list per scope.
    bool LoadSound3D(unsigned scope, const char* sample, unsigned id, unsigned box, unsigned area);
    bool UnloadSound(unsigned id);
    bool PlaySound(unsigned id, int volume, bool loop);
    bool StopSound(unsigned id);
    bool PlayStream(const char* name, int volume);
    bool StopStream(bool fade);
    void CloseStream();
    bool SetStreamVolume(int volume, bool fade);
    bool RestoreStreamVolume(bool fade);
    // The volume is an output, to be read only when the call returns true.
    bool GetStreamVolume(int& volume);

    // Fights and combats.
    bool AddFight(unsigned scope, unsigned id, unsigned area,
                  std::vector<CEventObjNode> participants);
    // The fighters come by value, so a caller can move its vector in and must not count on its
    // contents afterwards. Either of the last two may be kAdvNone.
    bool AddCombat(unsigned scope, unsigned id, unsigned area, std::vector<CCombatFighter> fighters,
                   unsigned camera, unsigned target);
    // Files a combat already built; false (combat deleted) when filing fails.
    bool FileCombat(CCombat* combat);
    void RequestFight(unsigned fight);
    void SelectCombat(unsigned object, bool keep);
    bool StartFight(unsigned fight, unsigned combat, bool keep);
    void EndCombat();
    bool GetCombatResult(unsigned combat, unsigned& count);
    bool IsFightDone(unsigned fight, unsigned combat);

    // Game database.
    void AddGameBaseEntry(unsigned entry, unsigned event, unsigned sub, bool fight, bool ctr);

    // Dialogue tests.
    void BeginTest(unsigned dialogEvent, unsigned topic, unsigned line);
    // Closes what BeginTest opened. The outcome has a member of its own, so ReportTest can run
    // later without being handed it again.
    void EndTest(bool passed);
    void ReportTest();

    // Save and restore.
    bool Save();
    // Works on the engine as it stands, with records the scripts have already made. On false the
    // section could not be restored, and the caller should not go on to ApplyPersos and Run as if
    // it had been.
    bool Restore(CArchiveReader& reader);
    bool ApplyPersos();

    // Lookups.
    Perso* FindPerso(unsigned id) const;
    Perso* FindPersoInArea(unsigned id, unsigned area) const;
    AdvFight* FindFight(unsigned id) const;
    CCombat* FindCombat(unsigned id) const;
    AdvFX* FindFX(unsigned id) const;
    AdvLink* FindColliLink(unsigned id, unsigned area) const;
    AdvLink* FindDecSndLink(unsigned id, unsigned area) const;
    AdvLink* FindObjDecLink(unsigned id, unsigned area) const;
    AdvDoor* FindDoorInArea(unsigned id, unsigned area) const;
    // Narrower than the lookup above: the scope must match too, which matters when two scopes each
    // keep a record for the same door.
    AdvDoor* FindDoorAtScope(unsigned scope, unsigned id, unsigned area) const;
    // The four exit kinds have separate lists, so the caller picks the kind by the list it passes.
    AdvLink* FindExitLink(CObjectList& list, unsigned id, unsigned area) const;
    AdvSound* Find3DSound(unsigned id) const;
    AdvSound* FindScopeSound(unsigned id) const;

    // State read and set by the game process.
    CEventServer& GetServer() { return *m_pServer; }
    CObjectList m_ItemsGiven;
    CObjectList m_ItemsTaken;
    CObjectList m_ItemStates;
    CObjectList m_InterfaceCommands;
    CObjectList m_DocUnlocks;
    CObjectList m_GameBaseEntries;
    // The dialogue-advance and dialogue-alternate bytes of the head-up display.
    bool m_ActionFlag = false;
    bool m_ConfirmFlag = false;
    // Both selection values are -1 while nothing is selected; a kind of 0 is a real inventory
    // kind, so test against -1 and not for zero.
    int m_SelectedItem = -1;
    int m_SelectedKind = -1;
    bool m_DialogBegins = false;
    bool m_DialogEnds = false;
    bool m_ShowEntry = false;
    unsigned m_ShowEntryCharacter = kAdvNone;
    bool m_LeaveDialog = false;
    bool m_SaveRequest = false;
    bool m_ClosingDone = false;
    bool m_ClosingWait = false;
    int m_ClosingWaitFrames = 0;
    bool m_EventRunning = false;
    bool m_PlayerRecordDropped = false;
    bool m_FightRequest = false;
    unsigned m_CombatTarget = kAdvNone;
    unsigned m_RequestingEvent = kAdvNone;

    unsigned GetQuest() const { return m_Quest; }
    unsigned GetChapter() const { return m_Chapter; }
    unsigned GetArea() const { return m_Area; }
    bool IsPaladin() const { return m_Paladin; }
    unsigned GetCurrentLine() const { return m_CurrentLine; }
    bool IsPaused() const { return m_Paused; }
    unsigned GetTimedLine() const { return m_TimedLine; }
    unsigned GetTestTopic() const { return m_TestTopic; }
    bool IsTravelling() const { return m_Travelling; }
    bool IsReturning() const { return m_Returning; }
    AdvFight* GetSelectedFight() const { return m_pSelectedFight; }
    int GetCountdown() const { return m_Countdown; }
    CSoundBankPort* GetBank(unsigned scope) const;
    // A scope of 3 or more falls back to list 0 instead of reading past the array: GetFloatList(7)
    // gives m_FloatFX[0]. The caller gets no sign of this, so a wrong scope changes the list of
    // scope 0.
    CObjectList& GetFloatList(unsigned scope) { return m_FloatFX[scope < 3 ? scope : 0]; }
    CObjectList& GetAccessList(unsigned scope) { return m_Access[scope < 3 ? scope : 0]; }
    CObjectList m_Persos;
    CObjectList m_Combats;
    CObjectList m_Fights;
    CObjectList m_ColliLinks;
    CObjectList m_FXLinks;
    CObjectList m_DoorLinks;
    CObjectList m_ExitZILinks;
    CObjectList m_ExitModLinks;
    CObjectList m_ExitLandLinks;
    CObjectList m_ExitTelLinks;
    CObjectList m_DecSndLinks;
    CObjectList m_ObjDecLinks;
    CObjectList m_Sound3D;
    // Indexed directly by scope, without the fallback of GetFloatList, so the index must be
    // checked to be below 3.
    CObjectList m_Sound2D[3];

private:
    enum PersoFlag { FlagVisible, FlagColliD, FlagColliO, FlagColliB, FlagActive };
    bool SetPersoFlag(unsigned id, PersoFlag flag, bool on);
    double Elapsed() const;
    void HandleMessage(CSrvEvtMsg* message, bool replay);
    // The target list is an argument here and in Post, so the public message lists can share both
    // helpers.
    void Keep(CSrvEvtMsg* message, CObjectList& list);
    void Post(CObjectList& list, int kind, uint32_t a, uint32_t b, uint32_t c);
    void StopVoice();
    // Moves a link to another area's container; on refusal it stays where it was, with a warning.
    bool MoveLink(CObjectList& list, AdvLink* link, unsigned from, unsigned to, bool setArea);
    // T is the link class to make. The arguments after the list match the seven public link
    // setters, which differ only in class and list; the definition has to be visible wherever
    // those are compiled.
    template <class T>
    bool SetSwitchLink(CObjectList& list, unsigned scope, unsigned id, unsigned area, bool active);
    // Goes through a member pointer of the same shape as the public setters (scope, id, area,
    // active), so a saved link can take the same path as one set by a script. Changing the
    // parameters of one setter means changing this type as well.
    bool RestoreLinks(CArchiveReader& reader, const char* linker, const char* tag,
                      bool (CAEngine::*set)(unsigned, unsigned, unsigned, bool));
    bool RestoreDoors(CArchiveReader& reader);
    bool RestorePersos(CArchiveReader& reader);
    // The callback gets the base class, while Save is declared on the derived links, so it has to
    // cast to the type that this list really holds.
    bool SaveLinks(const CObjectList& list, bool (*save)(const AdvLink*));
    void UnloadFloatList(unsigned scope);
    void UnloadAccessList(unsigned scope);
    void CloseScope(unsigned scope);

    CWorldServices& m_World;
    CAudioServices* m_pAudio;
    // The only owner: GetServer and any reference taken before the hand-over stop being valid when
    // the engine goes.
    std::unique_ptr<CEventServer> m_pServer;
    CString m_DialFolder;
    CString m_CatalogFolder;
    CString m_VoiceFolder;
    CString m_SoundFolder;
    bool m_LoadCatalogs;
    int m_VoiceVolume;

    CObjectList m_Access[3];
    CObjectList m_FloatFX[3];
    // One owned bank per scope. GetBank gives out a plain pointer, which dies with the bank, so
    // nothing may keep it beyond that.
    std::unique_ptr<CSoundBankPort> m_pBank[3];

    // These two pointers own nothing, and the records belong to the lists above. Whoever removes a
    // fight or combat must clear the matching pointer first, or the next frame would follow a dead
    // one.
    AdvFight* m_pSelectedFight = nullptr;
    CCombat* m_pRunningCombat = nullptr;
    int m_Countdown = 0;
    unsigned m_StartObject = kAdvNone;

    double m_CapturedDelta = 0.0;
    double m_LastMark = 0.0;
    bool m_Paused = false;

    // The kinds stay 0, 1 and 2 until SetInventoryKinds replaces all three together.
    int m_FirstKind = 0;
    int m_SecondKind = 1;
    int m_ThirdKind = 2;

    unsigned m_Quest = kAdvNone;
    unsigned m_Chapter = kAdvNone;
    unsigned m_Area = kAdvNone;
    // Kept apart from m_Area, so that entering another area does not lose the one to go back to;
    // m_ReturnBox below is the place within it.
    unsigned m_ReturnArea = kAdvNone;
    bool m_Paladin = false;
    std::unique_ptr<CCatalog> m_pCatalog;

    unsigned m_CurrentLine = kAdvNone;
    unsigned m_LineColour = 0x00ffffff;

    unsigned m_TestTopic = kAdvNone;
    unsigned m_TestEvent = kAdvNone;
    unsigned m_TestLine = kAdvNone;
    unsigned m_ReturnBox = kAdvNone;
    bool m_Travelling = false;
    bool m_Returning = false;
    bool m_TestResult = false;

    // Separate from m_CurrentLine, so the line being timed can differ from the line being shown;
    // code that ends a line has to consider both.
    unsigned m_TimedLine = kAdvNone;
    double m_LineTimer = 0.0;
    bool m_NoVoice = false;
    // Null until a chapter's lines are there, so test it before a lookup. It is held through the
    // reader interface, which DialLines implements.
    std::unique_ptr<CDialLinesReader> m_pDialLines;
};
