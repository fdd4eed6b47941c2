#pragma once

#include "foundation/named_object.h"
#include "foundation/string.h"

#include <cstdint>
#include <memory>

class BJInfo;

// A text block of a database page, from its layout row.
class CBDBlocTexte : public CNamedObject {
public:
    explicit CBDBlocTexte(int number);
    ~CBDBlocTexte() override;

    bool Save() const;
    // Takes the situation (null clears it).
    void SetSituation(BJInfo* situation);
    BJInfo* GetSituation() const { return m_pSituation.get(); }

    CString m_FontName;
    int m_Size = 0;
    bool m_bTransparent = false;
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bUnderline = false;
    bool m_bStrikeout = false;
    bool m_bSpare = false;
    bool m_bShadow = false;
    uint32_t m_TextColour = 0xFF000000u;
    uint32_t m_BackColour = 0xFF000000u;
    int m_Left = 0;
    int m_Top = 0;
    int m_Right = 0;
    int m_Bottom = 0;
    int m_Alignment = 0;
    bool m_bActive = false; // shown; in the game base, unlocked
    bool m_bFlag = false;   // in the game base, the player clicked the block's hand
    CString m_Picture;

private:
    std::unique_ptr<BJInfo> m_pSituation;
};

// A picture of a database page: a sprite name at a place, an icon centred in a box or a bitmap.
class CBDBlocImage : public CNamedObject {
public:
    CBDBlocImage(const char* name, int number) : CNamedObject(name, number, 0) {}
    int m_X = 0;
    int m_Y = 0;
    bool m_bIcon = false;
    int m_Width = 0;
    int m_Height = 0;
};

// One page shown, in the navigation history.
class HistNode : public CNamedObject {
public:
    HistNode(int fiche, int page) : CNamedObject("HistNode", 0, 0), m_Fiche(fiche), m_Page(page) {}
    int m_Fiche;
    int m_Page;
};

// A theme of the documentation base and its main fiche.
class Theme : public CNamedObject {
public:
    Theme(int theme, int mainFiche) : CNamedObject("Theme", theme, 0), m_MainFiche(mainFiche) {}
    int m_MainFiche;
};

// The seen flag of a page whose fiche is not read yet, waiting to be applied.
class CPageInfos : public CNamedObject {
public:
    CPageInfos(int fiche, int page, bool seen);
    // fiche × 500 + page, computed as the save's unsigned value
    static unsigned MakeId(int fiche, int page);
    bool Save() const;
    int m_Fiche;
    int m_Page;
    bool m_bSeen;
    bool m_bUsed = false;
};

// The state of a text block whose fiche is not read yet, waiting to be applied.
class CBlocTexteInfos : public CNamedObject {
public:
    CBlocTexteInfos(int number, bool active, BJInfo* situation);
    ~CBlocTexteInfos() override;
    bool Save() const;
    // Takes the situation; the previous one is deleted.
    void SetSituation(BJInfo* situation);
    // Hands the situation over to a new owner.
    BJInfo* ReleaseSituation() { return m_pSituation.release(); }
    BJInfo* GetSituation() const { return m_pSituation.get(); }
    bool m_bActive;
    bool m_bUsed = false;

private:
    std::unique_ptr<BJInfo> m_pSituation;
};
